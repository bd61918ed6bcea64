/*
 * Drives the service through calls it must turn down and checks that each one fails with the right
 * message and leaves no trace. Before each table case the fixture seeds the books through the
 * service's own generate and transfer calls, so the refusals meet real state. A table row supplies
 * the method, the parameter text and a fragment of the expected message, and one parameterized
 * body runs them all. A separate test on the plain fixture then sends texts naming one user
 * through a service opened for another.
 */
#include "FundhostFixture.h"

// Every refusal answers status -1 with a message that says what is wrong, and leaves the
// database exactly as it was.

namespace {

struct Refusal {
    // Becomes the last part of the test's name, so it must be unique in the table and keep to
    // ASCII letters, digits and underscores, or GoogleTest rejects the suite.
    const char *name;
    QString method;
    QString param;
    QString message; // a part of the operator's message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal; without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

} // namespace

class RefusalTest : public FundhostTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // The base set-up runs first because the seeding already goes through call(). A failed ASSERT
    // here keeps the test body from running on half-seeded books.
    void SetUp() override
    {
        FundhostTest::SetUp();
        // Generated and transferred: ZH101 on the day. Generated, not transferred: ZH102,
        // ZH302, ZH401. ZH501 belongs to account set 5, which admin may not use.
        const qint64 d = day();
        // The first element spells out std::pair because the list's element type is deduced from
        // it; the braced ones after it convert to that type.
        for (auto [fund, combi] : {std::pair{1, "ZH101"}, {1, "ZH102"}, {3, "ZH302"}, {4, "ZH401"}})
            ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(fund, QLatin1String(combi), d)).status, 0);
        // The transfer both repeated_transfer rows run into. The second of them asks for set 3 and
        // mode 2 instead of set 2 and mode 1, so a new receiver or price mode must not get round
        // the refusal.
        ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 1, d)).status, 0);
    }
};

TEST_P(RefusalTest, IsRefusedAndChangesNothing)
{
    const Refusal &c = GetParam();
    // Taken after the seeding, so the comparison at the end covers the refused call alone.
    const QString before = fingerprint();
    const CallResult r = call(c.method, c.param);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.contains(c.message)) << r.text.toStdString();
    EXPECT_TRUE(r.xml.isEmpty());
    EXPECT_EQ(fingerprint(), before);
}

namespace {

// These constants are initialized in order of definition within this file, so they must stay above
// the table that is built from them.
const qint64 D = qint64(plat::toDayNumber(QDate(2026, 12, 21)));
const QString ZC = QStringLiteral("CombiCC_ZC");
const QString REC = QStringLiteral("CombiCC_record");
const QString LIST = QStringLiteral("CombiCC_List");
const QString ACC = QStringLiteral("Account_List_User1");
const QString HR = QStringLiteral("Get_HrZtList1");

// Values go in unescaped. zc(1, "ZH102", 2, 3) gives FundID_ZC 1, CombiID ZH102, FundID_ZR 2 and
// a_l_jgtype 3. The mode_not_a_number row replaces the exact text a_l_jgtype="1" in this result,
// so a change of spelling here would leave that row with a valid mode.
QString zc(int from, const QString &combi, int to, int mode, qint64 d = D)
{
    return QStringLiteral("<Param FundID_ZC=\"%1\"  CombiID=\"%2\" FundID_ZR=\"%3\" a_l_jgtype=\"%4\" ywrq=\"%5\" />")
        .arg(from).arg(combi).arg(to).arg(mode).arg(d);
}

// Fund and day are strings so that rows can pass "一", "46377.5" or "1 OR 1=1". Nothing is escaped:
// a row that wants a quote inside the value writes &quot; itself, while a bare quote would end the
// attribute.
QString rec(const QString &fund, const QString &combi, const QString &d = QString::number(D))
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />").arg(fund, combi, d);
}

// Rows about the receiving set or the price mode use ZH102, generated but not transferred, so
// neither a repeated transfer nor an empty holding can be what stops them. In
// case_variant_override, FundID and fundid are different names to XML, so the text is well formed
// and the refusal has to come from a comparison that ignores case; raw_quote_breakout repeats the
// same name, which is already malformed XML.
const Refusal kRefusals[] = {
    {"repeated_transfer", ZC, zc(1, "ZH101", 2, 1), QStringLiteral("已调出，不能重复调出")},
    {"repeated_transfer_elsewhere", ZC, zc(1, "ZH101", 3, 2), QStringLiteral("已调出，不能重复调出")},
    {"nothing_generated", ZC, zc(1, "ZH109", 2, 1), QStringLiteral("没有可调出的持仓")},
    {"same_account_set", ZC, zc(1, "ZH102", 1, 1), QStringLiteral("划入账套不能与划出账套相同")},
    {"price_mode_zero", ZC, zc(1, "ZH102", 2, 0), QStringLiteral("价格模式 0 无效")},
    {"price_mode_three", ZC, zc(1, "ZH102", 2, 3), QStringLiteral("价格模式 3 无效")},
    {"giving_set_not_usable", ZC, zc(5, "ZH501", 1, 1), QStringLiteral("无权使用划出账套 5")},
    {"receiving_set_not_usable", ZC, zc(1, "ZH102", 5, 1), QStringLiteral("无权使用划入账套 5")},
    {"receiving_set_missing", ZC, zc(1, "ZH102", 9, 1), QStringLiteral("划入账套 9 不存在")},
    {"portfolio_not_in_set", ZC, zc(2, "ZH102", 1, 1), QStringLiteral("没有投资组合“ZH102”")},
    {"unpriced_securities", ZC, zc(3, "ZH302", 1, 1),
     QStringLiteral("没有以下证券的收盘价，不能按市值调出：269001 26新发恒SCP001、269002 26新发远SCP002、269003 26新发东SCP003")},
    {"generate_set_not_usable", REC, rec("5", "ZH501"), QStringLiteral("无权使用账套 5")},
    {"generate_bad_day", REC, rec("1", "ZH102", "0"), QStringLiteral("日期 0 无效")},
    {"generate_fractional_day", REC, rec("1", "ZH102", "46377.5"), QStringLiteral("不是整数")},
    {"list_set_not_usable", LIST, QStringLiteral("<Param FundID=\"5\" CombiID=\"ZH501\" YWRQ=\"2026-12-21\" />"),
     QStringLiteral("无权使用账套 5")},
    {"list_bad_date", LIST, QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" YWRQ=\"21.12.2026\" />"),
     QStringLiteral("日期“21.12.2026”无法识别")},
    {"accounts_not_usable", ACC, QStringLiteral("<ModuleInfo FundID=\"5\"/>"), QStringLiteral("无权使用账套 5")},
    {"accounts_missing", ACC, QStringLiteral("<ModuleInfo FundID=\"77\"/>"), QStringLiteral("账套 77 不存在")},
    {"receivers_without_giving", HR, QStringLiteral("<ModuleInfo FundID=\"0\"/>"), QStringLiteral("请指定划出账套")},
    {"receivers_not_usable", HR, QStringLiteral("<ModuleInfo FundID=\"5\"/>"), QStringLiteral("无权使用划出账套 5")},
    {"unknown_method", QStringLiteral("CombiCC_Delete"), rec("1", "ZH101"), QStringLiteral("未知的业务方法")},

    // Malformed parameter texts.
    {"empty_text", REC, QString(), QStringLiteral("不是有效的XML")},
    {"not_xml", REC, QStringLiteral("FundID=1;CombiID=ZH102"), QStringLiteral("不是有效的XML")},
    {"unterminated", REC, QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH102\" ywrq=\"46377\" "), QStringLiteral("不是有效的XML")},
    {"two_roots", REC, rec("1", "ZH102") + rec("1", "ZH102"), QStringLiteral("参数文本")},
    {"missing_attribute", REC, QStringLiteral("<Param FundID=\"1\" ywrq=\"46377\" />"), QStringLiteral("缺少属性 CombiID")},
    {"empty_portfolio", REC, rec("1", ""), QStringLiteral("未给出组合编码")},
    {"fund_not_a_number", REC, rec("一", "ZH102"), QStringLiteral("属性 FundID 的值“一”不是整数")},
    {"negative_fund", REC, rec("-1", "ZH102"), QStringLiteral("账套编号 -1 无效")},
    {"mode_not_a_number", ZC, zc(1, "ZH102", 2, 1).replace(QStringLiteral("a_l_jgtype=\"1\""), QStringLiteral("a_l_jgtype=\"x\"")),
     QStringLiteral("a_l_jgtype 的值“x”不是整数")},

    // Values that try to leave their attribute or reach the SQL.
    {"raw_quote_breakout", REC, QStringLiteral("<Param FundID=\"5\" CombiID=\"ZH102\" FundID=\"1\" ywrq=\"46377\" />"),
     QStringLiteral("参数")},
    {"case_variant_override", REC, QStringLiteral("<Param FundID=\"5\" CombiID=\"ZH501\" fundid=\"1\" ywrq=\"46377\" />"),
     QStringLiteral("属性 FundID 重复出现")},
    {"escaped_quote_stays_inside", REC, rec("1", "ZH102&quot; FundID=&quot;5"), QStringLiteral("没有投资组合“ZH102\" FundID=\"5”")},
    {"sql_in_portfolio", ZC, zc(1, "ZH102' OR '1'='1", 2, 1), QStringLiteral("没有投资组合“ZH102' OR '1'='1”")},
    {"sql_statement_in_portfolio", REC, rec("1", "x'); DELETE FROM positions; --"), QStringLiteral("没有投资组合")},
    {"sql_in_number", REC, rec("1 OR 1=1", "ZH102"), QStringLiteral("不是整数")},
    {"sql_in_date", LIST, QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH102\" YWRQ=\"2026-12-21' OR '1'='1\" />"),
     QStringLiteral("无法识别")},
};

} // namespace

// The name replaces the default index, so a single case can be picked by a filter ending in, say,
// price_mode_zero.
INSTANTIATE_TEST_SUITE_P(Fundhost, RefusalTest,
                         ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &i) { return std::string(i.param.name); });

TEST_F(FundhostTest, TheUserComesFromTheLogInNeverFromTheParameterText)
{
    // Module information that names another user changes nothing: admin's account sets
    // are listed, and lisi's set 5 stays refused.
    const CallResult mine = call(QStringLiteral("Account_List_User1"),
                                 QStringLiteral("<ModuleInfo UserCode=\"lisi\" UserID=\"3\" FundID=\"0\"/>"));
    ASSERT_EQ(mine.status, 0);
    QStringList sets;
    // Each row arrives as its two columns joined by a bar: "2|1" would add "2", while a row whose
    // second column is 3 is left out.
    for (const QString &row : rowsOf(mine.rs, {"VC_CODE", "VC_ZTLX"}))
        if (!row.endsWith(QLatin1String("|3")))
            sets << row.section(QLatin1Char('|'), 0, 0);
    // The comparison includes the order of the rows, not just which sets are present.
    EXPECT_EQ(sets, QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(call(QStringLiteral("Account_List_User1"), QStringLiteral("<ModuleInfo UserCode=\"lisi\" FundID=\"5\"/>")).status, -1);

    // Logged in as lisi the same texts give lisi's rights.
    auto lisi = openService(QStringLiteral("lisi"));
    EXPECT_EQ(call(*lisi, QStringLiteral("Account_List_User1"), QStringLiteral("<ModuleInfo UserCode=\"admin\" FundID=\"5\"/>")).status, 0);
    // The seeding in RefusalTest makes this same request succeed for admin, so what differs here
    // is the user the service was opened for.
    const CallResult refused = call(*lisi, QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day()));
    EXPECT_EQ(refused.status, -1);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("李四")));
}
