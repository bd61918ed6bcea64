// The real frame over holdings of three currencies, as an operator reads them: numbers too
// wide for their column as "###" with the whole number as tool tip, the export read back
// with its title line and totals per currency, the CSV a plain table with texts defused,
// and the rows copied as text and as an HTML table.

#include "ListFrameFixture.h"
#include "XlsxReadBack.h"

#include "platform/ui/Screen.h"
#include "tests/support/DrawnTexts.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>

#include <algorithm>

using namespace lftest;

namespace {

// Given a shown frame over five holdings in CNY, HKD and USD (a code with a leading zero,
// a name a spreadsheet would run as a formula), totals of the cost per currency and
// multi-selection on.
class MixedCurrencyListTest : public ShownFrameTest {
protected:
    void SetUp() override
    {
        ShownFrameTest::SetUp();
        const plat::FieldInfo amount{u"en_cb"_qs, plat::FieldType::Decimal, 24, 4};
        ds->setRecordset(makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs), amount,
                                        textField(u"vc_jsbz"_qs)},
                                       {{1, u"019104"_qs, u"国债1904"_qs, dec("2.5000"), u"CNY"_qs},
                                        {2, u"00700"_qs, u"=HYPERLINK(\"x\")"_qs, dec("470332619584.3500"), u"HKD"_qs},
                                        {3, u"AAPL"_qs, u"-苹果"_qs, dec("1000.0000"), u"USD"_qs},
                                        {4, u"600004"_qs, u"@股"_qs, dec("-0.5000"), u"CNY"_qs},
                                        {5, u"MSFT"_qs, u"微软"_qs, dec("4000.0000"), u"USD"_qs}}));
        ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        plat::DBGridEh *grid = frame->DBGridEh1();
        grid->columns()->clear();
        for (const auto &[field, title, width] :
             {std::tuple(u"vc_zqdm"_qs, u"证券代码"_qs, 80), std::tuple(u"vc_zqjc"_qs, u"证券名称"_qs, 120),
              std::tuple(u"en_cb"_qs, u"成本"_qs, 160), std::tuple(u"vc_jsbz"_qs, u"结算币种"_qs, 60)}) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(field);
            c->title()->setCaption(title);
            c->setWidth(width);
        }
        frame->SetMultiSelect(true); // row 1 (CNY) selected
        frame->SetTotalFields(u"en_cb"_qs);
        frame->SetTotalCurrencyField(u"vc_jsbz"_qs);
        frame->SetTotalsEnabled(true);
        frame->SetExportEnabled(true);
        frame->SetCopyRowsEnabled(true);
        frame->SetExportTitle(u"调出明细：调出 2（ZH102，2027-01-02）"_qs);
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->footerRowCount() == 6; }, 2000));
        ASSERT_TRUE(dir.isValid());
    }

    plat::ColumnEh *column(const QString &field) const { return frame->FindColumn(field, false); }

    // The tool tip at a point of the grid, or empty.
    QString toolTipAt(QPoint at) const
    {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); });
        QWidget *target = frame->DBGridEh1()->childAt(at);
        if (!target)
            return QString();
        QHelpEvent help(QEvent::ToolTip, target->mapFrom(frame->DBGridEh1(), at), frame->DBGridEh1()->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MixedCurrencyListTest, ANarrowAmountIsDrawnAsHashesWithTheWholeNumberAsToolTip)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    plat::ColumnEh *cost = column(u"en_cb"_qs);
    const QString big = u"470,332,619,584.35"_qs;
    QStringList drawn = testsupport::drawnTexts(grid);
    EXPECT_EQ(drawn.count(big), 3) << "the cell, wide enough (drawn by the grid, then by the frame), and the HKD total";

    cost->setWidth(80);
    QApplication::processEvents();
    drawn = testsupport::drawnTexts(grid);
    EXPECT_FALSE(drawn.contains(big));
    EXPECT_TRUE(drawn.contains(u"###"_qs));
    EXPECT_TRUE(drawn.contains(u"5,000.00"_qs)) << "the USD total still fits";
    for (const QString &t : drawn)
        EXPECT_FALSE(t.contains(u"332,619"_qs) && t != big) << "no amount with digits cut: " << t.toStdString();

    // The whole amount as tool tip, in the cell and in the HKD line of the totals.
    const QRect cell = grid->cellRect({grid->indicatorOffset() + 3, grid->titleOffset() + 1});
    EXPECT_EQ(toolTipAt(cell.center()), big);
    const int hkdLine = 1;
    EXPECT_EQ(cost->footerText(hkdLine), big);
    EXPECT_EQ(toolTipAt(grid->footerCellRect(cost, hkdLine).center()), big);
}

TEST_F(MixedCurrencyListTest, TheExportReadsBackWithItsTitleLineAndTotalsPerCurrency)
{
    const QString path = dir.filePath(u"lines.xlsx"_qs);
    const duredoz::TExportResult r = frame->ExportToFile(path, false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 5);
    const XlsxBook book = readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const XlsxSheet &sheet = book.sheets[0];
    EXPECT_EQ(sheet.cell(u"A1"_qs).text, u"调出明细：调出 2（ZH102，2027-01-02）"_qs);
    EXPECT_EQ(sheet.cell(u"A2"_qs).text, u"证券代码"_qs);
    EXPECT_EQ(sheet.frozenRows, 2) << "the titles stay frozen under the title line";
    EXPECT_EQ(sheet.cell(u"A3"_qs).text, u"019104"_qs);
    EXPECT_EQ(sheet.cell(u"B4"_qs).text, u"=HYPERLINK(\"x\")"_qs) << "an XLSX text is never a formula";

    // Under the five rows, a bold line per currency: CNY first, numbers to add up.
    struct Line {
        const char *label;
        const char *total;
    };
    const Line lines[] = {{"CNY 共 2 条", "2"}, {"HKD 共 1 条", "470332619584.35"}, {"USD 共 2 条", "5000"}};
    for (int i = 0; i < 3; ++i) {
        const QString row = QString::number(8 + i);
        const XlsxCell label = sheet.cell(u"A"_qs + row), total = sheet.cell(u"C"_qs + row);
        EXPECT_EQ(label.text, QString::fromUtf8(lines[i].label)) << i;
        EXPECT_TRUE(label.bold) << i;
        EXPECT_EQ(total.type, XlsxCell::Number) << i;
        EXPECT_EQ(total.text, QString::fromLatin1(lines[i].total)) << i;
        EXPECT_EQ(total.numberFormat, u"#,##0.00"_qs) << i;
        EXPECT_TRUE(total.bold) << i;
    }
    EXPECT_EQ(sheet.cell(u"A11"_qs).type, XlsxCell::Missing);

    // Only the selected row: its own total, and the title says so.
    ASSERT_TRUE(frame->ExportToFile(path, true).ok);
    const XlsxBook selected = readXlsx(path);
    ASSERT_TRUE(selected.ok);
    EXPECT_EQ(selected.sheets[0].cell(u"A1"_qs).text, u"调出明细：调出 2（ZH102，2027-01-02）（选中的 1 行）"_qs);
    EXPECT_EQ(selected.sheets[0].cell(u"A4"_qs).text, u"共 1 条"_qs);
    EXPECT_EQ(selected.sheets[0].cell(u"C4"_qs).text, u"2.5"_qs);
}

TEST_F(MixedCurrencyListTest, TheCsvIsAPlainTableWithFormulasDefused)
{
    const QString path = dir.filePath(u"lines.csv"_qs);
    ASSERT_TRUE(frame->ExportToFile(path, false).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(csv.mid(3).toStdString(), u"证券代码,证券名称,成本,结算币种\r\n"
                   "019104,国债1904,2.5,CNY\r\n"
                   "00700,\"'=HYPERLINK(\"\"x\"\")\",470332619584.35,HKD\r\n"
                   "AAPL,'-苹果,1000,USD\r\n"
                   "600004,'@股,-0.5,CNY\r\n"
                   "MSFT,微软,4000,USD\r\n"_qs.toStdString())
        << "no title line, no totals, negative numbers untouched";
}

TEST_F(MixedCurrencyListTest, CopiedRowsAreDefusedTextAndAnHtmlTableOfTextCells)
{
    // Rows 1 (019104) and 2 (the formula) selected.
    plat::DBGridEh *grid = frame->DBGridEh1();
    ASSERT_NO_FATAL_FAILURE(pressRecord(grid, ds, 2, Qt::ControlModifier));
    frame->acCopyRows()->execute();
    EXPECT_EQ(plat::Clipboard::text(), u"证券代码\t证券名称\t成本\t结算币种\n"
                                       "019104\t国债1904\t2.50\tCNY\n"
                                       "00700\t\"'=HYPERLINK(\"\"x\"\")\"\t470,332,619,584.35\tHKD\n"_qs);
    const QString html = plat::Clipboard::html();
    const QString asText = u"<td style=\"mso-number-format:'\\@'\" sdnum=\"2052;0;@\">"_qs;
    EXPECT_TRUE(html.contains(u"<th>证券代码</th>"_qs)) << html.toStdString();
    EXPECT_TRUE(html.contains(asText + u"019104</td>"_qs)) << html.toStdString();
    EXPECT_TRUE(html.contains(asText + u"=HYPERLINK(&quot;x&quot;)</td>"_qs)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"<td align=\"right\">470,332,619,584.35</td>"_qs)) << html.toStdString();
}
