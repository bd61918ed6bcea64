#include "FundhostFixture.h"

#include <QSqlQuery>

#include <latch>
#include <thread>

TEST_F(FundhostTest, TwoConnectionsTransferringTheSamePortfolioBookItOnce)
{
    struct Round {
        int from;
        const char *combi;
        int to;
        int mode;
    } rounds[] = {{1, "ZH101", 2, 1}, {1, "ZH102", 3, 2}, {3, "ZH301", 4, 1}, {2, "ZH201", 4, 2}};
    const qint64 d = day();
    for (const Round &r : rounds) {
        SCOPED_TRACE(r.combi);
        ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(r.from, QLatin1String(r.combi), d)).status, 0);
        const qint64 combi = scalar(QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = ? AND vc_code = ?"),
                                    {r.from, QLatin1String(r.combi)}).toLongLong();
        const QVariant lines = scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM holdings"
                                                     " WHERE l_combi = ? AND l_date = ?"), {combi, d});

        // Given two service instances on the same file, each on its own thread, when both
        // transfer the same portfolio at the same moment,
        std::latch start(2);
        CallResult results[2];
        auto worker = [&](int i) {
            auto svc = openService();
            start.arrive_and_wait();
            if (svc)
                results[i] = call(*svc, QStringLiteral("CombiCC_ZC"), transferParam(r.from, QLatin1String(r.combi), r.to, r.mode, d));
        };
        std::thread a(worker, 0), b(worker, 1);
        a.join();
        b.join();

        // then exactly one succeeds, the other is told the holdings are gone,
        const int winners = (results[0].status == 0) + (results[1].status == 0);
        ASSERT_EQ(winners, 1) << results[0].text.toStdString() << " / " << results[1].text.toStdString();
        const CallResult &loser = results[0].status == 0 ? results[1] : results[0];
        EXPECT_EQ(loser.status, -1);
        EXPECT_TRUE(loser.text.contains(QStringLiteral("已调出"))) << loser.text.toStdString();

        // and the receiving ledger holds each line exactly once.
        const qint64 target = scalar(QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = ? AND vc_code = ?"),
                                     {r.to, QLatin1String(r.combi)}).toLongLong();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM positions WHERE l_combi = ? AND l_date = ?"),
                         {target, d}).toString(),
                  lines.toString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM transfers WHERE l_combi_from = ?"), {combi}).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(l.en_quantity) FROM transfer_lines l"
                                        " JOIN transfers t ON t.l_id = l.l_transfer WHERE t.l_combi_from = ?"), {combi}).toString(),
                  lines.toString());
    }
}

TEST_F(FundhostTest, ALockedDatabaseIsReportedAfterABoundedWait)
{
    // Given another connection that holds the write lock,
    const QString lockName = QStringLiteral("test-locker");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        locker.setDatabaseName(m_path);
        ASSERT_TRUE(locker.open());
        QSqlQuery q(locker);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));

        // when a service with a short busy timeout generates holdings,
        auto settings = fundhost::DatabaseSettings::sqliteFile(m_path);
        settings.busyTimeoutMs = 50;
        QString error;
        auto svc = fundhost::FundServices::open(settings, QStringLiteral("admin"), &error);
        ASSERT_TRUE(svc) << error.toStdString();
        const QString before = fingerprint();
        const CallResult busy = call(*svc, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day()));

        // then it gives up with a message instead of hanging, and nothing changed;
        EXPECT_EQ(busy.status, -1);
        EXPECT_TRUE(busy.text.contains(QStringLiteral("数据库正忙"))) << busy.text.toStdString();
        EXPECT_EQ(fingerprint(), before);

        // once the lock is gone the same call goes through.
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        EXPECT_EQ(call(*svc, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day())).status, 0);
        locker.close();
    }
    QSqlDatabase::removeDatabase(lockName);
}
