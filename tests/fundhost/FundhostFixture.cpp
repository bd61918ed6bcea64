#include "FundhostFixture.h"

#include <QSqlError>
#include <QSqlQuery>

QStringList rowsOf(const plat::RecordsetPtr &rs, const QStringList &fields)
{
    QStringList rows;
    if (!rs)
        return rows;
    for (int p = 1; p <= rs->recordCount(); ++p) {
        QStringList cells;
        for (const QString &f : fields) {
            const int c = rs->fieldIndex(f);
            cells << (c < 0 ? QStringLiteral("<no field>") : rs->valueAt(p, c).toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void FundhostTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("books.db"));
    QString error;
    {
        auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(m_path), &error);
        ASSERT_TRUE(db) << error.toStdString();
        fundhost::DemoOptions o;
        o.businessDate = businessDate();
        o.today = businessDate();
        fundhost::generateDemoData(*db, o);
    }
    m_svc = openService();
    ASSERT_TRUE(m_svc);
}

std::unique_ptr<fundhost::FundServices> FundhostTest::openService(const QString &user) const
{
    QString error;
    auto svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(m_path), user, &error);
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
    return q.next() ? q.value(0) : QVariant();
}

void FundhostTest::execSql(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_svc->database().connection());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

QString FundhostTest::fingerprint() const
{
    static const QStringList sums = {
        QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) || ':' || SUM(en_cost) || ':' || SUM(en_interest)"
                       " || ':' || SUM(en_int_adjust) || ':' || SUM(en_fv_change) || ':' || SUM(l_date) FROM positions"),
        QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(l_id), 0) || ':' || COALESCE(SUM(c_finish = '1'), 0)"
                       " || ':' || COALESCE(SUM(en_quantity), 0) FROM holdings"),
        QStringLiteral("SELECT COUNT(*) FROM transfers"),
        QStringLiteral("SELECT COUNT(*) FROM transfer_lines"),
        QStringLiteral("SELECT COUNT(*) || ':' || GROUP_CONCAT(l_fund || vc_code) FROM portfolios"),
        QStringLiteral("SELECT COUNT(*) FROM prices"),
        QStringLiteral("SELECT COUNT(*) FROM securities"),
    };
    QStringList parts;
    for (const QString &s : sums)
        parts << scalar(s).toString();
    return parts.join(QLatin1Char('/'));
}

namespace {
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}
} // namespace

QString FundhostTest::recordParam(int fund, const QString &combi, qint64 d)
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />").arg(fund).arg(esc(combi)).arg(d);
}

QString FundhostTest::listParam(int fund, const QString &combi, const QString &date)
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" YWRQ=\"%3\" />").arg(fund).arg(esc(combi), esc(date));
}

QString FundhostTest::transferParam(int from, const QString &combi, int to, int mode, qint64 d)
{
    return QStringLiteral("<Param FundID_ZC=\"%1\"  CombiID=\"%2\" FundID_ZR=\"%3\" a_l_jgtype=\"%4\" ywrq=\"%5\" />")
        .arg(from)
        .arg(esc(combi))
        .arg(to)
        .arg(mode)
        .arg(d);
}

QString FundhostTest::moduleParam(int fund)
{
    return QStringLiteral("<ModuleInfo UserCode=\"admin\" Module=\"duRedoz\" FundID=\"%1\"/>").arg(fund);
}
