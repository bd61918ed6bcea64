#include "fundhost/Schema.h"

#include "fundhost/EventHash.h"

#include <vector>

namespace fundhost::schema {

namespace {

// Versions 1 to 3: the same statements on both dialects.
QList<Migration> commonMigrations()
{
    return {
        {1,
         {
             QStringLiteral("CREATE TABLE users (l_id {ID}, vc_code TEXT NOT NULL UNIQUE, vc_name TEXT NOT NULL)"),
             // l_kind: 1 fund account set, 2 management account set
             QStringLiteral("CREATE TABLE account_sets (l_id {ID}, vc_code TEXT NOT NULL UNIQUE, vc_name TEXT NOT NULL,"
                            " l_kind INTEGER NOT NULL CHECK (l_kind IN (1, 2)))"),
             QStringLiteral("CREATE TABLE user_account_sets (l_user BIGINT NOT NULL REFERENCES users (l_id),"
                            " l_fund BIGINT NOT NULL REFERENCES account_sets (l_id), PRIMARY KEY (l_user, l_fund))"),
             QStringLiteral("CREATE TABLE markets (l_code INTEGER NOT NULL PRIMARY KEY, vc_name TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE invest_types (l_code INTEGER NOT NULL PRIMARY KEY, vc_name TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE securities (l_id {ID}, vc_code TEXT NOT NULL, vc_name TEXT NOT NULL,"
                            " l_sclb INTEGER NOT NULL REFERENCES markets (l_code),"
                            " l_tzlx INTEGER NOT NULL REFERENCES invest_types (l_code),"
                            " vc_jsbz TEXT NOT NULL DEFAULT 'CNY', vc_sx TEXT NOT NULL DEFAULT '',"
                            " UNIQUE (vc_code, l_sclb))"),
             QStringLiteral("CREATE TABLE portfolios (l_id {ID}, l_fund BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " vc_code TEXT NOT NULL, vc_name TEXT NOT NULL, UNIQUE (l_fund, vc_code))"),
             // Amounts and quantities are integers in ten-thousandths; dates are day numbers.
             QStringLiteral("CREATE TABLE positions (l_combi BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_security BIGINT NOT NULL REFERENCES securities (l_id), l_date INTEGER NOT NULL,"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL DEFAULT 0,"
                            " en_interest BIGINT NOT NULL DEFAULT 0, en_int_adjust BIGINT NOT NULL DEFAULT 0,"
                            " en_fv_change BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (l_combi, l_security, l_date))"),
             QStringLiteral("CREATE TABLE prices (l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " l_date INTEGER NOT NULL, en_close BIGINT NOT NULL, PRIMARY KEY (l_security, l_date))"),
             QStringLiteral("CREATE TABLE transfers (l_id {ID}, l_user BIGINT NOT NULL REFERENCES users (l_id),"
                            " d_time TEXT NOT NULL, l_fund_from BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " l_fund_to BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " l_combi_from BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_combi_to BIGINT NOT NULL REFERENCES portfolios (l_id), l_date INTEGER NOT NULL,"
                            " l_price_mode INTEGER NOT NULL CHECK (l_price_mode IN (1, 2)),"
                            " l_lines INTEGER NOT NULL, en_value BIGINT NOT NULL)"),
             QStringLiteral("CREATE TABLE holdings (l_id {ID}, l_combi BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_date INTEGER NOT NULL, l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL, en_interest BIGINT NOT NULL,"
                            " en_int_adjust BIGINT NOT NULL, en_fv_change BIGINT NOT NULL,"
                            " c_finish CHAR(1) NOT NULL DEFAULT '0' CHECK (c_finish IN ('0', '1')),"
                            " l_transfer BIGINT REFERENCES transfers (l_id),"
                            " UNIQUE (l_combi, l_date, l_security))"),
             QStringLiteral("CREATE TABLE transfer_lines (l_transfer BIGINT NOT NULL REFERENCES transfers (l_id),"
                            " l_holding BIGINT NOT NULL REFERENCES holdings (l_id),"
                            " l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " en_quantity BIGINT NOT NULL, en_value BIGINT NOT NULL, PRIMARY KEY (l_transfer, l_holding))"),
             // Deleting regenerated holdings checks this reference; without the index every
             // deleted row would scan the journal.
             QStringLiteral("CREATE INDEX transfer_lines_holding ON transfer_lines (l_holding)"),
             QStringLiteral("CREATE INDEX holdings_transfer ON holdings (l_transfer)"),
         }},
        {2,
         {
             // The ledger movements of a journal entry (see README, "Transfers and their legs"):
             // from l_date on, every ledger row of the portfolio's security includes the leg's
             // amounts; c_started '1' when the entry started the ledger row of that day.
             // Transfers journaled before this version have no legs.
             QStringLiteral("CREATE TABLE transfer_legs (l_transfer BIGINT NOT NULL REFERENCES transfers (l_id),"
                            " l_combi BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_security BIGINT NOT NULL REFERENCES securities (l_id), l_date INTEGER NOT NULL,"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL, en_interest BIGINT NOT NULL,"
                            " en_int_adjust BIGINT NOT NULL, en_fv_change BIGINT NOT NULL,"
                            " c_started CHAR(1) NOT NULL CHECK (c_started IN ('0', '1')),"
                            " PRIMARY KEY (l_transfer, l_combi, l_security, l_date))"),
         }},
        {3,
         {
             // The journal's checks (JournalMethods.cpp, ReversalMethod.cpp): c_state '0' made,
             // '1' verified by l_verifier, '2' reversed by l_undoer; times as d_time.
             QStringLiteral("ALTER TABLE transfers ADD COLUMN c_state CHAR(1) NOT NULL DEFAULT '0'"
                            " CHECK (c_state IN ('0', '1', '2'))"),
             QStringLiteral("ALTER TABLE transfers ADD COLUMN l_verifier BIGINT REFERENCES users (l_id)"),
             QStringLiteral("ALTER TABLE transfers ADD COLUMN d_verify TEXT"),
             QStringLiteral("ALTER TABLE transfers ADD COLUMN l_undoer BIGINT REFERENCES users (l_id)"),
             QStringLiteral("ALTER TABLE transfers ADD COLUMN d_undo TEXT"),
             // A reversed entry keeps its lines here, apart from the holdings they came from,
             // which are generated again freely once nothing refers to them.
             QStringLiteral("CREATE TABLE reversed_lines (l_transfer BIGINT NOT NULL REFERENCES transfers (l_id),"
                            " l_holding BIGINT NOT NULL, l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL, en_interest BIGINT NOT NULL,"
                            " en_int_adjust BIGINT NOT NULL, en_fv_change BIGINT NOT NULL, en_value BIGINT NOT NULL,"
                            " PRIMARY KEY (l_transfer, l_holding))"),
             // A reversal looks for later legs on the receiving portfolio's securities.
             QStringLiteral("CREATE INDEX transfer_legs_position ON transfer_legs (l_combi, l_security, l_transfer)"),
             QStringLiteral("CREATE INDEX transfers_date ON transfers (l_date)"),
         }},
    };
}

// PostgreSQL checks a foreign key with a query per row, which for a transfer of 100,000
// lines costs more than the transfer itself. These references of the ledger's bulk tables
// are checked per statement instead, over the statement's rows at once (one pass over them
// for all of a table's references); a change of a referring column is checked per row, as
// the program never changes one in bulk, except a holding's transfer, which is checked per
// statement too. Deleting a row they refer to first waits for every transaction still
// writing rows that might refer to it, and keys never change. SQLite checks its foreign keys
// through the indexes, cheaply, and keeps them.
struct Reference {
    const char *table, *column, *parent;
};
const Reference kBulkReferences[] = {
    {"positions", "l_combi", "portfolios"},      {"positions", "l_security", "securities"},
    {"holdings", "l_combi", "portfolios"},       {"holdings", "l_security", "securities"},
    {"holdings", "l_transfer", "transfers"},     {"transfer_lines", "l_transfer", "transfers"},
    {"transfer_lines", "l_holding", "holdings"}, {"transfer_lines", "l_security", "securities"},
    {"transfer_legs", "l_transfer", "transfers"}, {"transfer_legs", "l_combi", "portfolios"},
    {"transfer_legs", "l_security", "securities"}, {"reversed_lines", "l_transfer", "transfers"},
    {"reversed_lines", "l_security", "securities"},
};

QString missingReference(const QString &table, const QString &column, const QString &parent, const QString &value)
{
    return QStringLiteral(" RAISE EXCEPTION '%1.%2 引用的记录在 %3 中不存在（%4）', %5 USING ERRCODE = 'foreign_key_violation';")
        .arg(table, column, parent, QStringLiteral("%"), value);
}

// The function that checks the rows in "written" against every parent of the table, in one
// pass; only when one refers to nothing do the checks look for which.
QString statementCheck(const QString &name, const QString &table, const QList<const Reference *> &refs)
{
    QString joins, missing, which;
    int n = 0;
    for (const Reference *r : refs) {
        const QString col = QLatin1String(r->column), parent = QLatin1String(r->parent);
        const QString alias = QStringLiteral("p%1").arg(++n);
        joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.l_id = w.%3").arg(parent, alias, col);
        missing += QStringLiteral("%1(w.%2 IS NOT NULL AND %3.l_id IS NULL)").arg(missing.isEmpty() ? QString() : QStringLiteral(" OR "), col, alias);
        which += QStringLiteral(" SELECT w.%1 INTO v FROM written w WHERE w.%1 IS NOT NULL AND NOT EXISTS"
                                " (SELECT 1 FROM %2 p WHERE p.l_id = w.%1) LIMIT 1; IF FOUND THEN%3 END IF;")
                     .arg(col, parent, missingReference(table, col, parent, QStringLiteral("v")));
    }
    return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE v BIGINT; BEGIN"
                          " IF EXISTS (SELECT 1 FROM written w%2 WHERE %3) THEN%4 END IF; RETURN NULL; END $$")
        .arg(name, joins, missing, which);
}

QStringList statementLevelReferences()
{
    QStringList out = {
        QStringLiteral("CREATE FUNCTION fundhost_key_kept() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " IF NEW.l_id <> OLD.l_id THEN RAISE EXCEPTION '% 的编号不能修改', TG_TABLE_NAME"
                       " USING ERRCODE = 'foreign_key_violation'; END IF; RETURN NEW; END $$"),
    };
    QStringList tables, parents;
    for (const Reference &r : kBulkReferences) {
        out << QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %1_%2_fkey").arg(QLatin1String(r.table), QLatin1String(r.column));
        if (!tables.contains(QLatin1String(r.table)))
            tables << QLatin1String(r.table);
        if (!parents.contains(QLatin1String(r.parent)))
            parents << QLatin1String(r.parent);
    }
    const auto bulkUpdated = [](const Reference &r) {
        return QLatin1String(r.table) == QLatin1String("holdings") && QLatin1String(r.column) == QLatin1String("l_transfer");
    };
    for (const QString &table : tables) {
        QList<const Reference *> all, perRow, perStatement;
        for (const Reference &r : kBulkReferences)
            if (table == QLatin1String(r.table)) {
                all << &r;
                (bulkUpdated(r) ? perStatement : perRow) << &r;
            }
        // Rows written: every reference, per statement.
        out << statementCheck(table + QStringLiteral("_refer"), table, all)
            << QStringLiteral("CREATE TRIGGER %1_refer AFTER INSERT ON %1 REFERENCING NEW TABLE AS written"
                              " FOR EACH STATEMENT EXECUTE FUNCTION %1_refer()")
                   .arg(table);
        if (!perStatement.isEmpty())
            out << statementCheck(table + QStringLiteral("_refer_changed"), table, perStatement)
                << QStringLiteral("CREATE TRIGGER %1_refer_changed AFTER UPDATE ON %1 REFERENCING NEW TABLE AS written"
                                  " FOR EACH STATEMENT EXECUTE FUNCTION %1_refer_changed()")
                       .arg(table);
        // A referring column changed: that row, when its value did.
        QStringList columns, changed;
        QString checks;
        for (const Reference *r : perRow) {
            const QString col = QLatin1String(r->column);
            columns << col;
            changed << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(col);
            checks += QStringLiteral(" IF NEW.%1 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %2 WHERE l_id = NEW.%1) THEN%3 END IF;")
                          .arg(col, QLatin1String(r->parent),
                               missingReference(table, col, QLatin1String(r->parent), QStringLiteral("NEW.") + col));
        }
        out << QStringLiteral("CREATE FUNCTION %1_refer_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN%2 RETURN NEW; END $$")
                   .arg(table, checks)
            << QStringLiteral("CREATE TRIGGER %1_refer_row BEFORE UPDATE OF %2 ON %1 FOR EACH ROW WHEN (%3)"
                              " EXECUTE FUNCTION %1_refer_row()")
                   .arg(table, columns.join(QStringLiteral(", ")), changed.join(QStringLiteral(" OR ")));
    }
    // A row that is referred to stays. The share locks wait for the writers of referring
    // rows, so that a row one of them refers to, and has not committed yet, is seen.
    for (const QString &parent : parents) {
        QString locks, checks;
        for (const Reference &r : kBulkReferences) {
            if (parent != QLatin1String(r.parent))
                continue;
            if (!locks.contains(QStringLiteral(" %1 ").arg(QLatin1String(r.table))))
                locks += QStringLiteral(" LOCK TABLE %1 IN SHARE MODE;").arg(QLatin1String(r.table));
            checks += QStringLiteral(" IF EXISTS (SELECT 1 FROM removed g WHERE EXISTS (SELECT 1 FROM %1 c WHERE c.%2 = g.l_id))"
                                     " THEN RAISE EXCEPTION '%3 中的记录仍被 %1.%2 引用，不能删除'"
                                     " USING ERRCODE = 'foreign_key_violation'; END IF;")
                          .arg(QLatin1String(r.table), QLatin1String(r.column), parent);
        }
        out << QStringLiteral("CREATE FUNCTION %1_referred() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                              " IF NOT EXISTS (SELECT 1 FROM removed) THEN RETURN NULL; END IF;%2%3 RETURN NULL; END $$")
                   .arg(parent, locks, checks)
            << QStringLiteral("CREATE TRIGGER %1_referred AFTER DELETE ON %1 REFERENCING OLD TABLE AS removed"
                              " FOR EACH STATEMENT EXECUTE FUNCTION %1_referred()")
                   .arg(parent)
            << QStringLiteral("CREATE TRIGGER %1_key_kept BEFORE UPDATE OF l_id ON %1 FOR EACH ROW"
                              " EXECUTE FUNCTION fundhost_key_kept()")
                   .arg(parent);
    }
    // Marking a generation's lines transferred rewrites them in place (no index on what
    // changes, room on the page), not as new rows in every index; a reversal finds them
    // through its lines.
    out << QStringLiteral("DROP INDEX holdings_transfer") << QStringLiteral("ALTER TABLE holdings SET (fillfactor = 50)");
    return out;
}

// The journal's history (README, "The transfer journal"): every change of an entry's state
// as an event appended in the change's own transaction and never changed afterwards.
Migration version4(Dialect dialect)
{
    QStringList s = {
        // Who (l_user), when (d_time, the server's clock to the millisecond), by which business
        // method (vc_method), which entry (l_transfer) or, for an event of an account set's
        // books as a whole, which set (l_fund), from which state to which (vc_from, vc_to:
        // the entry's c_state, none before it was made), and the reason the operator gave
        // where one is asked for. l_id orders the events: appended, never rewritten.
        QStringLiteral("CREATE TABLE journal_events (l_id {ID}, l_transfer BIGINT REFERENCES transfers (l_id),"
                       " l_fund BIGINT REFERENCES account_sets (l_id), vc_method TEXT NOT NULL, vc_from TEXT,"
                       " vc_to TEXT NOT NULL, l_user BIGINT NOT NULL REFERENCES users (l_id), d_time TEXT NOT NULL,"
                       " vc_reason TEXT, CHECK (l_transfer IS NOT NULL OR l_fund IS NOT NULL))"),
        QStringLiteral("CREATE INDEX journal_events_transfer ON journal_events (l_transfer, l_id)"),
        // The history the journal kept so far: made, verified, reversed, in the order of
        // their times. Cancelled checks left no trace before this version.
        QStringLiteral("INSERT INTO journal_events (l_transfer, vc_method, vc_from, vc_to, l_user, d_time)"
                       " SELECT e.l_transfer, e.vc_method, e.vc_from, e.vc_to, e.l_user, e.d_time FROM ("
                       " SELECT l_id AS l_transfer, 'CombiCC_ZC' AS vc_method, CAST(NULL AS TEXT) AS vc_from,"
                       " CAST('0' AS TEXT) AS vc_to, l_user, d_time, 0 AS k FROM transfers"
                       " UNION ALL SELECT l_id, 'CombiZC_Verify', '0', '1', l_verifier, d_verify, 1 FROM transfers"
                       " WHERE c_state = '1' AND l_verifier IS NOT NULL AND d_verify IS NOT NULL"
                       " UNION ALL SELECT l_id, 'CombiZC_Undo', '0', '2', l_undoer, d_undo, 2 FROM transfers"
                       " WHERE c_state = '2' AND l_undoer IS NOT NULL AND d_undo IS NOT NULL) e"
                       " ORDER BY e.d_time, e.l_transfer, e.k"),
        // A reversal looks for later entries giving from the portfolios it touched.
        QStringLiteral("CREATE INDEX transfers_giving ON transfers (l_combi_from, l_id)"),
    };
    if (dialect == Dialect::Sqlite) {
        s << QStringLiteral("CREATE TRIGGER journal_events_no_update BEFORE UPDATE ON journal_events"
                            " BEGIN SELECT RAISE(ABORT, '调出记录的处理历史只能追加，不能修改'); END")
          << QStringLiteral("CREATE TRIGGER journal_events_no_delete BEFORE DELETE ON journal_events"
                            " BEGIN SELECT RAISE(ABORT, '调出记录的处理历史只能追加，不能删除'); END");
    } else {
        s << QStringLiteral("CREATE FUNCTION journal_events_append_only() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " RAISE EXCEPTION '调出记录的处理历史只能追加，不能修改或删除' USING ERRCODE = 'restrict_violation';"
                            " END $$")
          << QStringLiteral("CREATE TRIGGER journal_events_no_change BEFORE UPDATE OR DELETE ON journal_events"
                            " FOR EACH ROW EXECUTE FUNCTION journal_events_append_only()")
          << QStringLiteral("CREATE TRIGGER journal_events_no_truncate BEFORE TRUNCATE ON journal_events"
                            " FOR EACH STATEMENT EXECUTE FUNCTION journal_events_append_only()")
          << statementLevelReferences();
    }
    return {4, s};
}

// The upgrade of books whose history had no chain: every event linked in order, and the
// chain's head (JournalChain.h).
void linkExistingEvents(const Database &db)
{
    // One statement at a time on a server connection: read them all, then write.
    struct Link {
        qint64 id;
        QByteArray previous, hash;
    };
    std::vector<Link> links;
    QByteArray previous = journal::chainStart();
    {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM journal_events ORDER BY l_id").arg(journal::eventColumns()));
        Database::exec(q);
        while (q.next()) {
            const QByteArray hash = journal::eventHash(previous, journal::eventContentOf(q));
            links.push_back({q.value(0).toLongLong(), previous, hash});
            previous = hash;
        }
    }
    QSqlQuery u = db.prepare(QStringLiteral("UPDATE journal_events SET vc_prev_hash = ?, vc_hash = ? WHERE l_id = ?"));
    for (const Link &l : links)
        Database::exec(u, {QString::fromLatin1(l.previous), QString::fromLatin1(l.hash), l.id});
    QSqlQuery head = db.prepare(QStringLiteral(
        "INSERT INTO journal_chain (l_key, l_last, l_events, vc_hash) VALUES (1, ?, ?, ?)"));
    Database::exec(head, {links.empty() ? qint64(0) : links.back().id, qint64(links.size()), QString::fromLatin1(previous)});
}

// Closing a period and the red entry (README, "Closing a period"), and the history's hash
// chain (JournalChain.h).
Migration version5(Dialect dialect)
{
    QStringList s = {
        // The last day of the account set's closed period; null while it was never closed.
        QStringLiteral("ALTER TABLE account_sets ADD COLUMN l_closed_through INTEGER"),
        // The right to close and reopen the set's books, apart from the right to use them.
        // Books of the version before give it to their first user (the demo books' admin,
        // the user that empty books were made for) for the sets that user may use.
        QStringLiteral("ALTER TABLE user_account_sets ADD COLUMN c_close CHAR(1) NOT NULL DEFAULT '0'"
                       " CHECK (c_close IN ('0', '1'))"),
        QStringLiteral("UPDATE user_account_sets SET c_close = '1' WHERE l_user = (SELECT MIN(l_id) FROM users)"),
        // A red entry names the entry it takes back (l_reverses); that entry names its live
        // red entry (l_reversed_by) and stays as it was otherwise.
        QStringLiteral("ALTER TABLE transfers ADD COLUMN l_reverses BIGINT REFERENCES transfers (l_id)"),
        QStringLiteral("ALTER TABLE transfers ADD COLUMN l_reversed_by BIGINT REFERENCES transfers (l_id)"),
        // A reversal looks for later red entries taking out of the portfolios it touched.
        QStringLiteral("CREATE INDEX transfers_red ON transfers (l_combi_to, l_id) WHERE l_reverses IS NOT NULL"),
        // A red entry's lines: the lines of the entry it takes back with the opposite amounts,
        // under that entry's holding numbers.
        QStringLiteral("CREATE TABLE red_lines (l_transfer BIGINT NOT NULL%1, l_holding BIGINT NOT NULL,"
                       " l_security BIGINT NOT NULL%2, en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL,"
                       " en_interest BIGINT NOT NULL, en_int_adjust BIGINT NOT NULL, en_fv_change BIGINT NOT NULL,"
                       " en_value BIGINT NOT NULL, PRIMARY KEY (l_transfer, l_holding))")
            .arg(dialect == Dialect::Sqlite ? QStringLiteral(" REFERENCES transfers (l_id)") : QString(),
                 dialect == Dialect::Sqlite ? QStringLiteral(" REFERENCES securities (l_id)") : QString()),
        QStringLiteral("ALTER TABLE journal_events ADD COLUMN vc_prev_hash TEXT"),
        QStringLiteral("ALTER TABLE journal_events ADD COLUMN vc_hash TEXT"),
        // The chain's head: its last event, their number and its hash.
        QStringLiteral("CREATE TABLE journal_chain (l_key INTEGER NOT NULL PRIMARY KEY CHECK (l_key = 1),"
                       " l_last BIGINT NOT NULL, l_events BIGINT NOT NULL, vc_hash TEXT NOT NULL)"),
    };
    QStringList appendOnly;
    if (dialect == Dialect::Sqlite) {
        // The events written so far get their hashes: the triggers that refuse every change
        // step aside for that, in this transaction only.
        s << QStringLiteral("DROP TRIGGER journal_events_no_update");
        appendOnly << QStringLiteral("CREATE TRIGGER journal_events_no_update BEFORE UPDATE ON journal_events"
                                     " BEGIN SELECT RAISE(ABORT, '调出记录的处理历史只能追加，不能修改'); END");
    } else {
        // As the bulk tables: a red entry of 100,000 lines is checked per statement. Its
        // transfer is never deleted (its events refer to it), and its securities stay
        // referred to by the lines of the entry it takes back.
        static const Reference refs[] = {{"red_lines", "l_transfer", "transfers"}, {"red_lines", "l_security", "securities"}};
        s << statementCheck(QStringLiteral("red_lines_refer"), QStringLiteral("red_lines"), {&refs[0], &refs[1]})
          << QStringLiteral("CREATE TRIGGER red_lines_refer AFTER INSERT ON red_lines REFERENCING NEW TABLE AS written"
                            " FOR EACH STATEMENT EXECUTE FUNCTION red_lines_refer()")
          << QStringLiteral("DROP TRIGGER journal_events_no_change ON journal_events");
        appendOnly << QStringLiteral("CREATE TRIGGER journal_events_no_change BEFORE UPDATE OR DELETE ON journal_events"
                                     " FOR EACH ROW EXECUTE FUNCTION journal_events_append_only()");
    }
    return {5, s, &linkExistingEvents, appendOnly};
}

} // namespace

const QList<Migration> &migrations(Dialect dialect)
{
    static const QList<Migration> sqlite =
        commonMigrations() + QList<Migration>{version4(Dialect::Sqlite), version5(Dialect::Sqlite)};
    static const QList<Migration> postgres =
        commonMigrations() + QList<Migration>{version4(Dialect::Postgres), version5(Dialect::Postgres)};
    return dialect == Dialect::Sqlite ? sqlite : postgres;
}

int latestVersion()
{
    return migrations(Dialect::Sqlite).constLast().version;
}

} // namespace fundhost::schema
