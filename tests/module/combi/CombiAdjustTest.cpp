// The adjustment window: creation, the holdings list and its listing call, and the
// parameter texts of the portfolio calls.

#include "tests/module/combi/CombiTestSupport.h"

#include "platform/ui/Application.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/combi/CombiParams.h"
#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"

#include <QFontMetrics>
#include <QLabel>

using namespace combitest;
using duredoz::TCombiAdjustForm;

namespace {

// Checks the adjustment window against a scripted service: each test prepares dictionaries or an
// answer, creates the window, and then reads its widgets, its data set or the recorded calls.
// Dictionaries have to be in place before the window is created, since its combo box and code
// columns are filled then. Listing tests choose a portfolio, script an answer for the method named
// here and call LoadHoldings, which sends one call and replaces the list only on success. The last
// part checks the parameter texts, both directly and as the window sends them.
const QString kList = QStringLiteral("CombiCC_List");

// Holdings in an order that is not the securities' order.
QString holdingsAnswer()
{
    // A suffix after the colon gives the field's type; names without one are filled with text
    // here. The order must match the cells built in row below, 17 of each. EN_QUANTITY is in
    // capitals on purpose of the lookup: the column is later found by a lower-case name.
    const QStringList fields = {
        "l_id:int", "l_ztbh:int", "vc_fund_code", "vc_zhbm", "d_ywrq:date", "vc_zqdm", "vc_zqjc",
        "l_sclb:int", "l_tzlx:int", "en_ybcb:numeric", "EN_QUANTITY:numeric", "vc_sx",
        "en_yblx:numeric", "en_ybzyj:numeric", "en_ybgzzz:numeric", "vc_jsbz", "c_finish"};
    const double day = 39532;
    // Only the arguments differ between rows; all other cells are fixed, so the expected grid
    // texts repeat them in every row.
    auto row = [&](int id, const QString &code, const QString &name, int market, double cost, double qty,
                   const QString &finish) {
        return QList<Cell>{num(id), num(5), text("F005"), text("A01"), plat::Variant::dateTime(day), text(code),
                           text(name), num(market), num(1), num(cost), num(qty), text("股票"), num(0.5),
                           num(-12.25), num(1234567.891), text("CNY"), text(finish)};
    };
    // The codes arrive as 600036, 000001, 600000 and must be listed as 000001, 600000, 600036. The
    // last row's zero cost and quantity show whether zeros are displayed as 0.00 or left blank.
    return rowset(fields, {row(11, "600036", "招商银行", 1, 1500000.5, 10000, "0"),
                           row(12, "000001", "平安银行", 2, 98765.4321, 2500.5, "1"),
                           row(13, "600000", "浦发银行", 1, 0, 0, "0")});
}

// One grid row as text: the visible columns' display texts.
QString gridRow(TCombiAdjustForm *w, int recNo)
{
    // Hidden columns are left out, so the text starts with the account set and not with l_id.
    // Tests that pick single cells by position depend on this.
    QStringList cells;
    for (plat::ColumnEh *c : w->CombiBlFrame->DBGridEh1()->visibleColumns())
        cells.append(c->displayTextAt(recNo));
    return cells.join(u'|');
}

// Gives each entry as "value=caption", pairing the two lists by index, so a caption that belongs
// to another value is noticed.
QStringList comboEntries(const TqxComboBoxValue *c)
{
    QStringList out;
    for (int i = 0; i < c->Items().count(); ++i)
        out.append(c->Values().at(i) + u'=' + c->Items().at(i));
    return out;
}

} // namespace

class CombiAdjustTest : public CombiFixture {};

// --- layout and creation -----------------------------------------------------------------

TEST_F(CombiAdjustTest, WindowHasItsToolBarPanelAndFrameSettings)
{
    TCombiAdjustForm *w = newAdjustForm();
    EXPECT_EQ(w->caption(), u"投资组合调整");
    EXPECT_EQ(w->btnacAdd->caption(), u"选择投资组合");
    // The button runs the frame's add action but has a caption of its own, and stays on the bar
    // although the action itself is set invisible.
    EXPECT_EQ(w->btnacAdd->action(), w->CombiBlFrame->acAdd());
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // button here, as the window has not been shown.
    EXPECT_FALSE(w->btnacAdd->isHidden());
    EXPECT_FALSE(w->CombiBlFrame->acAdd()->visible());
    EXPECT_FALSE(w->CombiBlFrame->acDel()->visible());
    EXPECT_FALSE(w->CombiBlFrame->NacFind()->visible());
    EXPECT_EQ(w->btnacFind->caption(), u"持仓调出");
    EXPECT_EQ(w->btnacFind->imageIndex(), 10);
    EXPECT_TRUE(w->ToolButton9->isHidden());
    EXPECT_EQ(w->lbl2->text(), u"帐套选择：");
    EXPECT_EQ(w->lbl1->text(), u"业务日期：");
    EXPECT_EQ(w->cbbZT->pos(), QPoint(75, 7));
    EXPECT_EQ(w->dtpywrq->pos(), QPoint(331, 7));
    EXPECT_EQ(w->CombiBlFrame->LookField(), u"l_id");
    EXPECT_EQ(w->CombiBlFrame->DBGridEh1()->frozenCols(), 4);
    EXPECT_EQ(w->CombiBlFrame->dsData()->dataSet(), w->adodsCombi);
    // None of the frame's optional features (export, printing, totals, …): their items are
    // never made.
    EXPECT_EQ(w->CombiBlFrame->Nac_Sep3(), nullptr);
    EXPECT_EQ(w->CombiBlFrame->DBGridEh1()->footerRowCount(), 0);

    // The frame's popup items, then a separator and an empty item.
    plat::MenuItem *items = w->CombiBlFrame->PopupMenu1()->items();
    // Stops the test before the last two items are read by position, which would otherwise reach
    // before the start of a short menu.
    ASSERT_GE(items->count(), 2);
    EXPECT_EQ(items->item(items->count() - 2), w->N1);
    EXPECT_TRUE(w->N1->isSeparator());
    EXPECT_EQ(items->item(items->count() - 1), w->N2);
    EXPECT_TRUE(w->N2->caption().isEmpty());

    // Unshown until the host shows it.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(CombiAdjustTest, GridColumnsHaveTheirTitlesWidthsAndOrder)
{
    TCombiAdjustForm *w = newAdjustForm();
    plat::DBGridColumnsEh *cols = w->CombiBlFrame->DBGridEh1()->columns();
    struct Expected {
        const char *field;
        const char *title;
        int width;
    };
    // A width of -1 means the width is not checked. The array's order is the column order the grid
    // must have.
    const Expected expected[] = {
        {"l_id", "编号", -1}, {"l_ztbh", "账套编号", 77}, {"vc_fund_code", "基金代码", 65},
        {"vc_zhbm", "组合编码", 84}, {"d_ywrq", "业务日期", -1}, {"vc_zqdm", "证券代码", 68},
        {"vc_zqjc", "证券名称", 65}, {"l_sclb", "市场类别", -1}, {"l_tzlx", "投资类型", -1},
        {"en_ybcb", "成本", 73}, {"EN_QUANTITY", "持仓数量", 79}, {"vc_sx", "属性", 62},
        {"en_yblx", "应收利息", 82}, {"en_ybzyj", "利息调整", 84}, {"en_ybgzzz", "公允价值变动", 80},
        {"vc_jsbz", "结算币种", 67}, {"c_finish", "处理标志", -1}};
    // Must be fatal: the loop below reads columns 0 to 16 without checking again.
    ASSERT_EQ(cols->count(), 17);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ(cols->at(i)->fieldName(), QString::fromUtf8(expected[i].field));
        EXPECT_EQ(cols->at(i)->title()->caption(), QString::fromUtf8(expected[i].title));
        if (expected[i].width > 0) {
            EXPECT_EQ(cols->at(i)->width(), expected[i].width);
        }
        // The first column, l_id, is left out of the alignment check; it is hidden, as the check
        // after the loop shows.
        if (i > 0) {
            EXPECT_EQ(cols->at(i)->title()->alignment(), Qt::AlignCenter);
        }
    }
    EXPECT_FALSE(cols->at(0)->visible());
    // Columns 10 and 15, EN_QUANTITY and vc_jsbz, carry a font of their own.
    EXPECT_TRUE(cols->at(10)->hasFont());
    EXPECT_TRUE(cols->at(15)->hasFont());
    // The lookup ignores case in both directions: a lower-case name finds the capital field, a
    // capital name the lower-case one. An unknown name gives null.
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("en_quantity")), cols->at(10));
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("L_SCLB")), cols->at(7));
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("no_such_field")), nullptr);
}

// One dictionary content and the combo entries it must lead to. The name becomes part of the
// test's name, so it has to be unique and may hold only letters, digits and underscores.
struct DictionaryCase {
    const char *name;
    QStringList codes, captions;
    QStringList expected;
};

class CombiAdjustDictionaryTest : public CombiFixture, public ::testing::WithParamInterface<DictionaryCase> {};

TEST_P(CombiAdjustDictionaryTest, AllEntryComesFirstAndIsSelected)
{
    const DictionaryCase &c = GetParam();
    // Replaces the fixture's account sets. It has to happen before newAdjustForm, since the
    // entries are read right after creation with no further loading step.
    service.dictionaries[QStringLiteral("基金账套")] = {c.codes, c.captions};
    TCombiAdjustForm *w = newAdjustForm();
    EXPECT_EQ(comboEntries(w->cbbZT), c.expected);
    EXPECT_EQ(w->cbbZT->ItemIndex(), 0);
    EXPECT_EQ(w->cbbZT->currentText(), u"<全部>");
    EXPECT_EQ(w->cbbZT->Value().toString(), u"0");
}

// Code 7 with caption 七号基金 becomes value 7 with caption 7_七号基金: the box puts the code in front.
// The empty dictionary still leaves the entry for all sets, with value 0.
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, CombiAdjustDictionaryTest,
    ::testing::Values(DictionaryCase{"OneEntry", {"7"}, {"七号基金"}, {"0=<全部>", "7=7_七号基金"}},
                      DictionaryCase{"Empty", {}, {}, {"0=<全部>"}},
                      DictionaryCase{"TwoEntries", {"1", "2"}, {"甲", "乙"}, {"0=<全部>", "1=1_甲", "2=2_乙"}}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CombiAdjustTest, MissingDictionariesLeaveTheCodeColumnsWithoutCaptions)
{
    // Removes every dictionary of the fixture, so creation has to cope with all of them missing at
    // once.
    service.dictionaries.clear();
    TCombiAdjustForm *w = newAdjustForm();
    EXPECT_EQ(comboEntries(w->cbbZT), QStringList{"0=<全部>"});
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("l_sclb"))->pickList()->count(), 0);
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("l_tzlx"))->pickList()->count(), 0);
    // The processing flag's captions are the window's own.
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("c_finish"))->pickList()->items(), (QStringList{"未调整", "已调整"}));
}

TEST_F(CombiAdjustTest, CreationSetsCodeColumnsAndTheWorkingDate)
{
    TCombiAdjustForm *w = newAdjustForm();
    plat::ColumnEh *market = w->FindGridColumn(QStringLiteral("l_sclb"));
    // Keys and captions are paired by position: a stored 1 is shown as 上海, a 2 as 深圳.
    EXPECT_EQ(market->keyList()->items(), (QStringList{"1", "2"}));
    EXPECT_EQ(market->pickList()->items(), (QStringList{"上海", "深圳"}));
    // The mask removes the vertical flags, so only the horizontal part is compared.
    EXPECT_EQ(market->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    plat::ColumnEh *type = w->FindGridColumn(QStringLiteral("l_tzlx"));
    EXPECT_EQ(type->pickList()->items(), (QStringList{"交易性", "可供出售"}));
    EXPECT_EQ(type->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    plat::ColumnEh *finish = w->FindGridColumn(QStringLiteral("c_finish"));
    EXPECT_EQ(finish->keyList()->items(), (QStringList{"0", "1"}));
    // The database date at 00:00 (no ini file beside the test).
    EXPECT_EQ(w->dtpywrq->dateTime(), 39532.0);
    // Creating the window must not list anything; the first business call comes with LoadHoldings.
    EXPECT_TRUE(service.calls.isEmpty());
}

// --- LoadHoldings --------------------------------------------------------------------------

TEST_F(CombiAdjustTest, WithoutPortfolioNothingIsCalled)
{
    TCombiAdjustForm *w = newAdjustForm();
    // No portfolio was set, so the method returns without a call and the data set stays closed.
    w->LoadHoldings();
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_FALSE(w->adodsCombi->active());
}

TEST_F(CombiAdjustTest, ListingSendsPortfolioAndDateText)
{
    TCombiAdjustForm *w = newAdjustForm();
    // Sets the picker to 39532.75, three quarters into the day. The parameter must carry the date
    // alone.
    w->dtpywrq->setDateTime(march25At18());
    w->SetCurrentPortfolio(portfolio(QStringLiteral("5"), QStringLiteral("A01")));
    service.answer(kList, {0, holdingsAnswer(), {}});
    w->LoadHoldings();
    // Fatal, because the next lines read calls[0]. It also shows that one load makes exactly one
    // call.
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].method, kList);
    EXPECT_EQ(service.calls[0].param, u"<Param FundID=\"5\" CombiID=\"A01\" YWRQ=\"2008-03-25\" />");
    // The date text is qxDateToStr's, whatever the time of day in the picker.
    EXPECT_EQ(service.calls[0].param,
              duredoz::CombiListParam(5, QStringLiteral("A01"), qxDateToStr(w->dtpywrq->dateTime())));
}

TEST_F(CombiAdjustTest, RealAnswerIsListedFormattedSortedAndCaptioned)
{
    TCombiAdjustForm *w = newAdjustForm();
    w->SetCurrentPortfolio(portfolio(QStringLiteral("5"), QStringLiteral("A01")));
    service.answer(kList, {0, holdingsAnswer(), {}});
    w->LoadHoldings();

    ASSERT_TRUE(w->adodsCombi->active());
    ASSERT_EQ(w->adodsCombi->recordCount(), 3);
    // The order comes from the data set's sort on the security code, not from the service.
    EXPECT_EQ(w->adodsCombi->sort(), u"vc_zqdm");
    EXPECT_EQ(w->adodsCombi->recNo(), 1); // the new list starts at its top
    for (const char *name : {"EN_QUANTITY", "en_ybzyj", "en_ybgzzz", "en_ybcb", "en_yblx"})
        EXPECT_EQ(w->adodsCombi->findField(QString::fromUtf8(name))->displayFormat(), u",##0.00") << name;
    // Visible columns: account set .. processing flag, in security-code order.
    EXPECT_EQ(gridRow(w, 1), u"5|F005|A01|2008-03-25|000001|平安银行|深圳|交易性|98,765.43|2,500.50|股票|0.50|-12.25|"
                             u"1,234,567.89|CNY|已调整");
    // This record came last in the answer and moves to second place. Its zeros are shown as 0.00,
    // market 1 as 上海 and flag 0 as 未调整.
    EXPECT_EQ(gridRow(w, 2), u"5|F005|A01|2008-03-25|600000|浦发银行|上海|交易性|0.00|0.00|股票|0.50|-12.25|"
                             u"1,234,567.89|CNY|未调整");
    // Positions count from 0 over the visible columns: 4 and 5 are security code and name, 8 and 9
    // cost and quantity. The cost 1500000.5 is therefore expected as 1,500,000.50.
    EXPECT_EQ(gridRow(w, 3).section(u'|', 4, 5), u"600036|招商银行");
    EXPECT_EQ(gridRow(w, 3).section(u'|', 8, 9), u"1,500,000.50|10,000.00");
    // Amounts wider than the designed width widen their column; the others keep it.
    plat::ColumnEh *fairValue = w->FindGridColumn(QStringLiteral("en_ybgzzz"));
    // Compared with the measured text instead of a fixed number, since the width needed depends on
    // the font in use. The designed width is 80.
    EXPECT_GT(fairValue->width(), QFontMetrics(fairValue->font()).horizontalAdvance(QStringLiteral("1,234,567.89")));
    // This column's longest amount is 0.50, which fits, so the designed 82 must remain.
    EXPECT_EQ(w->FindGridColumn(QStringLiteral("en_yblx"))->width(), 82);
    // Code captions are never cut.
    plat::ColumnEh *type = w->FindGridColumn(QStringLiteral("l_tzlx"));
    EXPECT_GT(type->width(), QFontMetrics(type->font()).horizontalAdvance(QStringLiteral("可供出售")));
}

// What the service answers to the second listing, and the messages the user must then see. An
// empty list means the failure passes without a message.
struct FailureCase {
    const char *name;
    int status;
    QString result;
    QString errorText;
    QStringList expectedMessages;
};

class CombiLoadFailureTest : public CombiFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CombiLoadFailureTest, FailedListingKeepsTheList)
{
    const FailureCase &c = GetParam();
    TCombiAdjustForm *w = newAdjustForm();
    w->SetCurrentPortfolio(portfolio(QStringLiteral("5"), QStringLiteral("A01")));
    service.answer(kList, {0, holdingsAnswer(), {}});
    w->LoadHoldings();
    // Keeps the recordset of the successful first load, so that the test can tell an untouched
    // list from one reloaded with equal rows.
    const plat::RecordsetPtr before = w->adodsCombi->recordset();

    service.answer(kList, {c.status, c.result, c.errorText});
    testsupport::ModalAnswerer answers;
    // One OK is queued for each expected message, and before the load, because a message box holds
    // up LoadHoldings until it is answered.
    for (int i = 0; i < c.expectedMessages.size(); ++i)
        answers.answerMessage(plat::idOk);
    w->LoadHoldings();
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers), c.expectedMessages);
    // Compares pointers: the data set must still hold the very same recordset after the failure.
    EXPECT_EQ(w->adodsCombi->recordset(), before);
    EXPECT_EQ(w->adodsCombi->recordCount(), 3);
}

// A message appears only when the service gives an error text. A negative status without text, and
// status 0 with an answer that is no rowset, both leave the list as it was in silence.
INSTANTIATE_TEST_SUITE_P(
    Failures, CombiLoadFailureTest,
    ::testing::Values(FailureCase{"WithErrorText", -1, {}, "组合不存在", {"获取资金划出列表|组合不存在"}},
                      FailureCase{"WithoutErrorText", -2, {}, {}, {}},
                      FailureCase{"NoRecordset", 0, "<not a rowset/>", {}, {}}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// --- parameter texts -------------------------------------------------------------------------

TEST(CombiParamsTest, TextValuesAreEscaped)
{
    // Contains all five characters that XML replaces by entities, so one value covers each
    // replacement.
    const QString code = QStringLiteral("A\"<&'>");
    EXPECT_EQ(duredoz::CombiListParam(1, code, QStringLiteral("2008-03-25")),
              u"<Param FundID=\"1\" CombiID=\"A&quot;&lt;&amp;&apos;&gt;\" YWRQ=\"2008-03-25\" />");
    // This text carries the day as a plain number under ywrq, while the listing text above carries
    // a written date under YWRQ.
    EXPECT_EQ(duredoz::CombiRecordParam(1, code, 39532),
              u"<Param FundID=\"1\" CombiID=\"A&quot;&lt;&amp;&apos;&gt;\" ywrq=\"39532\" />");
    // The third argument, 2, goes to FundID_ZR and the fourth, 1, to a_l_jgtype. The comparison is
    // exact, including the two spaces after FundID_ZC.
    EXPECT_EQ(duredoz::CombiTransferParam(1, code, 2, 1, 39532),
              u"<Param FundID_ZC=\"1\"  CombiID=\"A&quot;&lt;&amp;&apos;&gt;\" FundID_ZR=\"2\" a_l_jgtype=\"1\" ywrq=\"39532\" />");
    // A placeholder-like code stays as it is.
    EXPECT_EQ(duredoz::CombiRecordParam(1, QStringLiteral("%3%1"), 7), u"<Param FundID=\"1\" CombiID=\"%3%1\" ywrq=\"7\" />");
}

TEST_F(CombiAdjustTest, ListingEscapesThePortfolioCode)
{
    TCombiAdjustForm *w = newAdjustForm();
    w->SetCurrentPortfolio(portfolio(QStringLiteral("5"), QStringLiteral("A\"<&")));
    service.answer(kList, {0, holdingsAnswer(), {}});
    w->LoadHoldings();
    ASSERT_EQ(service.calls.size(), 1);
    // The same escaping seen from the window: the code goes into LoadHoldings raw and is escaped
    // once on the way out. The date is the picker's initial one, as the test does not set it.
    EXPECT_EQ(service.calls[0].param, u"<Param FundID=\"5\" CombiID=\"A&quot;&lt;&amp;\" YWRQ=\"2008-03-25\" />");
}

TEST_F(CombiAdjustTest, AccountSetCodeThatIsNoNumberSendsNothing)
{
    TCombiAdjustForm *w = newAdjustForm();
    // X1 cannot be turned into a number. The load is dropped instead of being sent with 0, which
    // the account set box uses for all sets.
    w->SetCurrentPortfolio(portfolio(QStringLiteral("X1"), QStringLiteral("A01")));
    w->LoadHoldings();
    EXPECT_TRUE(service.calls.isEmpty());
}
