// The totals row: the count and exact totals, after sorting, hiding, reloading and
// selecting.

#include "ListFrameFixture.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "platform/ui/DBGridEh.h"

#include <QTest>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// Amounts whose total a double cannot hold: 123,456,789,012,345.68 needs 17 digits.
plat::RecordsetPtr holdings(const QList<QList<Variant>> &extra = {}, bool withBase = true)
{
    QList<QList<Variant>> rows;
    if (withBase)
        rows = {{1, u"600001"_qs, dec("123456789012345.6700"), 10},
                {2, u"600002"_qs, dec("0.0050"), 20},
                {3, u"600003"_qs, dec("0.0050"), Variant::null()},
                {4, u"600004"_qs, Variant::null(), 5}};
    rows.append(extra);
    const plat::FieldInfo amount{u"en_cb"_qs, plat::FieldType::Decimal, 24, 4};
    return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), amount, intField(u"l_sl"_qs)}, rows);
}

// Given a shown frame over those holdings with totals of the amount and the quantity.
class TotalsTest : public ShownFrameTest {
protected:
    void SetUp() override
    {
        ShownFrameTest::SetUp();
        next = holdings();
        ds->setRecordset(next);
        ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        frame->DBGridEh1()->columns()->clear(); // the window's own columns, which reloads keep
        for (const char16_t *f : {u"l_id", u"vc_zqdm", u"en_cb", u"l_sl"})
            frame->DBGridEh1()->columns()->add()->setFieldName(QString::fromUtf16(f));
        frame->SetOnRefresh(duredoz::TRefreshEvent([this](plat::DataSet *&d) {
            d->setRecordset(next);
            d->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        }));
        frame->SetSortEnabled(true);
        frame->SetTotalFields(u"en_cb;l_sl"_qs);
        frame->SetTotalsEnabled(true);
    }

    plat::ColumnEh *column(const QString &field) const { return frame->FindColumn(field, false); }

    // The footer row's texts under the visible columns: "共 4 条|600001|...".
    QString footer(int row) const
    {
        QStringList texts;
        for (const plat::ColumnEh *c : frame->DBGridEh1()->visibleColumns())
            texts << c->fieldName() + u'=' + c->footerText(row);
        return texts.join(u'|');
    }

    // The footer row reads `expected` once the grid has painted (within two seconds).
    void expectFooter(int row, const QString &expected) const
    {
        (void)QTest::qWaitFor([&] { return footer(row) == expected; }, 2000);
        EXPECT_EQ(footer(row), expected);
    }

    plat::RecordsetPtr next;
};

} // namespace

TEST_F(TotalsTest, CountAndExactTotalsFollowSortHideAndReload)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    EXPECT_EQ(grid->footerRowCount(), 1);
    const QString all = u"l_id=共 4 条|vc_zqdm=|en_cb=123,456,789,012,345.68|l_sl=35"_qs;
    expectFooter(0, all);
    EXPECT_FALSE(grid->footerCellRect(column(u"en_cb"_qs)).isEmpty());

    // Sorting moves rows, not totals.
    frame->GridTitleBtnClick(grid, column(u"en_cb"_qs)->index(), column(u"en_cb"_qs));
    QTest::qWait(20);
    EXPECT_EQ(footer(0), all);

    // The count goes with the first shown column that has no total; a hidden total hides.
    column(u"l_id"_qs)->setVisible(false);
    column(u"l_sl"_qs)->setVisible(false);
    expectFooter(0, u"vc_zqdm=共 4 条|en_cb=123,456,789,012,345.68"_qs);
    column(u"l_sl"_qs)->setVisible(true);

    // A reload with other rows sums again.
    next = holdings({{5, u"600005"_qs, dec("-0.0100"), -40}});
    frame->RefreshCurrent();
    expectFooter(0, u"vc_zqdm=共 5 条|en_cb=123,456,789,012,345.67|l_sl=-5"_qs);

    // An empty list totals zero in the field's format, as the selected row does.
    next = holdings({}, false);
    frame->RefreshCurrent();
    expectFooter(0, u"vc_zqdm=共 0 条|en_cb=0.00|l_sl=0"_qs);

    frame->SetTotalsEnabled(false);
    EXPECT_EQ(grid->footerRowCount(), 0);
    EXPECT_EQ(column(u"vc_zqdm"_qs)->footerText(0), QString());
}

TEST_F(TotalsTest, SelectedRowsHaveTheirOwnRowUnderTheTotals)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    ds->setRecNo(2);
    frame->SetMultiSelect(true); // selects row 2, the current one
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 2; }, 2000));
    expectFooter(1, u"_Select=|l_id=选中 1 条|vc_zqdm=|en_cb=0.01|l_sl=20"_qs);
    EXPECT_EQ(footer(0), u"_Select=|l_id=共 4 条|vc_zqdm=|en_cb=123,456,789,012,345.68|l_sl=35"_qs);

    // Select all by the check-box column's title, then clear.
    plat::ColumnEh *select = column(u"_Select"_qs);
    frame->SelectTitleClick(grid, select); // clears
    expectFooter(1, u"_Select=|l_id=选中 0 条|vc_zqdm=|en_cb=0.00|l_sl=0"_qs);
    frame->SelectTitleClick(grid, select); // selects every row
    expectFooter(1, u"_Select=|l_id=选中 4 条|vc_zqdm=|en_cb=123,456,789,012,345.68|l_sl=35"_qs);

    // A reload drops the selected keys that are gone.
    next = holdings();
    next->setFilter(u"l_id <= 2"_qs);
    frame->RefreshCurrent();
    expectFooter(1, u"_Select=|l_id=选中 2 条|vc_zqdm=|en_cb=123,456,789,012,345.68|l_sl=30"_qs);

    frame->SetMultiSelect(false);
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 1; }, 2000));
}

TEST_F(TotalsTest, SelectedTotalsFollowEveryChangeAsARecountWould)
{
    // Given rows whose doubles cancel (+1e16 and -1e16: a running double sum loses the
    // small ones) and a key, 3, that two rows share.
    const QList<QList<Variant>> rows = {
        {1, u"600001"_qs, dec("123456789012345.6700"), 10, 1e16}, {2, u"600002"_qs, dec("0.0050"), 20, 1.0},
        {3, u"600003"_qs, dec("0.0050"), Variant::null(), 1.0},  {4, u"600004"_qs, Variant::null(), 5, 0.1},
        {5, u"600005"_qs, dec("-0.0100"), -40, 0.2},              {6, u"600006"_qs, dec("7.0000"), 3, 0.3},
        {7, u"600007"_qs, dec("1.2345"), 1, -1e16},               {8, u"600008"_qs, dec("2.0000"), 2, 2.5},
        {3, u"600003B"_qs, dec("100.0000"), 7, 4.0}};
    auto rowsWithout = [&rows](int id) {
        QList<QList<Variant>> kept;
        for (const QList<Variant> &r : rows)
            if (r[0] != Variant(id))
                kept.append(r);
        const plat::FieldInfo amount{u"en_cb"_qs, plat::FieldType::Decimal, 24, 4};
        return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), amount, intField(u"l_sl"_qs),
                              {u"en_sz"_qs, plat::FieldType::Double}},
                             kept);
    };
    frame->SetOnRefresh(duredoz::TRefreshEvent([this](plat::DataSet *&d) {
        d->setRecordset(next);
        d->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        d->fieldByName(u"en_sz"_qs)->setDisplayFormat(u",##0.00"_qs);
    }));
    frame->DBGridEh1()->columns()->add()->setFieldName(u"en_sz"_qs);
    frame->SetTotalFields(u"en_cb;l_sl;en_sz"_qs);
    plat::DBGridEh *grid = frame->DBGridEh1();
    auto press = [&](int recNo, Qt::KeyboardModifiers mods, bool onCheckBox = false) {
        pressRecord(grid, ds, recNo, mods, Qt::LeftButton, onCheckBox);
    };
    auto titleClick = [&] { frame->SelectTitleClick(grid, column(u"_Select"_qs)); };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"title: clear", titleClick},
        {"title: all", titleClick},
        {"Ctrl+click takes record 1", [&] { press(1, Qt::ControlModifier); }},
        {"check box takes record 7", [&] { press(7, Qt::NoModifier, true); }},
        {"check box takes key 3, both rows", [&] { press(3, Qt::NoModifier, true); }},
        {"Shift+click: records 1 to 5", [&] { press(5, Qt::ShiftModifier); }},
        {"plain click: record 8 alone", [&] { press(8, Qt::NoModifier); }},
        {"Ctrl+click adds key 3 by its second row", [&] { press(9, Qt::ControlModifier); }},
        {"sorted, Ctrl+click adds the top row", [&] { ds->setSort(u"en_cb DESC"_qs); press(1, Qt::ControlModifier); }},
        {"reload without record 8", [&] { next = rowsWithout(8); frame->RefreshCurrent(); }},
        {"Ctrl+click takes key 3", [&] { press(int(ds->recordCount()), Qt::ControlModifier); }},
        {"title: clear", titleClick},
    };

    // When the same steps run once as they come and once with the totals summed afresh
    // after each, then both show the same footer after every step.
    std::vector<std::string> seen[2];
    for (const bool recount : {false, true}) {
        frame->SetMultiSelect(false);
        ds->setSort(QString());
        next = rowsWithout(0);
        frame->RefreshCurrent();
        ds->setRecNo(1);
        frame->SetMultiSelect(true);
        for (const auto &[name, step] : steps) {
            step();
            if (recount) {
                frame->SetTotalsEnabled(false);
                frame->SetTotalsEnabled(true);
            }
            frame->UpdateTotals();
            seen[recount].push_back(name + (u": "_qs + footer(0) + u" / "_qs + footer(1)).toStdString());
        }
    }
    for (std::size_t i = 0; i < seen[0].size(); ++i)
        EXPECT_EQ(seen[0][i], seen[1][i]);
    // And the totals are exact: the doubles cancel, the two rows of key 3 count twice.
    EXPECT_EQ(seen[0][3], "check box takes record 7: _Select=|l_id=共 9 条|vc_zqdm=|en_cb=123,456,789,012,455.90|l_sl=8"
                          "|en_sz=9.10 / _Select=|l_id=选中 7 条|vc_zqdm=|en_cb=109.00|l_sl=-3|en_sz=9.10");
}

namespace {

// Holdings in three currencies, listed in no order of theirs.
plat::RecordsetPtr mixedHoldings()
{
    const plat::FieldInfo amount{u"en_cb"_qs, plat::FieldType::Decimal, 24, 4};
    return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), amount, textField(u"vc_jsbz"_qs)},
                         {{1, u"600001"_qs, dec("1000.0000"), u"USD"_qs},
                          {2, u"600002"_qs, dec("2.5000"), u"CNY"_qs},
                          {3, u"00700"_qs, dec("300.0000"), u"HKD"_qs},
                          {4, u"600004"_qs, dec("0.5000"), u"CNY"_qs},
                          {5, u"600005"_qs, dec("4000.0000"), u"USD"_qs}});
}

// Transfers whose amounts come in several currencies: a text to show and a number each.
plat::RecordsetPtr journalRows()
{
    auto money = [](const char *name) { return plat::FieldInfo{QString::fromLatin1(name), plat::FieldType::Decimal, 24, 4}; };
    return makeRecordset({intField(u"l_id"_qs), intField(u"l_lines"_qs), textField(u"vc_hj"_qs), money("en_hj_USD"),
                          money("en_hj_CNY")},
                         {{1, 3, u"CNY 10.00、USD 1.00"_qs, dec("1.0000"), dec("10.0000")},
                          {2, 1, u"20.00"_qs, Variant::null(), dec("20.0000")},
                          {3, 2, u"USD 5.00"_qs, dec("5.0000"), Variant::null()}});
}

} // namespace

TEST_F(TotalsTest, TotalsNeverAddAcrossCurrencies)
{
    // Given a list of three currencies that names its currency field: a line each, CNY
    // first, for all rows and for the selected ones.
    frame->DBGridEh1()->columns()->add()->setFieldName(u"vc_jsbz"_qs);
    column(u"l_sl"_qs)->setVisible(false);
    next = mixedHoldings();
    frame->SetTotalCurrencyField(u"vc_jsbz"_qs);
    frame->RefreshCurrent();
    plat::DBGridEh *grid = frame->DBGridEh1();
    expectFooter(0, u"l_id=CNY 共 2 条|vc_zqdm=|en_cb=3.00|vc_jsbz="_qs);
    EXPECT_EQ(footer(1), u"l_id=HKD 共 1 条|vc_zqdm=|en_cb=300.00|vc_jsbz="_qs);
    EXPECT_EQ(footer(2), u"l_id=USD 共 2 条|vc_zqdm=|en_cb=5,000.00|vc_jsbz="_qs);
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 3; }, 2000));
    EXPECT_TRUE(column(u"en_cb"_qs)->footer(2)->isNumber());
    EXPECT_FALSE(column(u"l_id"_qs)->footer(2)->isNumber());

    ds->setRecNo(1); // 600001, USD
    frame->SetMultiSelect(true);
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 6; }, 2000));
    expectFooter(3, u"_Select=|l_id=CNY 选中 0 条|vc_zqdm=|en_cb=0.00|vc_jsbz="_qs);
    EXPECT_EQ(footer(5), u"_Select=|l_id=USD 选中 1 条|vc_zqdm=|en_cb=1,000.00|vc_jsbz="_qs);
    ASSERT_NO_FATAL_FAILURE(pressRecord(grid, ds, 2, Qt::ControlModifier));
    expectFooter(3, u"_Select=|l_id=CNY 选中 1 条|vc_zqdm=|en_cb=2.50|vc_jsbz="_qs);
    EXPECT_EQ(footer(0), u"_Select=|l_id=CNY 共 2 条|vc_zqdm=|en_cb=3.00|vc_jsbz="_qs);

    // A list of one currency reads as without currencies.
    next = holdings();
    frame->SetMultiSelect(false);
    frame->RefreshCurrent();
    expectFooter(0, u"l_id=共 4 条|vc_zqdm=|en_cb=123,456,789,012,345.68|vc_jsbz="_qs);
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 1; }, 2000));
}

TEST_F(TotalsTest, AColumnOfSeveralCurrenciesTotalsEachOnItsOwnLine)
{
    // Given transfers whose 金额合计 is a text over numbers per currency, with 笔数.
    plat::DBGridEh *grid = frame->DBGridEh1();
    grid->columns()->clear();
    for (const char16_t *f : {u"l_id", u"l_lines", u"vc_hj"})
        grid->columns()->add()->setFieldName(QString::fromUtf16(f));
    grid->columns()->at(2)->setWidth(200);
    frame->SetOnRefresh(duredoz::TRefreshEvent([](plat::DataSet *&d) {
        d->setRecordset(journalRows());
        d->fieldByName(u"en_hj_USD"_qs)->setDisplayFormat(u",##0.00"_qs);
    }));
    frame->SetCurrencyAmountFields(u"VC_HJ"_qs, u"en_hj_"_qs);
    frame->SetTotalFields(u"l_lines,vc_hj"_qs);
    frame->RefreshCurrent();
    expectFooter(0, u"l_id=共 3 条|l_lines=6|vc_hj=CNY 30.00"_qs);
    EXPECT_EQ(footer(1), u"l_id=|l_lines=|vc_hj=USD 6.00"_qs);
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 2; }, 2000));

    // Selected: the same lines for the selected transfers.
    ds->setRecNo(3);
    frame->SetMultiSelect(true);
    expectFooter(2, u"_Select=|l_id=选中 1 条|l_lines=2|vc_hj=CNY 0.00"_qs);
    EXPECT_EQ(footer(3), u"_Select=|l_id=|l_lines=|vc_hj=USD 5.00"_qs);
}
