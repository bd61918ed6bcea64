// The journal's history on SQLite and PostgreSQL: every change of a transfer's state is an
// event that stays, the database refuses to change or remove one, books of the version
// before the history open with what their journal kept, and the ledger's references are
// checked on both databases.

#include "FundhostFixture.h"

#include "fundhost/JournalChain.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// A change of an entry with the operator's reason for it.
QString reasonParam(qint64 id, const QString &reason)
{
    return QStringLiteral("<Param TransferID=\"%1\" Reason=\"%2\" />").arg(id).arg(reason.toHtmlEscaped());
}

// The PostgreSQL references the books check per statement, as the version before had them.
const char *const kBulkReferences[][3] = {
    {"positions", "l_combi", "portfolios"},      {"positions", "l_security", "securities"},
    {"holdings", "l_combi", "portfolios"},       {"holdings", "l_security", "securities"},
    {"holdings", "l_transfer", "transfers"},     {"transfer_lines", "l_transfer", "transfers"},
    {"transfer_lines", "l_holding", "holdings"}, {"transfer_lines", "l_security", "securities"},
    {"transfer_legs", "l_transfer", "transfers"}, {"transfer_legs", "l_combi", "portfolios"},
    {"transfer_legs", "l_security", "securities"}, {"reversed_lines", "l_transfer", "transfers"},
    {"reversed_lines", "l_security", "securities"},
};

} // namespace

class HistoryTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    qint64 transfer(int from, const QString &code, int to)
    {
        EXPECT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(from, code, day())).status, 0);
        const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(from, code, to, 2, day()));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }
    // The entry's events as listed: 用户|操作|原状态|新状态|原因.
    QStringList events(qint64 id)
    {
        const CallResult r = call(QStringLiteral("CombiZC_Events"), entryParam(id));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return rowsOf(r.rs, {"VC_USER", "vc_action", "vc_from", "vc_to", "vc_reason"});
    }
    // The server's (or SQLite's) answer to a statement run behind the services' back; empty
    // when it was carried out.
    QString refusalOf(const QString &sql) const
    {
        QSqlQuery q(m_svc->database().connection());
        return q.exec(sql) ? QString() : q.lastError().text();
    }
    void ddl(const QString &sql) const
    {
        const QString refusal = refusalOf(sql);
        ASSERT_TRUE(refusal.isEmpty()) << sql.toStdString() << ": " << refusal.toStdString();
    }
    // The books as version 4 kept them: no closing, no red entries, events without hashes.
    void backToVersion4() const
    {
        ASSERT_EQ(fundhost::Database::latestSchemaVersion(), 5);
        for (const char *sql : {"DROP TABLE red_lines", "DROP TABLE journal_chain", "DROP INDEX transfers_red",
                                "ALTER TABLE transfers DROP COLUMN l_reverses", "ALTER TABLE transfers DROP COLUMN l_reversed_by",
                                "ALTER TABLE account_sets DROP COLUMN l_closed_through",
                                "ALTER TABLE user_account_sets DROP COLUMN c_close",
                                "ALTER TABLE journal_events DROP COLUMN vc_prev_hash",
                                "ALTER TABLE journal_events DROP COLUMN vc_hash", "DELETE FROM schema_version WHERE version = 5"})
            ddl(QString::fromLatin1(sql));
        if (GetParam() == Backend::Postgres)
            ddl(QStringLiteral("DROP FUNCTION red_lines_refer() CASCADE"));
    }
};

TEST_P(HistoryTest, EveryChangeOfStateStaysInTheHistoryWithWhoWhenAndWhy)
{
    // Given a transfer made by admin, verified and its check cancelled by zhangsan, verified
    // again and cancelled again, then reversed by admin,
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2);
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(id)).status, 0);
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_UnVerify"), reasonParam(id, QStringLiteral("数量有误"))).status, 0);
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(id)).status, 0);
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_UnVerify"), entryParam(id)).status, 0);
    // (a refused change leaves no event)
    ASSERT_EQ(call(QStringLiteral("CombiZC_Verify"), entryParam(id)).status, -1);
    ASSERT_EQ(call(QStringLiteral("CombiZC_Undo"), reasonParam(id, QStringLiteral("<调错账套> & 重做"))).status, 0);

    // then every change is listed in order, the cancelled checks with who checked,
    EXPECT_EQ(events(id), QStringList({
                              QStringLiteral("admin|调出||未复核|"),
                              QStringLiteral("zhangsan|复核|未复核|已复核|"),
                              QStringLiteral("zhangsan|取消复核|已复核|未复核|数量有误"),
                              QStringLiteral("zhangsan|复核|未复核|已复核|"),
                              QStringLiteral("zhangsan|取消复核|已复核|未复核|"),
                              QStringLiteral("admin|撤销|未复核|已撤销|<调错账套> & 重做"),
                          }));
    // each at the server's time, in order, no earlier than the entry was made;
    const CallResult r = call(QStringLiteral("CombiZC_Events"), entryParam(id));
    const int time = r.rs->fieldIndex(QStringLiteral("d_time"));
    for (int row = 2; row <= r.rs->recordCount(); ++row)
        EXPECT_LE(r.rs->valueAt(row - 1, time).toDouble(), r.rs->valueAt(row, time).toDouble());
    EXPECT_EQ(qint64(r.rs->valueAt(1, time).toDouble()), qint64(plat::toDayNumber(m_svc->database().serverNow().date())));
    // and who may not read the entry may not read its history.
    auto lisi = openService(QStringLiteral("lisi"));
    const CallResult foreign = call(*lisi, QStringLiteral("CombiZC_Events"), entryParam(id));
    EXPECT_EQ(foreign.status, -1);
    EXPECT_TRUE(foreign.text.contains(QStringLiteral("无权"))) << foreign.text.toStdString();
}

TEST_P(HistoryTest, TheDatabaseRefusesToChangeOrRemoveAnEvent)
{
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2);
    const QStringList before = events(id);
    ASSERT_EQ(before.size(), 1);
    QStringList statements = {
        QStringLiteral("UPDATE journal_events SET l_user = 2"),
        QStringLiteral("UPDATE journal_events SET vc_to = '1' WHERE l_transfer = %1").arg(id),
        QStringLiteral("DELETE FROM journal_events"),
        QStringLiteral("DELETE FROM journal_events WHERE l_transfer = %1").arg(id),
    };
    if (GetParam() == Backend::Postgres)
        statements << QStringLiteral("TRUNCATE journal_events");
    for (const QString &sql : statements) {
        const QString refusal = refusalOf(sql);
        EXPECT_TRUE(refusal.contains(QStringLiteral("处理历史只能追加"))) << sql.toStdString() << ": " << refusal.toStdString();
    }
    EXPECT_EQ(events(id), before);
}

TEST_P(HistoryTest, TheLedgersReferencesAreChecked)
{
    // Given books with a transfer booked,
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2);
    const qint64 security = scalar(QStringLiteral("SELECT MIN(l_security) FROM transfer_legs")).toLongLong();
    const qint64 holding = scalar(QStringLiteral("SELECT MIN(l_holding) FROM transfer_lines")).toLongLong();
    const qint64 combi = combiId(1, QStringLiteral("ZH101"));
    // a security and a portfolio of their own that only the ledger refers to,
    execSql(QStringLiteral("INSERT INTO securities (vc_code, vc_name, l_sclb, l_tzlx) VALUES ('X2', '台账', 1, 1)"));
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (1, 'X2', '台账')"));
    const qint64 own = scalar(QStringLiteral("SELECT l_id FROM securities WHERE vc_code = 'X2'")).toLongLong();
    const qint64 ownCombi = combiId(1, QStringLiteral("X2"));
    execSql(QStringLiteral("INSERT INTO positions VALUES (?, ?, 1, 1, 0, 0, 0, 0)"), {ownCombi, own});
    const QString before = fingerprint();

    // rows referring to what is not there, and removing or renumbering what rows refer to,
    // are refused, however many rows a statement writes.
    const QString refused[] = {
        QStringLiteral("INSERT INTO transfer_legs SELECT l_transfer, l_combi, l_security + 100000, l_date, en_quantity,"
                       " en_cost, en_interest, en_int_adjust, en_fv_change, c_started FROM transfer_legs"),
        QStringLiteral("INSERT INTO positions VALUES (987654, %1, 1, 1, 0, 0, 0, 0)").arg(security),
        QStringLiteral("INSERT INTO transfer_lines VALUES (%1, 987654, %2, 1, 1)").arg(id).arg(security),
        QStringLiteral("INSERT INTO reversed_lines VALUES (987654, 1, %1, 1, 0, 0, 0, 0, 0)").arg(security),
        QStringLiteral("UPDATE holdings SET l_transfer = 987654 WHERE l_transfer = %1").arg(id),
        QStringLiteral("UPDATE positions SET l_security = 987654 WHERE l_combi = %1 AND l_security = %2").arg(combi).arg(security),
        QStringLiteral("DELETE FROM securities WHERE l_id = %1").arg(own),
        QStringLiteral("DELETE FROM portfolios WHERE l_id = %1").arg(ownCombi),
        QStringLiteral("DELETE FROM holdings WHERE l_id = %1").arg(holding),
        QStringLiteral("UPDATE securities SET l_id = 987654 WHERE l_id = %1").arg(own),
    };
    for (const QString &sql : refused) {
        const QString refusal = refusalOf(sql);
        EXPECT_FALSE(refusal.isEmpty()) << sql.toStdString();
        EXPECT_TRUE(refusal.contains(QLatin1String("FOREIGN KEY")) || refusal.contains(QStringLiteral("不存在"))
                    || refusal.contains(QStringLiteral("仍被")) || refusal.contains(QStringLiteral("编号不能修改")))
            << sql.toStdString() << ": " << refusal.toStdString();
    }
    EXPECT_EQ(fingerprint(), before);
    // What refers to nothing any more goes: a security without rows.
    execSql(QStringLiteral("INSERT INTO securities (vc_code, vc_name, l_sclb, l_tzlx) VALUES ('X1', '未用', 1, 1)"));
    EXPECT_TRUE(refusalOf(QStringLiteral("DELETE FROM securities WHERE vc_code = 'X1'")).isEmpty());
}

TEST_P(HistoryTest, BooksOfTheVersionBeforeOpenWithTheHistoryTheirJournalKept)
{
    // Given books as the version before this one kept them: one transfer verified, one
    // reversed, one whose check was cancelled (and so reads as only made),
    const qint64 verified = transfer(1, QStringLiteral("ZH101"), 2);
    const qint64 reversed = transfer(1, QStringLiteral("ZH102"), 3);
    const qint64 cancelled = transfer(4, QStringLiteral("ZH401"), 2);
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(verified)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiZC_Undo"), entryParam(reversed)).status, 0);
    execSql(QStringLiteral("UPDATE transfers SET c_state = '0', l_verifier = NULL, d_verify = NULL WHERE l_id = ?"), {cancelled});
    zhangsan.reset();
    const int latest = fundhost::Database::latestSchemaVersion();
    backToVersion4();
    ddl(QStringLiteral("DROP TABLE journal_events"));
    ddl(QStringLiteral("DROP INDEX transfers_giving"));
    if (GetParam() == Backend::Postgres) {
        ddl(QStringLiteral("DROP FUNCTION journal_events_append_only()"));
        ddl(QStringLiteral("DROP FUNCTION fundhost_key_kept() CASCADE"));
        for (const auto &r : kBulkReferences) {
            for (const char *suffix : {"refer", "refer_row", "refer_changed"})
                ddl(QStringLiteral("DROP FUNCTION IF EXISTS %1_%2() CASCADE").arg(QLatin1String(r[0]), QLatin1String(suffix)));
            ddl(QStringLiteral("DROP FUNCTION IF EXISTS %1_referred() CASCADE").arg(QLatin1String(r[2])));
            ddl(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %1_%2_fkey FOREIGN KEY (%2) REFERENCES %3 (l_id)")
                    .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2])));
        }
        ddl(QStringLiteral("CREATE INDEX holdings_transfer ON holdings (l_transfer)"));
        ddl(QStringLiteral("ALTER TABLE holdings RESET (fillfactor)"));
    }
    execSql(QStringLiteral("DELETE FROM schema_version WHERE version = 4"));
    const QString ledger = positionsDump(m_svc->database().connection());
    m_svc.reset();

    // when this program opens them,
    m_svc = openService();
    ASSERT_TRUE(m_svc);

    // then they are of the latest version, the history holds what the journal kept, the
    // ledger is as it was, and the books go on: the reversed transfer's day transfers anew.
    EXPECT_EQ(m_svc->database().schemaVersion(), latest);
    EXPECT_EQ(events(verified), QStringList({QStringLiteral("admin|调出||未复核|"), QStringLiteral("zhangsan|复核|未复核|已复核|")}));
    EXPECT_EQ(events(reversed), QStringList({QStringLiteral("admin|调出||未复核|"), QStringLiteral("admin|撤销|未复核|已撤销|")}));
    EXPECT_EQ(events(cancelled), QStringList({QStringLiteral("admin|调出||未复核|")}));
    EXPECT_EQ(positionsDump(m_svc->database().connection()), ledger);
    EXPECT_TRUE(refusalOf(QStringLiteral("DELETE FROM journal_events")).contains(QStringLiteral("只能追加")));
    const qint64 again = transfer(1, QStringLiteral("ZH102"), 3);
    EXPECT_EQ(events(again), QStringList({QStringLiteral("admin|调出||未复核|")}));
    EXPECT_FALSE(refusalOf(QStringLiteral("INSERT INTO positions VALUES (987654, 1, 1, 1, 0, 0, 0, 0)")).isEmpty());
}

TEST_P(HistoryTest, TheChainNamesTheFirstEventChangedOrRemovedBehindTheProgramsBack)
{
    // Given a history of transfers, checks, a reversal and a closing,
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2);
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(id)).status, 0);
    const qint64 undone = transfer(1, QStringLiteral("ZH102"), 3);
    ASSERT_EQ(call(QStringLiteral("CombiZC_Undo"), reasonParam(undone, QStringLiteral("调错账套"))).status, 0);
    ASSERT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(day())).status, 0);
    transfer(4, QStringLiteral("ZH401"), 3);
    const qint64 n = scalar(QStringLiteral("SELECT COUNT(*) FROM journal_events")).toLongLong();
    ASSERT_EQ(n, 6);
    fundhost::journal::ChainCheck c = fundhost::journal::checkChain(m_svc->database());
    EXPECT_TRUE(c.intact) << c.problem.toStdString();
    EXPECT_EQ(c.events, n);

    // when a row is changed, replaced with its hash made anew, or removed behind the
    // program's back (the triggers that refuse it out of the way),
    const bool sqlite = GetParam() == Backend::Sqlite;
    const auto allowChanges = [&](bool allow) {
        if (sqlite && allow) {
            ddl(QStringLiteral("DROP TRIGGER journal_events_no_update"));
            ddl(QStringLiteral("DROP TRIGGER journal_events_no_delete"));
        } else if (sqlite) {
            ddl(QStringLiteral("CREATE TRIGGER journal_events_no_update BEFORE UPDATE ON journal_events"
                               " BEGIN SELECT RAISE(ABORT, 'no'); END"));
            ddl(QStringLiteral("CREATE TRIGGER journal_events_no_delete BEFORE DELETE ON journal_events"
                               " BEGIN SELECT RAISE(ABORT, 'no'); END"));
        } else {
            ddl(QStringLiteral("ALTER TABLE journal_events %1 TRIGGER journal_events_no_change").arg(allow ? "DISABLE" : "ENABLE"));
        }
    };
    const auto contentOf = [&](qint64 event) {
        QSqlQuery q(m_svc->database().connection());
        EXPECT_TRUE(q.prepare(QStringLiteral("SELECT l_id, l_transfer, l_fund, vc_method, vc_from, vc_to, l_user, d_time, vc_reason,"
                                             " vc_prev_hash FROM journal_events WHERE l_id = ?")));
        q.addBindValue(event);
        EXPECT_TRUE(q.exec() && q.next());
        fundhost::journal::EventContent e{q.value(0).toLongLong(), q.value(1), q.value(2), q.value(3).toString(), q.value(4),
                                          q.value(5).toString(), q.value(6).toLongLong(), q.value(7).toString(), q.value(8)};
        return std::make_pair(e, q.value(9).toString().toLatin1());
    };
    const struct Case {
        const char *what;
        QStringList change, undo;
        qint64 brokenAt;
        QString problem;
    } cases[] = {
        {"the reason changed", {"UPDATE journal_events SET vc_reason = '数量有误' WHERE l_id = 4"},
         {"UPDATE journal_events SET vc_reason = '调错账套' WHERE l_id = 4"}, 4, "event 4: its content does not match its hash"},
        {"the user changed", {"UPDATE journal_events SET l_user = 1 WHERE l_id = 2"},
         {"UPDATE journal_events SET l_user = 2 WHERE l_id = 2"}, 2, "event 2: its content does not match its hash"},
        {"a closing's day changed, its hash made anew",
         {QStringLiteral("UPDATE journal_events SET vc_to = '2026-12-20', vc_hash = '%1' WHERE l_id = 5")
              .arg(QString::fromLatin1(fundhost::journal::eventHash(contentOf(5).second, [&] {
                  auto e = contentOf(5).first;
                  e.to = QStringLiteral("2026-12-20");
                  return e;
              }())))},
         {QStringLiteral("UPDATE journal_events SET vc_to = '2026-12-21', vc_hash = '%1' WHERE l_id = 5")
              .arg(QString::fromLatin1(fundhost::journal::eventHash(contentOf(5).second, contentOf(5).first)))},
         6, "event 6: its link does not match the hash of event 5"},
        {"the last event removed",
         {"CREATE TABLE saved_events AS SELECT * FROM journal_events WHERE l_id = 6", "DELETE FROM journal_events WHERE l_id = 6"},
         {"INSERT INTO journal_events SELECT * FROM saved_events", "DROP TABLE saved_events"}, 0,
         "the chain ends at event 5 after 5 events, but its head names event 6 after 6 events"},
        {"an event in between removed",
         {"CREATE TABLE saved_events AS SELECT * FROM journal_events WHERE l_id = 3", "DELETE FROM journal_events WHERE l_id = 3"},
         {"INSERT INTO journal_events SELECT * FROM saved_events", "DROP TABLE saved_events"}, 4,
         "event 4: its link does not match the hash of event 2"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        allowChanges(true);
        for (const QString &sql : k.change)
            ddl(sql);
        allowChanges(false);
        // then the check names the first event that does not match,
        c = fundhost::journal::checkChain(m_svc->database());
        EXPECT_FALSE(c.intact);
        EXPECT_EQ(c.brokenAt, k.brokenAt);
        EXPECT_TRUE(c.problem.startsWith(k.problem)) << c.problem.toStdString();
        // and, put back, the chain is whole again.
        allowChanges(true);
        for (const QString &sql : k.undo)
            ddl(sql);
        allowChanges(false);
        EXPECT_TRUE(fundhost::journal::checkChain(m_svc->database()).intact);
    }
}

TEST_P(HistoryTest, BooksOfTheVersionBeforeTheChainGetTheirEventsLinkedAndTheClosingRight)
{
    // Given books of version 4: a history without hashes, and no closing right,
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2);
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(id)).status, 0);
    zhangsan.reset();
    backToVersion4();
    m_svc.reset();

    // when this program opens them,
    m_svc = openService();
    ASSERT_TRUE(m_svc);

    // then every event is linked, the books' first user (admin) may close its sets and
    // nobody else may, and the history goes on from there.
    fundhost::journal::ChainCheck c = fundhost::journal::checkChain(m_svc->database());
    EXPECT_TRUE(c.intact) << c.problem.toStdString();
    EXPECT_EQ(c.events, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journal_events WHERE vc_hash IS NULL")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_account_sets WHERE c_close = '1' AND l_user = 1")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_account_sets WHERE c_close = '1' AND l_user <> 1")).toInt(), 0);
    EXPECT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(day())).status, 0);
    EXPECT_TRUE(refusalOf(QStringLiteral("UPDATE journal_events SET vc_reason = 'x'")).contains(QStringLiteral("只能追加")));
    c = fundhost::journal::checkChain(m_svc->database());
    EXPECT_TRUE(c.intact) << c.problem.toStdString();
    EXPECT_EQ(c.events, 3);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, HistoryTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
