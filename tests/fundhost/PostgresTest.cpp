#include "FundhostFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <latch>
#include <thread>

// The same books on PostgreSQL, for what only a server shows: row locks between
// connections. Runs when FUNDHOST_TEST_PG_INI names an ini file whose [Database] section
// points at a PostgreSQL database that the test may wipe; skipped otherwise.

class PostgresTest : public FundhostTest {
protected:
    Backend backend() const override { return Backend::Postgres; }

    qint64 count(const QString &sql) const { return scalar(sql).toLongLong(); }

    // Both calls at the same moment, each on its own connection and thread.
    std::pair<CallResult, CallResult> atOnce(const QString &method, const QString &a, const QString &b)
    {
        std::latch start(2);
        CallResult results[2];
        auto worker = [&](int i, const QString &param) {
            auto svc = openService();
            start.arrive_and_wait();
            if (svc)
                results[i] = callService(*svc, method, param);
        };
        std::thread x(worker, 0, a), y(worker, 1, b);
        x.join();
        y.join();
        return {results[0], results[1]};
    }
};

TEST_F(PostgresTest, MethodsAndRefusalsAnswerAsOnSQLite)
{
    const qint64 d = day();
    EXPECT_EQ(call(QStringLiteral("Account_List_User1"), QStringLiteral("<ModuleInfo FundID=\"0\"/>")).rs->recordCount(), 12);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(3, QStringLiteral("ZH302"), d)).status, 0);
    const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(3, QStringLiteral("ZH302"), QStringLiteral("2026-12-21")));
    ASSERT_EQ(list.status, 0) << list.text.toStdString();
    EXPECT_EQ(list.rs->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM holdings")));

    const CallResult unpriced = call(QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH302"), 1, 1, d));
    EXPECT_EQ(unpriced.status, -1);
    EXPECT_TRUE(unpriced.text.contains(QStringLiteral("269001"))) << unpriced.text.toStdString();
    const CallResult atCost = call(QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH302"), 1, 2, d));
    ASSERT_EQ(atCost.status, 0) << atCost.text.toStdString();
    const CallResult again = call(QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH302"), 1, 2, d));
    EXPECT_EQ(again.status, -1);
    EXPECT_TRUE(again.text.contains(QStringLiteral("不能重复调出")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 1);
    EXPECT_EQ(call(QStringLiteral("CombiCC_record"), QStringLiteral("<Param FundID=\"1\" CombiID=\"x'); DROP TABLE holdings; --\" ywrq=\"46377\" />")).status, -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE c_finish = '1'")), list.rs->recordCount());
}

TEST_F(PostgresTest, TwoConnectionsTransferringTheSamePortfolioBookItOnce)
{
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const qint64 lines = count(QStringLiteral("SELECT COUNT(*) FROM holdings"));
    const QString p = transferParam(1, QStringLiteral("ZH101"), 2, 1, d);
    const auto [a, b] = atOnce(QStringLiteral("CombiCC_ZC"), p, p);
    ASSERT_EQ((a.status == 0) + (b.status == 0), 1) << a.text.toStdString() << " / " << b.text.toStdString();
    EXPECT_TRUE((a.status == 0 ? b : a).text.contains(QStringLiteral("已调出")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM positions p JOIN portfolios c ON c.l_id = p.l_combi"
                                   " WHERE c.l_fund = 2 AND c.vc_code = 'ZH101' AND p.l_date = %1").arg(d)), lines);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfer_lines")), lines);
}

TEST_F(PostgresTest, TransfersInOppositeDirectionsBothGoThrough)
{
    // Given ZH101 in account sets 1 and 2, holding some of the same securities, each with
    // its holdings generated for several days,
    const qint64 d = day();
    const qint64 one = combiId(1, QStringLiteral("ZH101"));
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH101', '股票组合')"));
    const qint64 two = combiId(2, QStringLiteral("ZH101"));
    execSql(QStringLiteral("INSERT INTO positions SELECT ?, l_security, l_date, en_quantity, en_cost, en_interest,"
                           " en_int_adjust, en_fv_change FROM positions WHERE l_combi = ? AND l_security % 2 = 0"),
            {two, one});
    const QList<qint64> days = {d - 3, d - 2, d - 1, d};
    QMap<qint64, QMap<qint64, qint64>> before;
    for (qint64 on : days)
        before.insert(on, quantitiesOn(on));
    before.insert(d + 1, quantitiesOn(d + 1));

    // when on each day both transfer into each other at the same moment,
    for (qint64 on : days) {
        SCOPED_TRACE(on);
        ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), on)).status, 0);
        ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(2, QStringLiteral("ZH101"), on)).status, 0);
        const auto [a, b] = atOnce(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, on),
                                   transferParam(2, QStringLiteral("ZH101"), 1, 2, on));

        // then neither deadlocks nor is refused,
        EXPECT_EQ(a.status, 0) << a.text.toStdString();
        EXPECT_EQ(b.status, 0) << b.text.toStdString();
        EXPECT_FALSE(a.text.contains(QStringLiteral("DETAIL")) || b.text.contains(QStringLiteral("DETAIL")));
    }
    // and every security's quantity of every day is what it was.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(quantitiesOn(it.key()), it.value()) << it.key();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 2 * days.size());
}

TEST_F(PostgresTest, ATransferTheServerAbortsForADeadlockRunsAgain)
{
    // Given another session that holds the receiving portfolio's row,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH101', '股票组合')"));
    const qint64 giving = combiId(1, QStringLiteral("ZH101")), receiving = combiId(2, QStringLiteral("ZH101"));
    QSqlDatabase other = QSqlDatabase::cloneDatabase(m_svc->database().connection(), QStringLiteral("pg-other"));
    {
        ASSERT_TRUE(other.open());
        QSqlQuery o(other);
        // This session never runs the server's deadlock check first, so the server breaks
        // the deadlock in the transfer's session however loaded the machine is. Refused on a
        // server that does not let the role set it: the timing below then decides.
        o.exec(QStringLiteral("SET deadlock_timeout = '60s'"));
        ASSERT_TRUE(o.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(o.exec(QStringLiteral("SELECT 1 FROM portfolios WHERE l_id = %1 FOR UPDATE").arg(receiving)));

        // when a transfer waits for it while holding the giving portfolio, and that session
        // then asks for the giving portfolio too (a deadlock the server breaks by aborting
        // the transfer),
        CallResult r;
        std::thread transfer([&] {
            auto svc = openService();
            r = callService(*svc, QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, d));
        });
        QSqlQuery waiting(other);
        bool transferWaits = false;
        for (int i = 0; i < 500 && !transferWaits; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            transferWaits = waiting.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")) && waiting.next()
                && waiting.value(0).toInt() > 0;
        }
        // Well after the transfer began to wait, so that the server's deadlock check, which
        // runs in the session that has waited longest, picks the transfer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool gotGiving = o.exec(QStringLiteral("SELECT 1 FROM portfolios WHERE l_id = %1 FOR UPDATE").arg(giving));
        o.exec(gotGiving ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        transfer.join();
        EXPECT_TRUE(transferWaits);
        EXPECT_TRUE(gotGiving) << "the server broke the deadlock in the other session";

        // then the transfer ran again once the way was free, and is booked once.
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfer_legs WHERE l_combi = %1 AND l_date = %2").arg(receiving).arg(d)),
                  count(QStringLiteral("SELECT COUNT(*) FROM transfer_lines")));
        other.close();
    }
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("pg-other"));
}

TEST_F(PostgresTest, AServerErrorReachesTheOperatorWithoutItsDetailAndHint)
{
    // A duplicate key: the server's DETAIL line names the other row's values.
    QSqlQuery q = m_svc->database().prepare(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (1, 'ZH101', 'x')"));
    try {
        fundhost::Database::exec(q);
        FAIL() << "the duplicate was accepted";
    } catch (const fundhost::DatabaseError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("23505"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库操作失败："))) << e.message().toStdString();
        for (const char *raw : {"DETAIL", "HINT", "Key (", "ERROR:", "\n"})
            EXPECT_FALSE(e.message().contains(QLatin1String(raw))) << e.message().toStdString();
    }
}
