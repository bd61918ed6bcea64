// A process that transfers is killed at random moments, again and again, on a real SQLite
// file; whatever it was doing, the books afterwards are whole.

#include "FundhostFixture.h"

#include <QSqlQuery>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Portfolio {
    int fund;
    QString code;
};

// The child: transfers whatever it can, until it is killed.
[[noreturn]] void transferForever(const fundhost::DatabaseSettings &settings, const QList<qint64> &days, unsigned seed)
{
    QString error;
    auto svc = fundhost::FundServices::open(settings, QStringLiteral("admin"), &error);
    if (!svc)
        _exit(3);
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (;;) {
        QList<Portfolio> combis;
        QSqlQuery q(svc->database().connection());
        if (!q.exec(QStringLiteral("SELECT l_fund, vc_code FROM portfolios WHERE l_fund <= 4")))
            _exit(4);
        while (q.next())
            combis.append({q.value(0).toInt(), q.value(1).toString()});
        const Portfolio &from = combis[pick(int(combis.size()))];
        const qint64 day = days[pick(int(days.size()))];
        const int to = 1 + (from.fund + pick(3)) % 4;
        const int mode = 1 + pick(2);
        plat::Variant result;
        QString text;
        svc->call(QStringLiteral("CombiCC_record"),
                  QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />").arg(from.fund).arg(from.code).arg(day),
                  result, text);
        svc->call(QStringLiteral("CombiCC_ZC"),
                  QStringLiteral("<Param FundID_ZC=\"%1\"  CombiID=\"%2\" FundID_ZR=\"%3\" a_l_jgtype=\"%4\" ywrq=\"%5\" />")
                      .arg(from.fund)
                      .arg(from.code)
                      .arg(to)
                      .arg(mode)
                      .arg(day),
                  result, text);
    }
}

} // namespace

TEST_F(FundhostTest, TransfersKilledAtRandomMomentsLeaveWholeBooks)
{
    // Given the demo books and every security's quantity of every data day,
    QList<qint64> days;
    {
        QSqlQuery q(m_svc->database().connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT l_date FROM positions ORDER BY l_date")));
        while (q.next())
            days << q.value(0).toLongLong();
    }
    QMap<qint64, QMap<qint64, qint64>> before;
    for (qint64 d : days)
        before.insert(d, quantitiesOn(d));
    before.insert(days.constLast() + 30, quantitiesOn(days.constLast() + 30));
    m_svc.reset(); // no connection of this process crosses a fork

    // when a child process transferring at random is killed at a random moment, many times,
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    int rounds = 0;
    for (; rounds < 40; ++rounds) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            transferForever(m_settings, days, seed + unsigned(rounds));
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 40000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own with " << WEXITSTATUS(status);
    }

    // then the file is intact,
    m_svc = openService();
    ASSERT_TRUE(m_svc);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_FALSE(scalar(QStringLiteral("PRAGMA foreign_key_check")).isValid());
    const qint64 transfers = scalar(QStringLiteral("SELECT COUNT(*) FROM transfers")).toLongLong();
    EXPECT_GT(transfers, 0) << "no transfer was ever committed: the test shows nothing";

    // every journal entry has its lines, both legs of each and its finished holdings, or
    // there is none of it,
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM transfers t WHERE l_lines <> (SELECT COUNT(*) FROM transfer_lines l WHERE l.l_transfer = t.l_id)"
                  " OR l_lines <> (SELECT COUNT(*) FROM transfer_legs g WHERE g.l_transfer = t.l_id AND g.l_combi = t.l_combi_from"
                  " AND g.l_date = t.l_date)"
                  " OR l_lines <> (SELECT COUNT(*) FROM transfer_legs g WHERE g.l_transfer = t.l_id AND g.l_combi = t.l_combi_to"
                  " AND g.l_date = t.l_date)"
                  " OR l_lines <> (SELECT COUNT(*) FROM holdings h WHERE h.l_transfer = t.l_id AND h.c_finish = '1')"))
                  .toLongLong(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE (c_finish = '1') <> (l_transfer IS NOT NULL)")).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT l_transfer, l_security FROM transfer_legs"
                                    " GROUP BY l_transfer, l_security HAVING SUM(en_quantity) <> 0)")).toLongLong(),
              0);

    // and every security's quantity of every day is what it was.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(quantitiesOn(it.key()), it.value()) << "day " << it.key() << " after " << transfers << " transfers";
}
