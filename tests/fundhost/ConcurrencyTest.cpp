#include "FundhostFixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <atomic>
#include <chrono>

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
        // Both legs of each line, once.
        for (const qint64 side : {combi, target})
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || ABS(SUM(en_quantity)) FROM transfer_legs"
                                            " WHERE l_combi = ? AND l_date = ?"), {side, d}).toString(),
                      lines.toString());
    }
}

TEST_F(FundhostTest, ALockedDatabaseIsWaitedForAtMostTheBusyTimeoutAndTheWaitIsAnnounced)
{
    // Given another connection that holds the write lock, and a service with a short busy
    // timeout whose waits are observed,
    const QString lockName = QStringLiteral("test-locker");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        locker.setDatabaseName(m_path);
        ASSERT_TRUE(locker.open());
        QSqlQuery q(locker);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));

        auto settings = fundhost::DatabaseSettings::sqliteFile(m_path);
        settings.busyTimeoutMs = 800;
        QString error;
        auto svc = fundhost::FundServices::open(settings, QStringLiteral("admin"), &error);
        ASSERT_TRUE(svc) << error.toStdString();
        QStringList waits;
        svc->database().setWaitObserver([&waits](bool w) { waits << (w ? QStringLiteral("wait") : QStringLiteral("done")); });
        const QString before = fingerprint();

        // when it generates holdings, it gives up with a message once the timeout has passed
        // (not a multiple of it), having announced the wait, and nothing changed;
        QElapsedTimer clock;
        clock.start();
        const CallResult busy = call(*svc, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day()));
        const qint64 waited = clock.elapsed();
        EXPECT_EQ(busy.status, -1);
        EXPECT_TRUE(busy.text.contains(QStringLiteral("数据库正忙"))) << busy.text.toStdString();
        EXPECT_GE(waited, 700);
        EXPECT_LT(waited, 1500);
        EXPECT_EQ(waits, QStringList({"wait", "done"}));
        EXPECT_EQ(fingerprint(), before);

        // and when the lock goes while a call waits, that call goes through.
        settings.busyTimeoutMs = 20000;
        CallResult later;
        QStringList laterWaits;
        std::atomic<bool> waiting = false;
        std::thread caller([&] {
            auto other = fundhost::FundServices::open(settings, QStringLiteral("admin"), &error);
            if (!other)
                return;
            other->database().setWaitObserver([&](bool w) {
                laterWaits << (w ? QStringLiteral("wait") : QStringLiteral("done"));
                waiting = w;
            });
            later = call(*other, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day()));
        });
        for (int i = 0; i < 1000 && !waiting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        caller.join();
        EXPECT_EQ(later.status, 0) << later.text.toStdString();
        EXPECT_EQ(laterWaits, QStringList({"wait", "done"}));

        // Without another writer nothing is announced.
        waits.clear();
        EXPECT_EQ(call(*svc, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), day())).status, 0);
        EXPECT_TRUE(waits.isEmpty());
        locker.close();
    }
    QSqlDatabase::removeDatabase(lockName);
}
