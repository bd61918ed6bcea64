// Printed tables: where rows and columns fall on pages, and PDFs read back as text with
// pdftotext (title block on the first pages, titles and frozen columns on every page, page
// numbers, totals at the end, numbers that do not fit, Chinese text), written whole or not
// at all.

#include "platform/print/PdfFile.h"
#include "platform/print/TablePagination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using plat::TablePagination;

// Fixed heights that make the row counts easy to work out. For 300 × 200, a later band has (200 -
// 20 - 20) / 10 = 16 rows, and the first one, which also carries the title, (200 - 60 - 20 - 20) /
// 10 = 10.
TablePagination::Sizes pageOf(double width, double height)
{
    TablePagination::Sizes s;
    s.pageWidth = width;
    s.pageHeight = height;
    s.title = 60;
    s.footer = 20;
    s.header = 20;
    s.row = 10;
    return s;
}

// One layout and what it must give. A slice lists the column indexes printed side by side on one
// page, a band is the run of rows on one page down, and pages is slices times bands: 30 rows make
// bands of 10, 16 and 4, which with two slices are 6 pages.
struct PaginationCase {
    const char *name;
    QList<double> widths;
    int frozen;
    int rows;
    bool fit;
    QList<QList<int>> slices;
    int firstRows, rowsPerBand, pages;
};

// A page of 300 × 200: 16 rows below the titles, 10 on the first band under the title block.
const PaginationCase kPagination[] = {
    {"fits across", {100, 100, 100}, 1, 5, false, {{0, 1, 2}}, 10, 16, 1},
    {"continues with the frozen column", {60, 100, 100, 100, 100}, 1, 30, false, {{0, 1, 2}, {0, 3, 4}}, 10, 16, 6},
    {"frozen columns of half the page are not repeated", {80, 80, 100, 100}, 2, 0, false, {{0, 1, 2}, {3}}, 10, 16, 2},
    {"a column wider than the page has a page of its own", {50, 400, 100}, 1, 10, false, {{0, 1}, {0, 2}}, 10, 16, 2},
    {"scaled to the page's width", {200, 200, 200}, 1, 50, true, {{0, 1, 2}}, 22, 34, 2},
    {"not scaled up", {50, 50}, 0, 11, true, {{0, 1}}, 10, 16, 2},
};

class PaginationTest : public ::testing::TestWithParam<PaginationCase> {};

TEST_P(PaginationTest, PlacesRowsAndColumns)
{
    const PaginationCase &c = GetParam();
    // When scaling, only the column titles and rows shrink; title block and footer keep their
    // height. Widths of 600 on a page of 300 halve the header to 10 and a row to 5, so the first
    // band holds (200 - 60 - 20 - 10) / 5 = 22 rows and later ones (200 - 20 - 10) / 5 = 34.
    const TablePagination p(c.widths, c.frozen, c.rows, pageOf(300, 200), c.fit);
    EXPECT_EQ(p.slices(), c.slices);
    EXPECT_EQ(p.rowsOnFirstBand(), c.firstRows);
    EXPECT_EQ(p.rowsPerBand(), c.rowsPerBand);
    EXPECT_EQ(p.pageCount(), c.pages);
    // Every row is on exactly one band, in order.
    int next = 0;
    for (int b = 0; b < p.bandCount(); ++b) {
        EXPECT_EQ(p.firstRowOf(b), next);
        next += p.rowCountOf(b);
    }
    // Together with the check in the loop this shows that no row is lost or printed twice. It
    // holds for the case without rows too, which still has pages for its titles.
    EXPECT_EQ(next, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Print, PaginationTest, ::testing::ValuesIn(kPagination),
                         [](const ::testing::TestParamInfo<PaginationCase> &i) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in a
                             // parameter's name, so "not scaled up" becomes "not_scaled_up". Case
                             // names must still differ after this replacement, as duplicate test
                             // names are refused.
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(Pagination, PagesGoAcrossEachBandBeforeTheNextOne)
{
    // Two slices and three bands, so page n is slice n % 2 of band n / 2: pages 0 and 1 share the
    // first band, and page 2 starts the second.
    const TablePagination p({60, 100, 100, 100, 100}, 1, 30, pageOf(300, 200), false);
    EXPECT_EQ(p.bandOf(0), 0);
    EXPECT_EQ(p.sliceOf(1), 1);
    EXPECT_EQ(p.bandOf(2), 1);
    EXPECT_EQ(p.sliceOf(2), 0);
    // The argument here is a band, not a page: the third band takes the 4 rows left over.
    EXPECT_EQ(p.rowCountOf(2), 30 - 10 - 16);
}

// Holdings as rows: code, name, then amounts.
class Holdings : public plat::PrintRowSource {
public:
    explicit Holdings(int n) : m_n(n) {}
    int rowCount() const override { return m_n; }
    void readRow(int row, plat::PrintRow &out) const override
    {
        // Three texts, ten amounts, the oversized number and the currency make 15 cells, which
        // must match the columns of holdingsTable.
        out.cells = {QStringLiteral("%1").arg(600000 + row), QStringLiteral("浦发银行%1").arg(row),
                     QStringLiteral("上海")};
        // The decimals are the amount's index, so amounts can be told apart in the PDF text: row 0
        // starts with 1000.00, and row 119 ends with 1842.09.
        for (int c = 0; c < 10; ++c)
            out.cells << QStringLiteral("%1.%2").arg(1000 + row * 7 + c).arg(c, 2, 10, QLatin1Char('0'));
        // This lands in column 13, which is only 30 wide, so that the number cannot fit.
        out.cells << QStringLiteral("12345678901234.56") << QStringLiteral("CNY");
        // Rows 7, 57, 107 and so on are coloured; the others get an invalid colour, which clears
        // one left in the caller's row.
        out.style.background = row % 50 == 7 ? QColor(0xff, 0xf2, 0xc0) : QColor();
    }

private:
    int m_n;
};

// The table points to the caller's rows and does not own them, so they have to live until printing
// is done.
plat::PrintTable holdingsTable(const plat::PrintRowSource *rows)
{
    plat::PrintTable t;
    t.title = QStringLiteral("持仓估值表");
    t.details = {QStringLiteral("账套：1_稳健增长证券投资基金"), QStringLiteral("估值日期：2026-12-21"),
                 QStringLiteral("打印：系统管理员 2026-12-21 17:30")};
    const char16_t *titles[] = {u"证券代码", u"证券名称", u"市场",     u"数量",   u"单位成本", u"成本",  u"市价",
                                u"市值",     u"估值增值", u"成本占比", u"市值占比", u"应收利息", u"利息调整", u"窄列",
                                u"币种"};
    for (int i = 0; i < 15; ++i) {
        plat::PrintColumn c;
        c.title = QString::fromUtf16(titles[i]);
        // The widths add up to 2 × 70 + 12 × 80 + 30 = 1130, more than the width of a landscape A4
        // page in points (842), so the table needs a second page across unless it is scaled.
        c.width = i < 2 ? 70 : i == 13 ? 30 : 80;
        c.numeric = i >= 3 && i <= 13;
        c.alignment = c.numeric ? Qt::AlignRight : Qt::AlignLeft;
        t.columns << c;
    }
    t.frozenColumns = 2;
    t.rows = rows;
    plat::PrintRow total;
    // A total is filled by column index, so it needs an empty cell for every column first.
    total.cells = QStringList(15, QString());
    total.cells[1] = QStringLiteral("合计");
    total.cells[5] = QStringLiteral("9,876,543.21");
    total.cells[14] = QStringLiteral("CNY");
    t.totals << total;
    return t;
}

// What a poppler tool prints about a PDF.
QString popplerSays(const char *tool, const QStringList &arguments)
{
    // A tool that is not installed gives an empty text without a failure here. A run that fails is
    // reported as a non-fatal failure, and whatever it printed is still returned.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << tool << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's pages as text, one entry per page.
QStringList pagesOf(const QString &pdf)
{
    // The "-" sends the text to standard output, and -layout keeps the columns side by side.
    // pdftotext ends each page with a form feed, so two pages split into three entries, the last
    // one empty; it is dropped below. An empty output gives an empty list in the same way.
    QStringList pages = popplerSays("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test's body from running, so the tests need no check of
        // their own.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    // GoogleTest makes a new fixture for each test, so each one starts with an empty folder, which
    // is removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(PdfTest, EveryPageHasItsTitlesFrozenColumnsAndNumberAndTheTotalsComeLast)
{
    const Holdings rows(120);
    const plat::PrintTable table = holdingsTable(&rows);
    const QString file = m_dir.filePath(QStringLiteral("估值表.pdf"));
    const plat::PrintResult r = plat::writeTablePdf(table, {}, file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    const QStringList pages = pagesOf(file);
    ASSERT_EQ(pages.size(), r.pages);
    ASSERT_GE(pages.size(), 4) << "the columns need two pages across and the rows several down";
    for (int i = 0; i < pages.size(); ++i) {
        const QString &page = pages[i];
        SCOPED_TRACE(i + 1);
        // Spaces are taken out first because the -layout text may put some between the parts of
        // the page number.
        EXPECT_TRUE(QString(page).remove(u' ').contains(QStringLiteral("第%1页共%2页").arg(i + 1).arg(pages.size())));
        // The frozen columns' titles and values on every page, the others on theirs.
        EXPECT_TRUE(page.contains(QStringLiteral("证券代码")));
        EXPECT_TRUE(page.contains(QStringLiteral("证券名称")));
        EXPECT_TRUE(page.contains(QStringLiteral("浦发银行")));
        // One title or the other, never both or neither: the two columns are at opposite ends of
        // the unfrozen ones, so they fall on different pages across.
        EXPECT_NE(page.contains(QStringLiteral("市场")), page.contains(QStringLiteral("币种")));
        // The title block on the first band's pages only.
        EXPECT_EQ(page.contains(QStringLiteral("持仓估值表")), i < 2);
        // With two pages across, the first band is pages 0 and 1.
        EXPECT_EQ(page.contains(QStringLiteral("估值日期：2026-12-21")), i < 2);
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("账套：1_稳健增长证券投资基金")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("600000")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1000.00")));
    // The totals after the last row, on the last band; a number too wide for its column
    // prints as ### rather than as a shorter number.
    const QString lastBand = pages[pages.size() - 2] + pages.constLast();
    EXPECT_TRUE(lastBand.contains(QStringLiteral("合计")));
    EXPECT_TRUE(lastBand.contains(QStringLiteral("9,876,543.21")));
    EXPECT_TRUE(lastBand.contains(QStringLiteral("浦发银行119")));
    // The narrow column and the currency after it are on the right-hand page. The spacing between
    // them is up to pdftotext, so one or two blanks are accepted.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("###  CNY")) || pages[1].contains(QStringLiteral("### CNY")))
        << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("1234567890")));
    for (const QString &p : pages.mid(0, pages.size() - 2))
        EXPECT_FALSE(p.contains(QStringLiteral("合计")));
}

// Rows with characters the printing font lacks (from a fallback font), bold rows, and the
// bytes a PDF string escapes.
class OddTexts : public plat::PrintRowSource {
public:
    int rowCount() const override { return 2; }
    void readRow(int row, plat::PrintRow &out) const override
    {
        out.cells = {QStringLiteral("⌘ (a)\\b"), QStringLiteral("浦发银行"), QStringLiteral("1,234.56")};
        // Both rows have the same texts and differ only in weight, so finding a text twice proves
        // that the regular and the bold font both map back to characters.
        out.style.bold = row == 1;
    }
};

TEST_F(PdfTest, FontsAreEmbeddedAsSubsetsThatGiveTheirCharactersBack)
{
    const OddTexts rows;
    plat::PrintTable table;
    table.title = QStringLiteral("持仓估值表");
    for (int c = 0; c < 3; ++c)
        table.columns << plat::PrintColumn{QStringLiteral("列%1").arg(c), 120, Qt::AlignLeft, false};
    table.rows = &rows;
    const QString file = m_dir.filePath(QStringLiteral("fonts.pdf"));
    ASSERT_TRUE(plat::writeTablePdf(table, {}, file).ok);

    // name, type (two words), encoding, emb, sub, uni, object number, generation.
    const QStringList fonts = popplerSays("pdffonts", {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    // The list's heading and the dashed line under it were cut off above, so each line left is one
    // font.
    ASSERT_GE(fonts.size(), 2) << "the printing font and the one that has ⌘";
    for (const QString &f : fonts) {
        const QStringList w = f.split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(w.size(), 9) << f.toStdString();
        // PDF marks a subset by a tag of six letters and a plus sign before the font's name.
        EXPECT_TRUE(w[0].contains(u'+')) << "a subset's name: " << f.toStdString();
        // Words 1 to 6 are the type, the encoding and the three flags. The last flag stands for a
        // ToUnicode map, without which the text could not be read back.
        EXPECT_EQ(w.mid(1, 6), QString(QStringLiteral("CID TrueType Identity-H yes yes yes")).split(u' '))
            << f.toStdString();
    }
    const QString text = pagesOf(file).join(QString());
    EXPECT_EQ(text.count(QStringLiteral("⌘ (a)\\b")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("浦发银行")), 2);
    // The width comes first, so this also shows that the default page is landscape.
    EXPECT_TRUE(popplerSays("pdfinfo", {file}).contains(QStringLiteral("842 x 595 pts (A4)")));
}

TEST_F(PdfTest, AFontWithoutTrueTypeOutlinesGoesThroughQtsEngine)
{
    plat::PrintOptions cff;
    cff.fontFamily = QStringLiteral("Noto Sans CJK SC");
    // Qt replaces a missing family with another font, and the test would then no longer print with
    // the one it names.
    if (!QFontDatabase::families().contains(cff.fontFamily))
        GTEST_SKIP() << "Noto Sans CJK SC is not installed";
    const OddTexts rows;
    plat::PrintTable table;
    table.title = QStringLiteral("持仓估值表");
    for (int c = 0; c < 3; ++c)
        table.columns << plat::PrintColumn{QStringLiteral("列%1").arg(c), 120, Qt::AlignLeft, false};
    table.rows = &rows;
    const QString file = m_dir.filePath(QStringLiteral("cff.pdf"));
    ASSERT_TRUE(plat::writeTablePdf(table, cff, file).ok);
    const QStringList pages = pagesOf(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1,234.56")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("浦发银"))); // its map gives 行 as a radical
}

TEST_F(PdfTest, ScaledToThePageWidthEveryColumnIsOnOnePage)
{
    const Holdings rows(120);
    const plat::PrintTable table = holdingsTable(&rows);
    plat::PrintOptions fit;
    fit.fitToWidth = true;
    const QString file = m_dir.filePath(QStringLiteral("fit.pdf"));
    const plat::PrintResult r = plat::writeTablePdf(table, fit, file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList pages = pagesOf(file);
    // Every page must have both the first and the last unfrozen column, which is possible only if
    // nothing continues on a second page across.
    ASSERT_EQ(pages.size(), r.pages);
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("市场")));
        EXPECT_TRUE(page.contains(QStringLiteral("币种")));
    }
    EXPECT_TRUE(pages.constLast().contains(QStringLiteral("合计")));
}

TEST_F(PdfTest, AnEmptyListPrintsItsTitlesOnOnePage)
{
    const Holdings rows(0);
    plat::PrintTable table = holdingsTable(&rows);
    // Without totals and rows only the titles are left to print. Scaling keeps them to one page
    // across, as the full widths would take two.
    table.totals.clear();
    const QString file = m_dir.filePath(QStringLiteral("empty.pdf"));
    plat::PrintOptions fit;
    fit.fitToWidth = true;
    ASSERT_TRUE(plat::writeTablePdf(table, fit, file).ok);
    const QStringList pages = pagesOf(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("持仓估值表")));
    EXPECT_TRUE(QString(pages[0]).remove(u' ').contains(QStringLiteral("第1页共1页"))) << pages[0].toStdString();
}

TEST_F(PdfTest, ACancelledOrFailedRunLeavesNoFileAndAnExistingOneAsItWas)
{
    const Holdings rows(500);
    const plat::PrintTable table = holdingsTable(&rows);
    const QString file = m_dir.filePath(QStringLiteral("report.pdf"));
    // The progress callback agrees twice and stops the run at the third call, when some of the 500
    // rows' pages are still to come.
    int asked = 0;
    const plat::PrintResult cancelled =
        plat::writeTablePdf(table, {}, file, [&asked](int, int) { return ++asked < 3; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(QFileInfo::exists(file));
    // Listing the folder also finds a partial file left under another name, which the check of the
    // final name would miss.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    {
        // The block closes the file, so its contents are on disk before the next run aims at the
        // same path.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("yesterday's report");
    }
    // Cancelled once the count of finished steps reaches 2. Only the old contents matter here, so
    // the result is not looked at.
    plat::writeTablePdf(table, {}, file, [](int done, int) { return done < 2; });
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("yesterday's report"));

    // The folders in this path do not exist, so the run has to fail with a message rather than
    // create them.
    const plat::PrintResult failed = plat::writeTablePdf(table, {}, m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains(QStringLiteral("无法写入文件"))) << failed.error.toStdString();
}

} // namespace
