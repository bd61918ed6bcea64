/*
 * Builds demo books in SQLite files under a temporary directory and checks what the generator put
 * there. One test flattens finished books to text and compares them across files generated with
 * equal options or a different today. The other closes its file, reopens it through the service
 * and takes one enlarged portfolio through generating, listing and transferring. Both use plain
 * TEST because FundhostTest generates its books with fixed options.
 */
#include "FundhostFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Every table's rows in key order, as one text.
QString dumpBooks(fundhost::Database &db, const QString &where = {})
{
    // Positions and prices are joined to codes, so their lines carry no generated row ids. Only
    // these two queries hold a %1 for the day filter; the other tables are dumped whole even when
    // a day is given.
    static const QStringList tables = {
        QStringLiteral("SELECT l_id, vc_code, vc_name, l_kind FROM account_sets ORDER BY l_id"),
        QStringLiteral("SELECT l_user, l_fund FROM user_account_sets ORDER BY 1, 2"),
        QStringLiteral("SELECT vc_code, vc_name, l_sclb, l_tzlx, vc_jsbz, vc_sx FROM securities ORDER BY l_id"),
        QStringLiteral("SELECT l_fund, vc_code, vc_name FROM portfolios ORDER BY l_id"),
        QStringLiteral("SELECT c.vc_code, s.vc_code, p.l_date, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust,"
                       " p.en_fv_change FROM positions p JOIN portfolios c ON c.l_id = p.l_combi"
                       " JOIN securities s ON s.l_id = p.l_security %1 ORDER BY 1, 2, 3"),
        QStringLiteral("SELECT s.vc_code, p.l_date, p.en_close FROM prices p JOIN securities s ON s.l_id = p.l_security"
                       " %1 ORDER BY 1, 2"),
    };
    QStringList out;
    // Each query is copied because the static list must keep its %1 for the next call, which may
    // filter by another day.
    for (QString sql : tables) {
        sql = sql.arg(where.isEmpty() ? QString() : QStringLiteral("WHERE p.l_date = ") + where);
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Returns the database still open, or null after a recorded failure, so callers must check the
// pointer before dumping from it.
std::unique_ptr<fundhost::Database> demoBooks(const QString &path, const fundhost::DemoOptions &o)
{
    QString error;
    auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(path), &error,
                                       fundhost::Database::Create::IfMissing);
    EXPECT_TRUE(db) << error.toStdString();
    if (db)
        fundhost::generateDemoData(*db, o);
    return db;
}

} // namespace

TEST(DemoData, IsTheSameForTheSameOptionsAndADayDependsOnThatDayAlone)
{
    QTemporaryDir dir;
    fundhost::DemoOptions o;
    o.businessDate = QDate(2026, 12, 21);
    o.today = QDate(2026, 12, 21);
    auto a = demoBooks(dir.filePath(QStringLiteral("a.db")), o);
    auto b = demoBooks(dir.filePath(QStringLiteral("b.db")), o);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(dumpBooks(*a), dumpBooks(*b));

    // Generated on another day, the demo business date still reads the same.
    fundhost::DemoOptions later = o;
    // Only today moves, by eleven weeks; businessDate stays 2026-12-21. The dumps are therefore
    // compared for that day alone, and the generated dates must now run to 2027-03-10, one day
    // past today.
    later.today = QDate(2027, 3, 9);
    auto c = demoBooks(dir.filePath(QStringLiteral("c.db")), later);
    ASSERT_TRUE(c);
    const QString day = QString::number(qint64(plat::toDayNumber(o.businessDate)));
    EXPECT_EQ(dumpBooks(*a, day), dumpBooks(*c, day));
    EXPECT_EQ(fundhost::demoDates(later).constLast(), QDate(2027, 3, 10));
    EXPECT_TRUE(fundhost::demoDates(later).contains(QDate(2027, 3, 9)));

    // Books are never generated twice.
    EXPECT_THROW(fundhost::generateDemoData(*a, o), fundhost::ServiceError);
}

TEST(DemoData, TheSizeScalesOnePortfolio)
{
    QTemporaryDir dir;
    fundhost::DemoOptions o;
    o.businessDate = QDate(2026, 12, 21);
    o.today = o.businessDate;
    o.bigPortfolioSize = 1500;
    const QString path = dir.filePath(QStringLiteral("big.db"));
    // Closes the generating connection before the service opens the same file.
    demoBooks(path, o).reset();
    QString error;
    auto svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(path), QStringLiteral("admin"), &error);
    ASSERT_TRUE(svc) << error.toStdString();
    const qint64 day = qint64(plat::toDayNumber(o.businessDate));
    // Holdings must be generated before they can be listed or transferred. This call takes the
    // date as a day number, while the list call below takes it as ISO text.
    ASSERT_EQ(callService(*svc, QStringLiteral("CombiCC_record"),
                          QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" ywrq=\"%1\" />").arg(day)).status, 0);
    const CallResult list = callService(*svc, QStringLiteral("CombiCC_List"),
                                        QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" YWRQ=\"2026-12-21\" />"));
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.rs->recordCount(), 1500);
    // Priced on the business date, so it can go at market value.
    EXPECT_EQ(callService(*svc, QStringLiteral("CombiCC_ZC"),
                          QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH109\" FundID_ZR=\"4\" a_l_jgtype=\"1\" ywrq=\"%1\" />").arg(day))
                  .status, 0);
}
