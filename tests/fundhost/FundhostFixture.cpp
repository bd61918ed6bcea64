/*
 * Builds a fresh set of demo books for each test and gives the tests two ways to look at them:
 * through service calls and through plain SQL. SetUp picks the database, creates and fills it, and
 * only then opens m_svc, on whose connection scalar, execSql and fingerprint run, so none of these
 * works before SetUp has succeeded. The param builders produce the XML text that call passes on to
 * a service, and callService turns the answer into a CallResult whose record set rowsOf can
 * flatten for comparison.
 */
#include "FundhostFixture.h"

#include <QSqlError>
#include <QSqlQuery>

QStringList rowsOf(const plat::RecordsetPtr &rs, const QStringList &fields)
{
    QStringList rows;
    // A call that answered without XML leaves its record set null, which reads here as no rows.
    if (!rs)
        return rows;
    // Records count from 1, while the field index counts from 0 and is negative for an unknown
    // name.
    for (int p = 1; p <= rs->recordCount(); ++p) {
        QStringList cells;
        for (const QString &f : fields) {
            const int c = rs->fieldIndex(f);
            // A field missing from the answer gets a visible mark, so a comparison can't mistake
            // it for an empty value.
            cells << (c < 0 ? QStringLiteral("<no field>") : rs->valueAt(p, c).toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QMap<qint64, qint64> quantitiesOn(const QSqlDatabase &c, qint64 day, qint64 combi)
{
    QSqlQuery q(c);
    // The subquery picks the latest row separately for each portfolio and security. With rows on
    // days 10 and 12, asking for day 11 takes the row of day 10; a pair whose first row comes
    // later adds nothing.
    EXPECT_TRUE(q.prepare(QStringLiteral(
        "SELECT p.l_security, SUM(p.en_quantity) FROM positions p WHERE (? = 0 OR p.l_combi = ?)"
        " AND p.l_date = (SELECT MAX(b.l_date) FROM positions b WHERE b.l_combi = p.l_combi"
        " AND b.l_security = p.l_security AND b.l_date <= ?) GROUP BY p.l_security")));
    // The portfolio is bound twice because the placeholders are positional: once for the test
    // against 0, which lets every portfolio through, and once for the match itself.
    q.addBindValue(combi);
    q.addBindValue(combi);
    q.addBindValue(day);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QMap<qint64, qint64> out;
    while (q.next())
        if (q.value(1).toLongLong() != 0)
            out.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    return out;
}

QString positionsDump(const QSqlDatabase &c)
{
    QSqlQuery q(c);
    // The fixed order makes two dumps comparable as plain text.
    EXPECT_TRUE(q.exec(QStringLiteral(
        "SELECT l_combi || ':' || l_security || ':' || l_date || ':' || en_quantity || ':' || en_cost || ':'"
        " || en_interest || ':' || en_int_adjust || ':' || en_fv_change FROM positions ORDER BY l_combi, l_security, l_date")));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows.join(QLatin1Char('\n'));
}

qint64 FundhostTest::combiId(int fund, const QString &code) const
{
    // An unknown code gives 0, which quantitiesOn takes to mean all portfolios.
    return scalar(QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = ? AND vc_code = ?"), {fund, code}).toLongLong();
}

void PrintTo(Backend b, std::ostream *os)
{
    *os << backendName(b);
}

// The names also become suffixes of parameterized test names, where GoogleTest accepts no spaces
// or punctuation such as hyphens.
std::string backendName(Backend b)
{
    return b == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

namespace {

// Empties the server database the test may wipe.
void wipe(const fundhost::DatabaseSettings &s)
{
    {
        // The inner block destroys the connection handle and the query before removeDatabase,
        // which Qt requires to be called with neither still in use.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg-wipe"));
        c.setHostName(s.host);
        if (s.port > 0)
            c.setPort(s.port);
        c.setDatabaseName(s.name);
        c.setUserName(s.user);
        c.setPassword(s.password);
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        // Keeps the server from sending a notice about the objects that CASCADE drops.
        ASSERT_TRUE(q.exec(QStringLiteral("SET client_min_messages = warning")));
        ASSERT_TRUE(q.exec(QStringLiteral("DROP SCHEMA public CASCADE")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA public")));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg-wipe"));
}

} // namespace

void FundhostTest::SetUp()
{
    QString error;
    if (backend() == Backend::Postgres) {
        const QString ini = qEnvironmentVariable("FUNDHOST_TEST_PG_INI");
        // The skip returns from SetUp, and GoogleTest then doesn't run the test body.
        if (ini.isEmpty())
            GTEST_SKIP() << "FUNDHOST_TEST_PG_INI is not set";
        m_settings = fundhost::DatabaseSettings::fromIni(ini, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Must stay ahead of wipe, which drops the whole public schema of the database named in
        // the settings.
        ASSERT_TRUE(m_settings.isPostgres());
        wipe(m_settings);
    } else {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("books.db"));
        m_settings = fundhost::DatabaseSettings::sqliteFile(m_path);
    }
    {
        auto db = fundhost::Database::open(m_settings, &error, fundhost::Database::Create::IfMissing);
        ASSERT_TRUE(db) << error.toStdString();
        fundhost::generateDemoData(*db, demoOptions());
    }
    m_svc = openService();
    ASSERT_TRUE(m_svc);
}

// Reports a failure without stopping the test, since a fatal assertion can't be used in a function
// that returns a value. The caller gets null and has to check it.
std::unique_ptr<fundhost::FundServices> FundhostTest::openService(const QString &user) const
{
    QString error;
    auto svc = fundhost::FundServices::open(m_settings, user, &error);
    EXPECT_TRUE(svc) << error.toStdString();
    return svc;
}

CallResult FundhostTest::call(const QString &method, const QString &param)
{
    return call(*m_svc, method, param);
}

CallResult FundhostTest::call(fundhost::FundServices &svc, const QString &method, const QString &param)
{
    return callService(svc, method, param);
}

CallResult callService(fundhost::FundServices &svc, const QString &method, const QString &param)
{
    CallResult r;
    plat::Variant result;
    r.status = svc.call(method, param, result, r.text);
    // An empty answer leaves both xml and rs empty, so a refused call can be judged by status and
    // text alone.
    r.xml = result.isNullOrEmpty() ? QString() : result.toString();
    if (!r.xml.isEmpty())
        r.rs = plat::readRowsetXml(r.xml);
    return r;
}

QVariant FundhostTest::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_svc->database().connection());
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    // Only the first column of the first row counts. Without a row the invalid QVariant converts
    // to 0 or to empty text.
    return q.next() ? q.value(0) : QVariant();
}

// A fatal failure here ends this function only; the calling test goes on.
void FundhostTest::execSql(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_svc->database().connection());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// Meant for comparing before and after, not for reading. A quantity of 2000007 counts as 1, so a
// change by an exact multiple of 1000003 goes unnoticed.
QString FundhostTest::fingerprint() const
{
    // Sums modulo a prime, so that amounts near the limit do not overflow the check itself.
    static const QStringList sums = {
        QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity % 1000003) || ':' || SUM(en_cost % 1000003) || ':'"
                       " || SUM(en_interest % 1000003) || ':' || SUM(en_int_adjust % 1000003) || ':'"
                       " || SUM(en_fv_change % 1000003) || ':' || SUM(l_date) FROM positions"),
        QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(l_id), 0) || ':'"
                       " || COALESCE(SUM(CASE WHEN c_finish = '1' THEN 1 ELSE 0 END), 0)"
                       " || ':' || COALESCE(SUM(en_quantity % 1000003), 0) FROM holdings"),
        QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(CAST(c_state AS INTEGER)), 0) || ':'"
                       " || COALESCE(SUM(l_reversed_by), 0) FROM transfers"),
        QStringLiteral("SELECT COUNT(*) FROM journal_events"),
        QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(en_quantity % 1000003), 0) FROM red_lines"),
        QStringLiteral("SELECT COALESCE(SUM(l_closed_through), 0) || ':' || (SELECT COUNT(*) FROM user_account_sets"
                       " WHERE c_close = '1') FROM account_sets"),
        QStringLiteral("SELECT COUNT(*) FROM transfer_lines"),
        QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(en_quantity % 1000003), 0) FROM transfer_legs"),
        QStringLiteral("SELECT COUNT(*) || ':' || SUM(l_fund) || ':' || SUM(l_id) FROM portfolios"),
        QStringLiteral("SELECT COUNT(*) FROM prices"),
        QStringLiteral("SELECT COUNT(*) FROM securities"),
    };
    QStringList parts;
    for (const QString &s : sums)
        parts << scalar(s).toString();
    return parts.join(QLatin1Char('/'));
}

namespace {
// Escapes double quotes as well as angle brackets and ampersands, so a value can't end the
// attribute it is put into.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}
} // namespace

QString FundhostTest::recordParam(int fund, const QString &combi, qint64 d)
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />").arg(fund).arg(esc(combi)).arg(d);
}

// The date is text, so a test can also pass one that isn't a day number. Both texts go in through
// one arg call, which keeps a "%3" inside the code from being replaced by the date.
QString FundhostTest::listParam(int fund, const QString &combi, const QString &date)
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" YWRQ=\"%3\" />").arg(fund).arg(esc(combi), esc(date));
}

// The giving fund goes into FundID_ZC and the receiving one into FundID_ZR; swapping them reverses
// the transfer.
QString FundhostTest::transferParam(int from, const QString &combi, int to, int mode, qint64 d)
{
    return QStringLiteral("<Param FundID_ZC=\"%1\"  CombiID=\"%2\" FundID_ZR=\"%3\" a_l_jgtype=\"%4\" ywrq=\"%5\" />")
        .arg(from)
        .arg(esc(combi))
        .arg(to)
        .arg(mode)
        .arg(d);
}

// The user code is fixed, whichever user the service was opened for.
QString FundhostTest::moduleParam(int fund)
{
    return QStringLiteral("<ModuleInfo UserCode=\"admin\" Module=\"duRedoz\" FundID=\"%1\"/>").arg(fund);
}
