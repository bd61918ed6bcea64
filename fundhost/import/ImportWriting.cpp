/*
 * Stores checked entries in the order of their references, because portfolios need the ids of new
 * sets, and prices and positions those of new securities and portfolios. A new entry is known by a
 * negative id, -1 for the first in its list; each step records the database's ids by that place,
 * and later steps translate through them. Securities go through a batched INSERT with bound
 * values, prices and positions through a faster path for whole numbers. Failures throw, leaving
 * the rows written so far to the caller's transaction.
 */
#include "fundhost/import/ImportWriting.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <charconv>
#include <string>

namespace fundhost::importing {

namespace {

// Rows of one INSERT: SQLite and PostgreSQL both take a few thousand parameters.
constexpr int kBatchRows = 250;

// One INSERT of many rows at a time: `head` up to VALUES, `tail` after the rows.
class BatchInsert {
public:
    // Keeps a reference to the database, which must outlive this object. The destructor sends
    // nothing: without finish() the rows of the last, partly filled batch are lost.
    BatchInsert(const Database &db, const QString &head, int columns, const QString &tail = {})
        : m_db(db), m_head(head), m_tail(tail), m_columns(columns)
    {
        m_values.reserve(std::size_t(columns * kBatchRows));
    }

    // A row must have exactly as many values as there are columns, since rows are told apart by
    // count alone. With 6 columns a batch is sent at 1500 values.
    void add(std::initializer_list<QVariant> row)
    {
        m_values.insert(m_values.end(), row.begin(), row.end());
        if (m_values.size() == std::size_t(m_columns * kBatchRows))
            flush();
    }

    // Sends the remainder: 520 rows make two batches of 250 and a last one of 20.
    void finish()
    {
        if (!m_values.empty())
            flush();
    }

private:
    // Needs rows to be at least 1, as the first group of placeholders is always written.
    QString statement(int rows) const
    {
        QString one = QStringLiteral("(?");
        for (int c = 1; c < m_columns; ++c)
            one += QStringLiteral(", ?");
        one += u')';
        QString sql = m_head + QStringLiteral(" VALUES ") + one;
        for (int r = 1; r < rows; ++r)
            sql += QStringLiteral(", ") + one;
        return sql + m_tail;
    }

    void flush()
    {
        const int rows = int(m_values.size()) / m_columns;
        // Full batches share one prepared statement; a shorter one has fewer placeholders and is
        // prepared for its own size.
        QSqlQuery &q = rows == kBatchRows ? full() : m_last;
        if (rows != kBatchRows)
            q = m_db.prepare(statement(rows));
        for (std::size_t i = 0; i < m_values.size(); ++i)
            q.bindValue(int(i), m_values[i]);
        Database::exec(q);
        m_values.clear();
    }

    // Prepared on first use, so an import of fewer than 250 rows never prepares the large
    // statement.
    QSqlQuery &full()
    {
        if (!m_prepared) {
            m_full = m_db.prepare(statement(kBatchRows));
            m_prepared = true;
        }
        return m_full;
    }

    const Database &m_db;
    QString m_head, m_tail;
    int m_columns;
    std::vector<QVariant> m_values;
    QSqlQuery m_full, m_last;
    bool m_prepared = false;
};

// Rows of whole numbers (ids, days, amounts in ten-thousandths) for one INSERT statement.
// Binding each value through Qt costs more than storing the row, so on SQLite the rows go
// through SQLite's own interface on the connection's handle, one prepared statement for
// all of them; on a server many rows go to one statement, their numbers written into its
// text (they are integers the import holds, never a text of the file), so that a million
// rows are a thousand round trips.
class IntegerRows {
public:
    IntegerRows(const Database &db, const QString &table, const QStringList &columns, const QString &tail)
        : m_db(db), m_columns(int(columns.size()))
    {
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
        const QVariant handle = db.connection().driver()->handle();
        // Qt hands out the driver's handle as a QVariant holding a pointer, so its type name is
        // checked before the cast. If it does not match, m_sqlite stays null and rows go as SQL
        // text.
        if (db.dialect() == Dialect::Sqlite && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_sqlite = *static_cast<sqlite3 *const *>(handle.data());
        if (m_sqlite) {
            QString one = QStringLiteral("(?");
            for (int c = 1; c < m_columns; ++c)
                one += QStringLiteral(", ?");
            const QByteArray sql = (head + one + u')' + tail).toUtf8();
            // If this throws, the destructor does not run, but a failed prepare leaves no
            // statement to release.
            check(sqlite3_prepare_v3(m_sqlite, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                                     nullptr));
        } else {
            m_head = head.toStdString();
            m_tail = tail.toStdString();
        }
    }
    // On the text path the statement is null, which sqlite3_finalize accepts as a no-op.
    ~IntegerRows() { sqlite3_finalize(m_statement); }
    IntegerRows(const IntegerRows &) = delete;
    IntegerRows &operator=(const IntegerRows &) = delete;

    // Values must come in the order and number of the constructor's columns. On SQLite the row is
    // stored at once; otherwise it is appended to the pending text.
    void add(std::initializer_list<qint64> row)
    {
        if (m_statement) {
            int i = 0;
            for (qint64 v : row)
                sqlite3_bind_int64(m_statement, ++i, v);
            const int rc = sqlite3_step(m_statement);
            // Reset before the result is judged, so that the statement is ready for the next row
            // and not left running when check throws.
            sqlite3_reset(m_statement);
            if (rc != SQLITE_DONE)
                check(rc);
            return;
        }
        if (m_rows == 0)
            m_sql = m_head;
        else
            m_sql += ',';
        char sep = '(';
        for (qint64 v : row) {
            m_sql += sep;
            // The longest value, -9223372036854775808, takes 20 characters; to_chars writes no
            // terminator and returns the end.
            char buf[24];
            m_sql.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
            sep = ',';
        }
        m_sql += ')';
        if (++m_rows == kRows)
            flush();
    }

    // Needed on the text path, where up to 999 rows may still be waiting; on SQLite m_rows stays 0
    // and nothing happens.
    void finish()
    {
        if (m_rows > 0)
            flush();
    }

private:
    static constexpr int kRows = 1000;

    void flush()
    {
        m_sql += m_tail;
        m_db.execDirect(QString::fromLatin1(m_sql.data(), qsizetype(m_sql.size())));
        m_rows = 0;
    }

    void check(int rc) const
    {
        if (rc == SQLITE_OK || rc == SQLITE_DONE)
            return;
        // The low byte holds the primary code, so an extended one such as 517
        // (SQLITE_BUSY_SNAPSHOT) still counts as busy, 517 & 0xff being 5. The full code goes into
        // the exception.
        const auto kind = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? DatabaseError::Kind::Busy
                                                                                      : DatabaseError::Kind::Other;
        throw DatabaseError(QStringLiteral("数据库操作失败：%1").arg(QString::fromUtf8(sqlite3_errmsg(m_sqlite))), kind,
                            QString::number(rc));
    }

    const Database &m_db;
    int m_columns;
    sqlite3 *m_sqlite = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    std::string m_head, m_tail, m_sql;
    int m_rows = 0;
};

} // namespace

ImportWriting::ImportWriting(const Database &db, qint64 userId, ImportData &data, ImportBooks &books,
                             ImportPositions &positions, const Progress &progress)
    : m_db(db), m_userId(userId), m_data(data), m_books(books), m_positions(positions), m_progress(progress)
{
}

// For one call per object: writePortfolios appends to m_combiIds, so after a second run the places
// would no longer match the negative ids.
void ImportWriting::write()
{
    writeSets();
    writePortfolios();
    writeSecurities();
    writePrices();
    writePositions();
}

void ImportWriting::writeSets()
{
    // Books whose sets were numbered by hand (the demo books among them) leave the server's
    // numbering behind: it goes on after the largest number.
    const QString catchUp = QStringLiteral("SELECT setval(pg_get_serial_sequence('account_sets', 'l_id'),"
                                           " (SELECT GREATEST(MAX(l_id), 1) FROM account_sets))");
    QSqlQuery add = m_db.prepare(QStringLiteral("INSERT INTO account_sets (vc_code, vc_name, l_kind) VALUES (?, ?, ?) RETURNING l_id"));
    QSqlQuery numbered = m_db.prepare(QStringLiteral("INSERT INTO account_sets (l_id, vc_code, vc_name, l_kind) VALUES (?, ?, ?, ?)"));
    // The sets an import adds are the importing user's, with the closing right.
    QSqlQuery grant = m_db.prepare(QStringLiteral("INSERT INTO user_account_sets (l_user, l_fund, c_close) VALUES (?, ?, '1')"));
    // A set without a number of its own has the negative id of its place among the new ones.
    // Those the file numbers go first, so that the books' numbering never takes their number.
    m_setIds.assign(m_books.newSets.size(), 0);
    // Say the new sets are one without a number and one numbered 12, in PostgreSQL books whose
    // largest number is lower: the second is stored first, the first then gets 13, and m_setIds is
    // {13, 12}. Ids are therefore stored by place, not by order of insertion.
    for (const bool byFile : {true, false}) {
        for (std::size_t i = 0; i < m_books.newSets.size(); ++i) {
            const ImportBooks::Set &s = m_books.newSets[i];
            if ((s.explicitId != 0) != byFile)
                continue;
            qint64 id = s.explicitId;
            if (byFile) {
                Database::exec(numbered, {id, s.code, s.name, s.type});
            } else {
                Database::exec(add, {s.code, s.name, s.type});
                if (!add.next())
                    throw ServiceError(QStringLiteral("数据库未返回新账套的编号"));
                id = add.value(0).toLongLong();
                add.finish();
            }
            m_setIds[i] = id;
            Database::exec(grant, {m_userId, id});
        }
        // Inserting explicit ids does not move a PostgreSQL sequence, so this must run between the
        // two passes. After setval to 12 the next number is 13; GREATEST skips the NULL maximum of
        // an empty table and gives 1.
        if (byFile && m_db.dialect() == Dialect::Postgres && !m_books.newSets.empty())
            m_db.execDirect(catchUp);
    }
    QSqlQuery change = m_db.prepare(QStringLiteral("UPDATE account_sets SET vc_name = ?, l_kind = ? WHERE l_id = ?"));
    for (const ImportBooks::Set &s : m_books.changedSets)
        Database::exec(change, {s.name, s.type, s.id});
}

void ImportWriting::writePortfolios()
{
    QSqlQuery add = m_db.prepare(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (?, ?, ?) RETURNING l_id"));
    for (const ImportBooks::Portfolio &p : m_books.newPortfolios) {
        Database::exec(add, {setId(p.set), p.code, p.name});
        if (!add.next())
            throw ServiceError(QStringLiteral("数据库未返回新组合的编号"));
        // A single pass in list order, so appending puts the id of entry -1 at place 0, where
        // combiId looks for it.
        m_combiIds.push_back(add.value(0).toLongLong());
        add.finish();
    }
    QSqlQuery change = m_db.prepare(QStringLiteral("UPDATE portfolios SET vc_name = ? WHERE l_id = ?"));
    for (const ImportBooks::Portfolio &p : m_books.changedPortfolios)
        Database::exec(change, {p.name, p.id});
}

void ImportWriting::writeSecurities()
{
    if (!m_books.newSecurities.empty()) {
        qint64 before = 0;
        {
            QSqlQuery q = m_db.prepare(QStringLiteral("SELECT COALESCE(MAX(l_id), 0) FROM securities"));
            Database::exec(q);
            q.next();
            before = q.value(0).toLongLong();
        }
        BatchInsert add(m_db, QStringLiteral("INSERT INTO securities (vc_code, vc_name, l_sclb, l_tzlx, vc_jsbz, vc_sx)"), 6);
        // Batched inserts return no ids, so the rows are read back and matched by code and market.
        // Two new securities sharing both would keep just the later place, and the check for zeros
        // below would throw.
        QHash<QPair<quint32, int>, std::size_t> byKey;
        for (std::size_t i = 0; i < m_books.newSecurities.size(); ++i) {
            const ImportBooks::Security &s = m_books.newSecurities[i];
            // An empty attribute is a text, never NULL.
            add.add({m_data.codes.at(s.code), s.name, s.market, s.type, s.currency,
                     s.attribute.isNull() ? QStringLiteral("") : s.attribute});
            byKey.insert({s.code, s.market}, i);
            if (i % kProgressStep == 0)
                m_progress(QStringLiteral("正在写入证券"), qint64(i), qint64(m_books.newSecurities.size()));
        }
        add.finish();
        // The new rows are those numbered after the books' last one before.
        m_securityIds.assign(m_books.newSecurities.size(), 0);
        QSqlQuery q = m_db.prepare(QStringLiteral("SELECT l_id, vc_code, l_sclb FROM securities WHERE l_id > ?"));
        Database::exec(q, {before});
        while (q.next())
            if (const std::optional<quint32> code = m_data.codes.find(q.value(1).toString()))
                if (const auto it = byKey.constFind({*code, q.value(2).toInt()}); it != byKey.constEnd())
                    m_securityIds[*it] = q.value(0).toLongLong();
        // An id left at 0 would tie prices and positions to no security, so the import stops here.
        if (std::find(m_securityIds.begin(), m_securityIds.end(), 0) != m_securityIds.end())
            throw ServiceError(QStringLiteral("新证券写入后未能找到其编号"));
    }
    QSqlQuery change = m_db.prepare(QStringLiteral(
        "UPDATE securities SET vc_name = ?, l_tzlx = ?, vc_jsbz = ?, vc_sx = ? WHERE l_id = ?"));
    // Code and market are not updated: they identify the security.
    for (const ImportBooks::Security &s : m_books.changedSecurities)
        Database::exec(change, {s.name, s.type, s.currency, s.attribute.isNull() ? QStringLiteral("") : s.attribute, s.id});
}

void ImportWriting::writePrices()
{
    // An existing price for the same security and day is overwritten. PostgreSQL refuses to update
    // one row twice in a statement, so the list must not repeat a key.
    IntegerRows put(m_db, QStringLiteral("prices"), {QStringLiteral("l_security"), QStringLiteral("l_date"), QStringLiteral("en_close")},
                    QStringLiteral(" ON CONFLICT (l_security, l_date) DO UPDATE SET en_close = excluded.en_close"));
    for (const quint32 i : m_books.pricesToWrite) {
        const PriceRow &r = m_data.prices[i];
        put.add({securityId(r.security), qint64(r.day), r.price});
    }
    put.finish();
}

void ImportWriting::writePositions()
{
    IntegerRows put(m_db, QStringLiteral("positions"),
                    {QStringLiteral("l_combi"), QStringLiteral("l_security"), QStringLiteral("l_date"),
                     QStringLiteral("en_quantity"), QStringLiteral("en_cost"), QStringLiteral("en_interest"),
                     QStringLiteral("en_int_adjust"), QStringLiteral("en_fv_change")},
                    QStringLiteral(" ON CONFLICT (l_combi, l_security, l_date) DO UPDATE SET en_quantity = excluded.en_quantity,"
                                   " en_cost = excluded.en_cost, en_interest = excluded.en_interest,"
                                   " en_int_adjust = excluded.en_int_adjust, en_fv_change = excluded.en_fv_change"));
    const qint64 total = qint64(m_data.positions.size() + m_positions.closedOut.size());
    qint64 n = 0;
    for (const PositionRow &r : m_data.positions) {
        // Rows are counted before the skip below, so progress runs over the rows read, not those
        // written.
        if (++n % kProgressStep == 0)
            m_progress(QStringLiteral("正在写入持仓"), n, total);
        if (r.action != ImportPositions::Write)
            continue;
        const qint64 *a = r.amounts;
        // The portfolio goes through two lookups: r.portfolio is a place in positionCombis, and
        // the id found there may be negative. Place 3 holding -2 gives m_combiIds[1].
        put.add({combiId(m_books.positionCombis[r.portfolio]), securityId(r.security), qint64(r.day), a[0], a[1], a[2], a[3], a[4]});
    }
    // A closed-out position is kept as a row with five zero amounts rather than deleted.
    for (const ImportPositions::ClosedOut &z : m_positions.closedOut)
        put.add({combiId(z.combi), securityId(z.security), qint64(z.day), 0, 0, 0, 0, 0});
    put.finish();
}

} // namespace fundhost::importing
