#include "FundhostFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include <latch>
#include <thread>

// The same books on PostgreSQL. Runs when FUNDHOST_TEST_PG_INI names an ini file whose
// [Database] section points at a PostgreSQL database that the test may wipe; skipped otherwise.

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString ini = qEnvironmentVariable("FUNDHOST_TEST_PG_INI");
        if (ini.isEmpty())
            GTEST_SKIP() << "FUNDHOST_TEST_PG_INI is not set";
        QString error;
        m_settings = fundhost::DatabaseSettings::fromIni(ini, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_settings.isPostgres());
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg-wipe"));
            c.setHostName(m_settings.host);
            if (m_settings.port > 0)
                c.setPort(m_settings.port);
            c.setDatabaseName(m_settings.name);
            c.setUserName(m_settings.user);
            c.setPassword(m_settings.password);
            ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(QStringLiteral("SET client_min_messages = warning")));
            ASSERT_TRUE(q.exec(QStringLiteral("DROP SCHEMA public CASCADE")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA public")));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pg-wipe"));

        auto db = fundhost::Database::open(m_settings, &error);
        ASSERT_TRUE(db) << error.toStdString();
        fundhost::DemoOptions o;
        o.businessDate = QDate(2026, 12, 21);
        o.today = o.businessDate;
        fundhost::generateDemoData(*db, o);
        m_svc = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
    }

    CallResult call(const QString &method, const QString &param) { return callService(*m_svc, method, param); }

    qint64 count(const QString &sql)
    {
        QSqlQuery q(m_svc->database().connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    static QString transfer(int from, const char *combi, int to, int mode)
    {
        return QStringLiteral("<Param FundID_ZC=\"%1\"  CombiID=\"%2\" FundID_ZR=\"%3\" a_l_jgtype=\"%4\" ywrq=\"46377\" />")
            .arg(from).arg(QLatin1String(combi)).arg(to).arg(mode);
    }

    fundhost::DatabaseSettings m_settings;
    std::unique_ptr<fundhost::FundServices> m_svc;
};

TEST_F(PostgresTest, MethodsAndRefusalsAnswerAsOnSQLite)
{
    EXPECT_EQ(call(QStringLiteral("Account_List_User1"), QStringLiteral("<ModuleInfo FundID=\"0\"/>")).rs->recordCount(), 12);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), QStringLiteral("<Param FundID=\"3\" CombiID=\"ZH302\" ywrq=\"46377\" />")).status, 0);
    const CallResult list = call(QStringLiteral("CombiCC_List"), QStringLiteral("<Param FundID=\"3\" CombiID=\"ZH302\" YWRQ=\"2026-12-21\" />"));
    ASSERT_EQ(list.status, 0) << list.text.toStdString();
    EXPECT_EQ(list.rs->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM holdings")));

    const CallResult unpriced = call(QStringLiteral("CombiCC_ZC"), transfer(3, "ZH302", 1, 1));
    EXPECT_EQ(unpriced.status, -1);
    EXPECT_TRUE(unpriced.text.contains(QStringLiteral("269001"))) << unpriced.text.toStdString();
    const CallResult atCost = call(QStringLiteral("CombiCC_ZC"), transfer(3, "ZH302", 1, 2));
    ASSERT_EQ(atCost.status, 0) << atCost.text.toStdString();
    const CallResult again = call(QStringLiteral("CombiCC_ZC"), transfer(3, "ZH302", 1, 2));
    EXPECT_EQ(again.status, -1);
    EXPECT_TRUE(again.text.contains(QStringLiteral("不能重复调出")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 1);
    EXPECT_EQ(call(QStringLiteral("CombiCC_record"), QStringLiteral("<Param FundID=\"1\" CombiID=\"x'); DROP TABLE holdings; --\" ywrq=\"46377\" />")).status, -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE c_finish = '1'")), list.rs->recordCount());
}

TEST_F(PostgresTest, TwoConnectionsTransferringTheSamePortfolioBookItOnce)
{
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" ywrq=\"46377\" />")).status, 0);
    const qint64 lines = count(QStringLiteral("SELECT COUNT(*) FROM holdings"));
    std::latch start(2);
    CallResult results[2];
    auto worker = [&](int i) {
        QString error;
        auto svc = fundhost::FundServices::open(m_settings, QStringLiteral("admin"), &error);
        start.arrive_and_wait();
        if (svc)
            results[i] = callService(*svc, QStringLiteral("CombiCC_ZC"), transfer(1, "ZH101", 2, 1));
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_EQ((results[0].status == 0) + (results[1].status == 0), 1)
        << results[0].text.toStdString() << " / " << results[1].text.toStdString();
    EXPECT_TRUE((results[0].status == 0 ? results[1] : results[0]).text.contains(QStringLiteral("已调出")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM positions p JOIN portfolios c ON c.l_id = p.l_combi"
                                   " WHERE c.l_fund = 2 AND c.vc_code = 'ZH101' AND p.l_date = 46377")), lines);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfer_lines")), lines);
}
