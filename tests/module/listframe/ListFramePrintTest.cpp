// The frame's printing: its three actions after 导出…, the list as shown printed to PDF
// (read back with pdftotext: the title block, the columns shown, cells as the grid shows
// them, the rows' look, the totals row's lines per currency after the rows), and the
// preview opened from the action, 缩放到页宽 kept for the user.
//
// With PRINT_SCREENSHOTS set to a folder, the run saves the preview as the operator sees it.

#include "ListFrameFixture.h"

#include "module/listframe/features/PrintFeature.h"
#include "module/listframe/features/PrintedList.h"
#include "platform/print/TablePrinter.h"
#include "platform/ui/Action.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UserSettings.h"
#include "tests/support/ModalAnswerer.h"

#include <QAction>
#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lftest;
namespace lf = duredoz::listframe;

namespace {

// Holdings with a code that keeps its leading zero, a market code shown by its caption,
// amounts in two currencies and a subtotal row, which the window marks bold.
class PrintTest : public ShownFrameTest {
protected:
    // Builds on the base SetUp, then swaps its record set, key field and columns for the holdings,
    // so each test starts with a shown frame whose list, totals and caption are known.
    void SetUp() override
    {
        // Has to run first: form, frame and ds are null until the base has made them.
        ShownFrameTest::SetUp();
        // Row c is the sum of a and b (1234.5 + 10 = 1244.5). Its l_hjlx of 1 marks it as a sum
        // row, and its code, market and memo are null.
        ds->setRecordset(makeRecordset(
            {textField(u"vc_key"_qs), intField(u"l_hjlx"_qs), textField(u"vc_zqdm"_qs), intField(u"l_sclb"_qs),
             decimalField(u"en_cb"_qs, 2), textField(u"vc_jsbz"_qs), textField(u"vc_memo"_qs)},
            {{u"a"_qs, 0, u"019104"_qs, 1, dec("1234.5"), u"CNY"_qs, u"内部"_qs},
             {u"b"_qs, 0, u"600000"_qs, 2, dec("10"), u"USD"_qs, u"内部"_qs},
             {u"c"_qs, 1, Variant::null(), Variant::null(), dec("1244.5"), u"CNY"_qs, Variant::null()}}));
        // Set after the record set, because the field looked up here comes from it. 1234.5 then
        // reads 1,234.50 and 10 reads 10.00.
        ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        // The base's key field l_id is not in this record set, so the key moves to vc_key.
        frame->SetLookField(u"vc_key"_qs);
        plat::DBGridEh *grid = frame->DBGridEh1();
        // Clearing first leaves just the five columns added below; vc_key and l_hjlx are in the
        // data but get no column.
        grid->columns()->clear();
        for (const char16_t *f : {u"vc_zqdm", u"l_sclb", u"en_cb", u"vc_jsbz", u"vc_memo"}) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(QString::fromUtf16(f));
        }
        frame->ApplyColumnSpec(frame->FindColumn(u"vc_zqdm"_qs, false), u"Title=证券代码"_qs);
        frame->ApplyColumnSpec(frame->FindColumn(u"l_sclb"_qs, false), u"Title=市场"_qs);
        frame->ApplyColumnSpec(frame->FindColumn(u"en_cb"_qs, false), u"Title=成本;Width=120"_qs);
        frame->ApplyColumnSpec(frame->FindColumn(u"vc_jsbz"_qs, false), u"Title=币种"_qs);
        frame->ApplyColumnSpec(frame->FindColumn(u"vc_memo"_qs, false), u"Title=备注"_qs);
        frame->FindColumn(u"vc_memo"_qs, false)->setVisible(false);
        plat::ColumnEh *market = frame->FindColumn(u"l_sclb"_qs, false);
        // Keys and captions pair by position: 1 shows as 上海, 2 as 深圳.
        market->keyList()->setCommaText(u"1,2"_qs);
        market->pickList()->setCommaText(u"上海,深圳"_qs);
        // p is a position in the record set handed in, so the style is read from that row and not
        // from the data set's current record.
        frame->SetOnRowStyle(duredoz::TRowStyleEvent([](const plat::Recordset &rows, int p, duredoz::TRowStyle &s) {
            s.Bold = rows.valueAt(p, rows.fieldIndex(u"l_hjlx")).toInt64() != 0;
        }));
        frame->SetTotalFields(u"en_cb"_qs);
        frame->SetTotalCurrencyField(u"vc_jsbz"_qs);
        // Rows with a non-zero l_hjlx stay out of the totals. CNY therefore gives 1,234.50 over
        // one record; counting row c as well would give 2,479.00 over two.
        frame->SetTotalSkipField(u"l_hjlx"_qs);
        frame->SetTotalsEnabled(true);
        form->setCaption(u"持仓估值表 — 测试"_qs);
        printing = frame->Feature<lf::TPrintFeature>();
    }

    lf::TPrintFeature *printing = nullptr;
};

// Runs pdftotext and returns what it writes to standard output, which the "-" argument selects.
// -layout keeps the page's arrangement, so the text may hold padding blanks between words. The
// caller checks first that the tool is installed.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(u"pdftotext"_qs), {u"-layout"_qs, pdf, u"-"_qs});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(PrintTest, ItsActionsComeAfterTheExportWhenSwitchedOn)
{
    EXPECT_FALSE(printing->enabled());
    EXPECT_EQ(printing->printAction(), nullptr) << "off by default: nothing made";
    // Export is switched on as well because the test finds the print items by their distance from
    // the export item in the popup menu.
    frame->SetExportEnabled(true);
    printing->setEnabled(true);
    ASSERT_NE(printing->printAction(), nullptr);
    const int exportAt = frame->NacExport()->menuIndex();
    plat::MenuItem *items = frame->PopupMenu1()->items();
    QStringList after;
    for (int i = exportAt + 1; i <= exportAt + 3; ++i)
        after << items->item(i)->caption();
    EXPECT_EQ(after, (QStringList{u"打印…"_qs, u"打印预览…"_qs, u"导出 PDF…"_qs}));
    for (plat::Action *a : {printing->printAction(), printing->previewAction(), printing->pdfAction()}) {
        EXPECT_TRUE(a->visible());
        // The enabled state is worked out by update(), so it is called before each look at
        // enabled().
        a->update();
        EXPECT_TRUE(a->enabled()) << a->caption().toStdString();
    }
    // Switching off hides the actions but keeps them, which is why pdfAction() can still be asked
    // here.
    printing->setEnabled(false);
    EXPECT_FALSE(printing->pdfAction()->visible());
    // Closed while the feature is off; after switching on again, update() has to find that there
    // is no open list.
    ds->close();
    printing->setEnabled(true);
    printing->pdfAction()->update();
    EXPECT_FALSE(printing->pdfAction()->enabled()) << "nothing to print without a list";
}

TEST_F(PrintTest, APdfOfTheListAsShownWithItsTitleBlockLooksAndTotals)
{
    // The list's rows as printed: cells as the grid shows them, the sum row bold, the
    // hidden column left out, the totals row's lines after the rows.
    printing->setDetails({u"账套：1_稳健增长"_qs, u"估值日期：2026-12-21"_qs});
    {
        // This block checks the table in memory, without a PDF, so it also runs where pdftotext is
        // missing. t is used only while list lives.
        const lf::TPrintedList list(*frame, u"持仓估值表"_qs, {});
        const plat::PrintTable &t = list.table();
        QStringList titles;
        for (const plat::PrintColumn &c : t.columns)
            titles << c.title;
        // Four of the five columns: vc_memo is hidden. Index 2 below is therefore the cost and
        // index 3 the currency.
        EXPECT_EQ(titles, (QStringList{u"证券代码"_qs, u"市场"_qs, u"成本"_qs, u"币种"_qs}));
        EXPECT_TRUE(t.columns[2].numeric);
        // The mask drops any vertical flags, leaving the horizontal part to compare.
        EXPECT_EQ(t.columns[2].alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // As wide as on the screen, in proportion.
        EXPECT_NEAR(t.columns[2].width / t.columns[3].width,
                    double(frame->FindColumn(u"en_cb"_qs, false)->width()) / frame->FindColumn(u"vc_jsbz"_qs, false)->width(),
                    0.01);
        ASSERT_EQ(t.rows->rowCount(), 3);
        plat::PrintRow row;
        t.rows->readRow(0, row);
        EXPECT_EQ(row.cells, (QStringList{u"019104"_qs, u"上海"_qs, u"1,234.50"_qs, u"CNY"_qs}));
        EXPECT_FALSE(row.style.bold);
        // The same row object is filled again, so its bold flag must come from record 3 and not be
        // left from record 1.
        t.rows->readRow(2, row);
        EXPECT_TRUE(row.style.bold);
        ASSERT_EQ(t.totals.size(), 2) << "a line per currency";
        // mid(2) skips the code and market cells, leaving the sum under the cost and an empty
        // currency cell. The count text is searched in all cells joined, so its exact cell does
        // not matter.
        EXPECT_EQ(t.totals[0].cells.mid(2), (QStringList{u"1,234.50"_qs, QString()}));
        EXPECT_TRUE(t.totals[0].cells.join(QString()).contains(u"CNY 共 1 条"_qs));
        EXPECT_TRUE(t.totals[1].cells.join(QString()).contains(u"USD 共 1 条"_qs));
    }

    // GTEST_SKIP leaves the test here, after the table checks above have already run.
    if (QStandardPaths::findExecutable(u"pdftotext"_qs).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_qs);
    const plat::PrintResult r = printing->writePdf(pdf);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = pdfText(pdf);
    // The window's caption as the title (none was set), the window's lines, who and when.
    EXPECT_TRUE(text.contains(u"持仓估值表 — 测试"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"账套：1_稳健增长"_qs));
    EXPECT_TRUE(text.contains(u"估值日期：2026-12-21"_qs));
    EXPECT_TRUE(text.contains(u"打印："_qs));
    EXPECT_FALSE(text.contains(u"备注"_qs)) << "a hidden column is not printed";
    EXPECT_TRUE(text.contains(u"019104"_qs));
    EXPECT_TRUE(text.contains(u"深圳"_qs));
    EXPECT_TRUE(text.contains(u"10.00"_qs));
    // Blanks are removed from a copy, since the padding may split the page line and text is still
    // needed with its blanks.
    EXPECT_TRUE(QString(text).remove(u' ').contains(u"第1页共1页"_qs));
    // A missing totals line gives -1 and fails too, as -1 is never greater than indexOf's result.
    EXPECT_GT(text.lastIndexOf(u"USD 共 1 条"_qs), text.indexOf(u"600000"_qs)) << "the totals after the rows";
}

TEST_F(PrintTest, ThePreviewShowsTheListAndKeepsItsFitToWidthForTheUser)
{
    // Declared before the installation that points to it, so it is destroyed after it.
    MemorySettings settings;
    const plat::UserSettingsInstallation installed(&settings);
    // The layout key becomes part of the settings key checked at the end:
    // ListPrint/Test/Holdings/FitToWidth.
    frame->SetLayoutKey(u"Test/Holdings"_qs);
    printing->setEnabled(true);
    // Both start at values the checks below reject, so a preview that was never examined fails the
    // test.
    int pages = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QImage picture;
    testsupport::ModalAnswerer answers(20000);
    // Registered before the action runs: the preview is modal, and this function examines it while
    // it is open and closes it at the end.
    answers.run([&](QWidget *modal) {
        auto *view = modal->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(view);
        modal->resize(1100, 760);
        // The preview is laid out again at the new size, and the wait lets pending events run
        // before pages are counted and the picture is taken.
        view->updatePreview();
        QTest::qWait(100);
        pages = view->pageCount();
        orientation = view->orientation();
        // Grabbed before the fit action is triggered, so the picture shows the preview as it
        // opened.
        picture = modal->grab().toImage();
        auto *fit = modal->findChild<QAction *>(u"acFitToWidth"_qs);
        ASSERT_TRUE(fit);
        fit->trigger();
        modal->close();
    });
    printing->previewAction()->execute();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    ASSERT_FALSE(picture.isNull());
    // Unset or empty means no picture is written; the checks are the same either way.
    if (const QString folder = qEnvironmentVariable("PRINT_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(u"preview.png"_qs));
    }
    EXPECT_TRUE(printing->fitToWidth());
    EXPECT_EQ(settings.value(u"ListPrint/Test/Holdings/FitToWidth"_qs), u"1"_qs) << "kept for the user";
}
