// Closing a period on SQLite and PostgreSQL: the closing right, closing refused while the
// period's transfers are unverified, every change dated in a closed period refused with
// nothing written, and a close racing transfers never letting one into the closed period.

#include "FundhostFixture.h"

#include "fundhost/import/BooksImport.h"

#include <QDir>
#include <QFile>

#include <latch>
#include <thread>

namespace {

QString closeParam(int fund, qint64 day)
{
    return QStringLiteral("<Param FundID=\"%1\" CloseDate=\"%2\" />").arg(fund).arg(day);
}

QString reopenParam(int fund, qint64 day = 0)
{
    return day == 0 ? QStringLiteral("<Param FundID=\"%1\" />").arg(fund)
                    : QStringLiteral("<Param FundID=\"%1\" CloseDate=\"%2\" />").arg(fund).arg(day);
}

} // namespace

class ClosingTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    qint64 transfer(int from, const QString &code, int to, qint64 d)
    {
        EXPECT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(from, code, d)).status, 0);
        const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(from, code, to, 2, d));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }
    void verify(qint64 id)
    {
        auto zhangsan = openService(QStringLiteral("zhangsan"));
        const CallResult r = call(*zhangsan, QStringLiteral("CombiZC_Verify"), entryParam(id));
        ASSERT_EQ(r.status, 0) << r.text.toStdString();
    }
    // The account sets' rows of Account_List_User1: 编号|结账日期|结账权限.
    QStringList closingOf(fundhost::FundServices &svc)
    {
        const CallResult r = call(svc, QStringLiteral("Account_List_User1"), moduleParam(0));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        QStringList out;
        for (const QString &row : rowsOf(r.rs, {"VC_CODE", "VC_ZTLX", "d_jzrq", "c_jzqx"}))
            if (!row.section(u'|', 1, 1).startsWith(u'3'))
                out << row.section(u'|', 0, 0) + u'|' + row.section(u'|', 2, 2).left(10) + u'|' + row.section(u'|', 3, 3);
        return out;
    }
};

TEST_P(ClosingTest, NeedsTheClosingRightAndEveryTransferOfThePeriodVerified)
{
    const qint64 d = day();
    const QString before = fingerprint();
    // Given zhangsan, who may use sets 1 and 2 but has no closing right, and admin, who
    // has it for sets 1-4 but may not use set 5,
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    CallResult r = call(*zhangsan, QStringLiteral("Account_Close"), closeParam(1, d));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.text, QStringLiteral("用户“张三”没有账套 1_稳健增长证券投资基金 的结账权限"));
    EXPECT_EQ(call(*zhangsan, QStringLiteral("Account_Reopen"), reopenParam(1)).status, -1);
    r = call(QStringLiteral("Account_Close"), closeParam(5, d));
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("无权使用"))) << r.text.toStdString();
    EXPECT_EQ(closingOf(*zhangsan), QStringList({"1||0", "2||0"}));
    EXPECT_EQ(fingerprint(), before);

    // when a transfer of the day into set 2 awaits its check, closing either set through
    // that day is refused naming it, while closing the day before is not;
    const qint64 id = transfer(1, QStringLiteral("ZH101"), 2, d);
    const QString booked = fingerprint();
    for (int set : {1, 2}) {
        r = call(QStringLiteral("Account_Close"), closeParam(set, d));
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.text.contains(QStringLiteral("有未复核的调出，不能结账：调出 %1（组合“ZH101”，2026-12-21）").arg(id)))
            << r.text.toStdString();
    }
    EXPECT_EQ(fingerprint(), booked);
    r = call(QStringLiteral("Account_Close"), closeParam(2, d - 1));
    EXPECT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(r.text, QStringLiteral("账套 2_优选蓝筹混合型证券投资基金 已结账至 2026-12-20"));

    // once it is verified the day closes, and every list of account sets says so.
    verify(id);
    r = call(QStringLiteral("Account_Close"), closeParam(1, d));
    EXPECT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(r.text, QStringLiteral("账套 1_稳健增长证券投资基金 已结账至 2026-12-21"));
    EXPECT_EQ(closingOf(*m_svc), QStringList({"1|2026-12-21|1", "2|2026-12-20|1", "3||1", "4||1"}));
    EXPECT_EQ(closingOf(*zhangsan), QStringList({"1|2026-12-21|0", "2|2026-12-20|0"}));

    // Closing goes forward only, reopening back only; each change is an event of the set.
    EXPECT_TRUE(call(QStringLiteral("Account_Close"), closeParam(1, d)).text.contains(QStringLiteral("已结账至 2026-12-21")));
    EXPECT_TRUE(call(QStringLiteral("Account_Close"), closeParam(1, d - 3)).text.contains(QStringLiteral("请反结账")));
    EXPECT_EQ(call(QStringLiteral("Account_Reopen"), reopenParam(1, d)).status, -1);
    EXPECT_EQ(call(QStringLiteral("Account_Reopen"), reopenParam(3)).text, QStringLiteral("账套 3_纯债债券型证券投资基金 未结账，无需反结账"));
    r = call(QStringLiteral("Account_Reopen"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" Reason=\"补记调整\" />").arg(d - 7));
    EXPECT_EQ(r.text, QStringLiteral("账套 1_稳健增长证券投资基金 已反结账：结账日期由 2026-12-21 改为 2026-12-14"));
    r = call(QStringLiteral("Account_Reopen"), reopenParam(1));
    EXPECT_EQ(r.text, QStringLiteral("账套 1_稳健增长证券投资基金 已反结账：不再有已结账的期间（原结账至 2026-12-14）"));
    r = call(QStringLiteral("CombiZC_Events"), QStringLiteral("<Param FundID=\"1\" />"));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(rowsOf(r.rs, {"VC_USER", "vc_action", "vc_from", "vc_to", "vc_reason", "l_fund"}),
              QStringList({"admin|结账|未结账|2026-12-21||1", "admin|反结账|2026-12-21|2026-12-14|补记调整|1",
                           "admin|反结账|2026-12-14|未结账||1"}));
    EXPECT_EQ(closingOf(*m_svc).first(), QStringLiteral("1||1"));
}

TEST_P(ClosingTest, EveryChangeDatedInAClosedPeriodIsRefusedAndNothingIsWritten)
{
    // Given a verified transfer of set 1 on the business day, another awaiting its check
    // from set 3 to set 4, ZH102's holdings of the day generated, and set 1 closed through
    // that day,
    const qint64 d = day();
    const qint64 verified = transfer(1, QStringLiteral("ZH101"), 2, d);
    verify(verified);
    const qint64 reversedLater = transfer(2, QStringLiteral("ZH201"), 1, d - 1);
    verify(reversedLater);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("Account_Close"), closeParam(1, d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(3, QStringLiteral("ZH301"), d)).status, 0);
    // (an entry that reads unverified in the closed period, as books changed behind the
    // program's back could have one)
    execSql(QStringLiteral("UPDATE transfers SET c_state = '0', l_verifier = NULL, d_verify = NULL WHERE l_id = ?"), {reversedLater});
    const QString before = fingerprint();
    auto zhangsan = openService(QStringLiteral("zhangsan"));

    // when anything would change a day of set 1 up to it (the giving or the receiving side),
    const QString closed = QStringLiteral("账套 1_稳健增长证券投资基金 已结账至 2026-12-21，不能");
    struct Case {
        const char *what;
        fundhost::FundServices *svc;
        QString method, param, refusal;
    } cases[] = {
        {"transfer out", m_svc.get(), QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH102"), 3, 1, d),
         closed + QStringLiteral("调出 2026-12-21 的持仓")},
        {"transfer in", m_svc.get(), QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH301"), 1, 2, d),
         closed + QStringLiteral("调出 2026-12-21 的持仓")},
        {"cancel a check", zhangsan.get(), QStringLiteral("CombiZC_UnVerify"), entryParam(verified),
         closed + QStringLiteral("取消调出 %1（2026-12-21）的复核").arg(verified)},
        {"reverse", m_svc.get(), QStringLiteral("CombiZC_Undo"), entryParam(verified),
         closed + QStringLiteral("撤销调出 %1（2026-12-21）；已结账期间的调出可用红字冲销更正").arg(verified)},
        {"check", zhangsan.get(), QStringLiteral("CombiZC_Verify"), entryParam(reversedLater),
         closed + QStringLiteral("复核调出 %1（2026-12-20）").arg(reversedLater)},
        {"reverse unverified", m_svc.get(), QStringLiteral("CombiZC_Undo"), entryParam(reversedLater),
         closed + QStringLiteral("撤销调出 %1（2026-12-20）；已结账期间的调出可用红字冲销更正").arg(reversedLater)},
        {"generate a day never generated", m_svc.get(), QStringLiteral("CombiCC_record"),
         recordParam(1, QStringLiteral("ZH109"), d - 2), closed + QStringLiteral("生成组合“ZH109”2026-12-19 的持仓（该日的持仓尚未生成）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult r = call(*c.svc, c.method, c.param);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.text, c.refusal);
    }
    // a day generated before lists as it was, without being generated anew,
    CallResult r = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("账套 1_稳健增长证券投资基金 已结账至 2026-12-21：组合“ZH102”2026-12-21 的 ")))
        << r.text.toStdString();
    // and the import refuses positions of the closed days,
    const QString positions = QDir(m_dir.path()).filePath(QStringLiteral("positions.csv"));
    {
        QFile f(positions);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString code = scalar(QStringLiteral("SELECT s.vc_code FROM positions p JOIN securities s ON s.l_id = p.l_security"
                                                   " WHERE p.l_combi = ? ORDER BY s.vc_code"), {combiId(1, QStringLiteral("ZH109"))}).toString();
        f.write(QStringLiteral("账套编号,组合编码,证券代码,业务日期,持仓数量,成本\n1,ZH109,%1,2026-12-18,1,1\n").arg(code).toUtf8());
    }
    const fundhost::ImportReport imported = fundhost::BooksImport(m_svc->database(), QStringLiteral("admin")).run({positions}, false);
    EXPECT_FALSE(imported.written);
    ASSERT_FALSE(imported.problems.isEmpty());
    for (const fundhost::ImportProblem &problem : imported.problems)
        EXPECT_TRUE(problem.reason.contains(QStringLiteral("已结账至 2026-12-21，不能导入 2026-12-18 的持仓")))
            << problem.reason.toStdString();

    // then nothing was written;
    EXPECT_EQ(fingerprint(), before);
    // the next day is open.
    r = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d + 1));
    EXPECT_EQ(r.status, 0) << r.text.toStdString();
    r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH102"), 3, 1, d + 1));
    EXPECT_EQ(r.status, 0) << r.text.toStdString();
}

TEST_P(ClosingTest, ACloseRacingATransferNeverLetsTheTransferIntoTheClosedPeriod)
{
    // Given portfolios of set 1 with their holdings generated on several days,
    struct Round {
        const char *combi;
        int daysBack;
    } rounds[] = {{"ZH101", 0}, {"ZH102", 0}, {"ZH109", 1}, {"ZH101", 2}, {"ZH102", 3}, {"ZH109", 4}};
    int closes = 0, transfers = 0;
    for (const Round &round : rounds) {
        const qint64 d = day() - round.daysBack;
        const QString combi = QLatin1String(round.combi);
        SCOPED_TRACE(combi.toStdString() + " " + std::to_string(d));
        ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, combi, d)).status, 0);

        // when one connection closes set 1 through the day while another transfers it,
        std::latch start(2);
        CallResult closing, transferring;
        std::thread closer([&] {
            auto svc = openService();
            start.arrive_and_wait();
            closing = call(*svc, QStringLiteral("Account_Close"), closeParam(1, d));
        });
        std::thread mover([&] {
            auto svc = openService();
            start.arrive_and_wait();
            transferring = call(*svc, QStringLiteral("CombiCC_ZC"), transferParam(1, combi, 2, 2, d));
        });
        closer.join();
        mover.join();

        // then exactly one of them goes through and the other says why not;
        ASSERT_NE(closing.status == 0, transferring.status == 0)
            << closing.text.toStdString() << " / " << transferring.text.toStdString();
        const qint64 inPeriod = scalar(QStringLiteral("SELECT COUNT(*) FROM transfers WHERE l_fund_from = 1 AND l_date <= ?"
                                                      " AND c_state = '0'"), {d}).toLongLong();
        if (closing.status == 0) {
            ++closes;
            EXPECT_TRUE(transferring.text.contains(QStringLiteral("已结账至"))) << transferring.text.toStdString();
            // a period reported closed holds no transfer awaiting its check.
            EXPECT_EQ(inPeriod, 0);
            ASSERT_EQ(call(QStringLiteral("Account_Reopen"), reopenParam(1)).status, 0);
        } else {
            ++transfers;
            EXPECT_TRUE(closing.text.contains(QStringLiteral("有未复核的调出"))) << closing.text.toStdString();
            EXPECT_EQ(inPeriod, 1);
            verify(scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong());
        }
    }
    RecordProperty("closes", closes);
    RecordProperty("transfers", transfers);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, ClosingTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
