// The list's export: the CSV byte for byte, the XLSX read back, chosen rows, cancelling.

#include "ListFrameFixture.h"
#include "XlsxReadBack.h"

#include "module/listframe/ListExport.h"
#include "platform/sheets/ExportWriter_p.h"
#include "platform/data/StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace lftest;
using duredoz::ExportList;
using duredoz::TExportFormat;
using duredoz::TListSnapshot;

namespace {

// Exports a small grid list and checks the outcome, the CSV as raw bytes and the workbook by
// reading it back. A TListSnapshot is taken from the grid first, and ExportList then writes from
// the snapshot, so the grid's current record has to stay where it was. ExportTest supplies three
// records of mixed types and a temporary folder for the files. Its sort by security code puts
// record id 2 first, then 1, then 3, and the expected rows follow that order. Dates enter the
// records as platform day numbers, made here from a calendar date and time. The last two tests
// call the decimal and format conversions directly, without a grid.
double day(int y, int m, int d, int h = 0, int min = 0) { return plat::toDayNumber(QDateTime(QDate(y, m, d), QTime(h, min))); }

// Opened without text mode, so line ends arrive unchanged. A file that cannot be opened gives an
// empty array, which fails against any non-empty expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Given a frame with multi-selection on (its check-box column has no field), a hidden key
// column, a pick list, an amount with a display format, dates with and without one, and a
// Boolean, sorted by the security code.
class ExportTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        plat::FieldInfo flag{u"c_ok"_qs, plat::FieldType::Boolean};
        // The first record is complete. The second has a comma and quotes in its name and a Null
        // settlement date. The third has a line break in its code, a market without a caption and
        // Null elsewhere, so quoting, captions and empty cells are covered by three rows.
        bind(makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs), intField(u"l_sclb"_qs),
                            decimalField(u"en_cb"_qs, 4), {u"d_rq"_qs, plat::FieldType::DateTime},
                            {u"d_js"_qs, plat::FieldType::DateTime}, flag},
                           {{1, u"600000"_qs, u"浦发银行"_qs, 1, dec("1234.5"), Variant::dateTime(day(2024, 1, 2)),
                             Variant::dateTime(day(2024, 1, 3, 15)), true},
                            {2, u"000001"_qs, u"平安, \"银行\""_qs, 2, dec("-0.25"), Variant::dateTime(day(2024, 1, 3, 9, 30)),
                             Variant::null(), false},
                            {3, u"A\r\nB"_qs, Variant::null(), 3, Variant::null(), Variant::null(), Variant::null(),
                             Variant::null()}}));
        plat::DBGridEh *grid = frame->DBGridEh1();
        grid->columns()->clear(); // designed columns instead of one per field
        // Adds a column at the end and hands it back, so a caller can go on to hide it or give it
        // a pick list. The order of the calls is the order of the exported columns.
        auto column = [grid](const QString &field, const QString &title) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(field);
            c->title()->setCaption(title);
            return c;
        };
        // Hidden columns are left out of the export, so the security code becomes column A of the
        // sheet.
        column(u"l_id"_qs, u"编号"_qs)->setVisible(false);
        column(u"vc_zqdm"_qs, u"证券代码"_qs);
        column(u"vc_zqjc"_qs, u"证券名称"_qs);
        plat::ColumnEh *market = column(u"l_sclb"_qs, u"市场"_qs);
        // Keys and captions match by position: 1 shows 上海 and 2 shows 深圳. The third record holds
        // 3, which has no caption and is exported as an empty cell.
        market->keyList()->setCommaText(u"1,2"_qs);
        market->pickList()->setCommaText(u"上海,深圳"_qs);
        column(u"en_cb"_qs, u"成本"_qs);
        column(u"d_rq"_qs, u"日期"_qs);
        column(u"d_js"_qs, u"交收"_qs);
        column(u"c_ok"_qs, u"确认"_qs);
        // The display formats reach the workbook as number formats. The CSV ignores them: the cost
        // appears as 1234.5, not 1,234.50, and the settlement date in the plain form.
        ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        ds->fieldByName(u"d_js"_qs)->setDisplayFormat(u"yyyy年mm月dd日 hh:nn"_qs);
        // One frozen data column, set before multi-selection brings in its check-box column. The
        // workbook must still report 1.
        grid->setFrozenCols(1);
        frame->SetLookField(u"l_id"_qs);
        frame->SetMultiSelect(true);
        ds->setSort(u"vc_zqdm ASC"_qs);
        // A fatal failure in SetUp keeps the test body from running, so no test writes without a
        // folder.
        ASSERT_TRUE(dir.isValid());
    }

    // Builds the path without creating anything. A name may contain a folder, which the failure
    // test uses to point at one that does not exist.
    QString file(const QString &name) const { return dir.filePath(name); }

    // Deletes the folder with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// The UTF-8 byte order mark comes first, and rows end in CR LF. Cells with a comma, quote or line
// break are quoted, with inner quotes doubled. A date at midnight has no time part, while 09:30 is
// written with seconds. Null gives an empty cell, for the Boolean too, so it stays distinct from
// FALSE.
const QByteArray ExpectedCsv = QByteArray("\xEF\xBB\xBF") + u"证券代码,证券名称,市场,成本,日期,交收,确认\r\n"
                                                                "000001,\"平安, \"\"银行\"\"\",深圳,-0.25,2024-01-03 09:30:00,,FALSE\r\n"
                                                                "600000,浦发银行,上海,1234.5,2024-01-02,2024-01-03 15:00:00,TRUE\r\n"
                                                                "\"A\r\nB\",,,,,,\r\n"_qs.toUtf8();

} // namespace

TEST_F(ExportTest, CsvIsTheListAsShownByteForByte)
{
    const int current = ds->recNo();
    const TListSnapshot snapshot(*frame->DBGridEh1());
    const duredoz::TExportResult r = ExportList(snapshot, file(u"list.csv"_qs), TExportFormat::Csv);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The count covers the records and not the title row.
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(readAll(file(u"list.csv"_qs)), ExpectedCsv);
    EXPECT_EQ(ds->recNo(), current) << "the grid's record does not move";
}

TEST_F(ExportTest, XlsxKeepsTypesFormatsAndTheFrozenTitleRow)
{
    // Moves off the first record, so an export that left the grid at the top would be noticed.
    ds->setRecNo(2);
    const TListSnapshot snapshot(*frame->DBGridEh1());
    // The empty argument is the progress callback, which can be left out. The last one names the
    // sheet.
    const duredoz::TExportResult r = ExportList(snapshot, file(u"list.xlsx"_qs), TExportFormat::Xlsx, {}, u"持仓"_qs);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(ds->recNo(), 2);

    const XlsxBook book = readXlsx(file(u"list.xlsx"_qs));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const XlsxSheet &sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, u"持仓"_qs);
    EXPECT_EQ(sheet.frozenRows, 1);
    EXPECT_EQ(sheet.frozenColumns, 1) << "the grid's frozen data column; the check-box column is not exported";

    // The text is the value as stored in the sheet, not as displayed: a Boolean is "0" or "1" and
    // a date its day number. The format is compared for number cells only.
    struct Expect {
        const char *ref;
        XlsxCell::Type type;
        QString text;
        QString format;
    };
    // The letters follow the visible columns: A code, B name, C market, D cost, E date, F
    // settlement, G confirmation. Row 1 holds the titles, so record id 2 is in row 2. Null values
    // leave no cell at all, and A5 shows that nothing follows the third record. In E3, 45293 is 2
    // January 2024.
    const Expect cells[] = {
        {"A1", XlsxCell::String, u"证券代码"_qs, {}},
        {"G1", XlsxCell::String, u"确认"_qs, {}},
        {"A2", XlsxCell::String, u"000001"_qs, {}}, // a code keeps its leading zeros
        {"B2", XlsxCell::String, u"平安, \"银行\""_qs, {}},
        {"C2", XlsxCell::String, u"深圳"_qs, {}},
        {"D2", XlsxCell::Number, u"-0.25"_qs, u"#,##0.00"_qs},
        {"F2", XlsxCell::Missing, {}, {}},
        {"G2", XlsxCell::Boolean, u"0"_qs, {}},
        {"C3", XlsxCell::String, u"上海"_qs, {}},
        {"D3", XlsxCell::Number, u"1234.5"_qs, u"#,##0.00"_qs},
        {"E3", XlsxCell::Number, u"45293"_qs, u"yyyy-mm-dd"_qs},
        {"G3", XlsxCell::Boolean, u"1"_qs, {}},
        {"B4", XlsxCell::Missing, {}, {}},
        {"C4", XlsxCell::Missing, {}, {}}, // a code without a caption shows nothing
        {"A5", XlsxCell::Missing, {}, {}},
    };
    for (const Expect &e : cells) {
        const XlsxCell c = sheet.cell(QString::fromLatin1(e.ref));
        EXPECT_EQ(c.type, e.type) << e.ref;
        EXPECT_EQ(c.text, e.text) << e.ref;
        if (e.type == XlsxCell::Number) {
            EXPECT_EQ(c.numberFormat, e.format) << e.ref;
        }
    }
    EXPECT_TRUE(sheet.cell(u"A1"_qs).bold);
    EXPECT_FALSE(sheet.cell(u"A2"_qs).bold);
    EXPECT_EQ(sheet.cell(u"A4"_qs).text, u"A\r\nB"_qs);

    // Dates are Excel's day numbers, which from 1900-03-01 on are the platform's.
    const XlsxCell withTime = sheet.cell(u"E2"_qs);
    EXPECT_EQ(withTime.type, XlsxCell::Number);
    // 09:30 is the fraction 570/1440 of a day, which has no exact binary form, so a small
    // tolerance is allowed.
    EXPECT_NEAR(withTime.text.toDouble(), day(2024, 1, 3, 9, 30), 1e-9);
    // The field has no display format, so the value decides: this one has a time and gets the long
    // format, while E3 at midnight gets the date alone.
    EXPECT_EQ(withTime.numberFormat, u"yyyy-mm-dd hh:mm:ss"_qs);
    const XlsxCell formatted = sheet.cell(u"F3"_qs);
    EXPECT_NEAR(formatted.text.toDouble(), day(2024, 1, 3, 15), 1e-9);
    EXPECT_EQ(formatted.numberFormat, u"yyyy\"年\"mm\"月\"dd\"日\" hh:mm"_qs);
}

// Texts that XML cannot carry as they are, or that a parser would change, read back as
// they were; a sheet name with XML's special characters too.
TEST_F(FrameTest, XlsxTextsReadBackAsWritten)
{
    // Each text has its own trap: outer spaces may be trimmed, _x0041_ would be read as an escaped
    // "A", control characters and U+FFFF are not allowed in XML, and a parser turns CR LF into LF.
    const QString texts[] = {
        u"  前导空格"_qs, u"尾随空格 "_qs, u"a<b>&c\"d'"_qs, u"_x0041_ stays literal"_qs, u"tab\there"_qs,
        u"bell\x07 and \x1f"_qs, u"non-character "_qs + QChar(0xFFFF), u"line\r\nbreak"_qs, u"😀 outside the BMP"_qs,
    };
    QList<QList<Variant>> rows;
    for (int i = 0; i < int(std::size(texts)); ++i)
        rows.append({i + 1, texts[i]});
    // No columns are designed here, so the grid has one for each field: A is the id and B the
    // text.
    bind(makeRecordset({intField(u"l_id"_qs), textField(u"vc_name"_qs)}, rows));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"texts.xlsx"_qs);
    ASSERT_TRUE(ExportList(TListSnapshot(*frame->DBGridEh1()), path, TExportFormat::Xlsx, {}, u"A&B<\"C\">"_qs).ok);
    const XlsxBook book = readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheets[0].name, u"A&B<\"C\">"_qs);
    for (int i = 0; i < int(std::size(texts)); ++i) {
        // The title takes row 1, so text 0 is in B2.
        const XlsxCell c = book.sheets[0].cell(u"B%1"_qs.arg(i + 2));
        EXPECT_EQ(c.type, XlsxCell::String) << i;
        EXPECT_EQ(c.text, texts[i]) << i;
    }
}

TEST_F(ExportTest, ChosenRowsOnlyInTheOrderGiven)
{
    TListSnapshot snapshot(*frame->DBGridEh1());
    // Positions count from 1 in the sorted list: 1 is 000001 and 3 is the code with the line
    // break. 9 is dropped without an error.
    snapshot.choosePositions({1, 3, 9}); // 9 is past the list's end
    ASSERT_TRUE(ExportList(snapshot, file(u"some.csv"_qs), TExportFormat::Csv).ok);
    const QList<QByteArray> lines = readAll(file(u"some.csv"_qs)).split('\n');
    ASSERT_EQ(lines.size(), 5); // title, two rows (the second has a line break), the end
    EXPECT_TRUE(lines[1].startsWith("000001,"));
    EXPECT_EQ(lines[2], "\"A\r");

    // The choice stays in the snapshot, so the second export writes the same two rows.
    ASSERT_TRUE(ExportList(snapshot, file(u"some.xlsx"_qs), TExportFormat::Xlsx).ok);
    const XlsxBook book = readXlsx(file(u"some.xlsx"_qs));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets[0].cell(u"A2"_qs).text, u"000001"_qs);
    EXPECT_EQ(book.sheets[0].cell(u"A3"_qs).text, u"A\r\nB"_qs);
    EXPECT_EQ(book.sheets[0].cell(u"A4"_qs).type, XlsxCell::Missing);
}

TEST_F(ExportTest, CancellingOrFailingLeavesTheFileAsItWas)
{
    // Linux lists the open descriptors of the process here. The count is taken before the exports
    // and compared afterwards to show that none was left open.
    const int openFiles = int(QDir(u"/proc/self/fd"_qs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Xlsx}) {
        const QString target = file(format == TExportFormat::Csv ? u"old.csv"_qs : u"old.xlsx"_qs);
        {
            // The inner block closes this file before the export starts, so its content is on disk
            // and its descriptor is not counted.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const TListSnapshot snapshot(*frame->DBGridEh1());
        // The callback returns false at its first call, which asks the export to stop. The result
        // is then cancelled and not ok, with the old content untouched.
        const duredoz::TExportResult r = ExportList(snapshot, target, format, [](int, int) { return false; });
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(readAll(target), "keep");
    }
    // The two files are the old ones. Hidden entries are included so that a temporary file with a
    // leading dot would be counted too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no part files are left";
    EXPECT_EQ(QDir(u"/proc/self/fd"_qs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), openFiles)
        << "a cancelled workbook's temporary files are closed";

    for (const QString &name : {u"missing/x.csv"_qs, u"missing/x.xlsx"_qs}) {
        // The format comes from the file name's extension. A missing folder is a failure and not a
        // cancellation, so both flags are false and the error text is set.
        const duredoz::TExportResult r = ExportList(TListSnapshot(*frame->DBGridEh1()), file(name), duredoz::ExportFormatFor(name));
        EXPECT_FALSE(r.ok) << name.toStdString();
        EXPECT_FALSE(r.cancelled);
        // The file and the reason, in the operator's words.
        EXPECT_EQ(r.error, u"无法写入文件“%1”：文件夹不存在"_qs.arg(QDir::toNativeSeparators(file(name))));
    }
}

TEST_F(ExportTest, AnEmptyOrClosedListGivesTheTitleRow)
{
    // The ids run from 1 to 3, so the filter leaves no record. The fields remain, and with them
    // the titles. resync() brings the data set in line with the filtered recordset.
    ds->recordset()->setFilter(u"l_id > 9"_qs);
    ds->resync();
    ASSERT_TRUE(ExportList(TListSnapshot(*frame->DBGridEh1()), file(u"empty.csv"_qs), TExportFormat::Csv).ok);
    EXPECT_EQ(readAll(file(u"empty.csv"_qs)), QByteArray("\xEF\xBB\xBF") + u"证券代码,证券名称,市场,成本,日期,交收,确认\r\n"_qs.toUtf8());
    ds->close();
    ASSERT_TRUE(ExportList(TListSnapshot(*frame->DBGridEh1()), file(u"closed.xlsx"_qs), TExportFormat::Xlsx).ok);
    const XlsxBook book = readXlsx(file(u"closed.xlsx"_qs));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets[0].cells.size(), 0) << "a closed data set has no fields: no columns either";
}

TEST(ExportTexts, DecimalsInTheirPlainExactForm)
{
    const plat::Int128 big = plat::Int128(1) << 100; // beyond 64 bits
    // The value is the units divided by ten to the power of the scale. 125000 at scale 4 is 12.5
    // with the trailing zeros dropped, 5 at scale 2 is padded to 0.05, and -10000 at scale 4 is -1
    // without a point.
    const std::tuple<plat::Int128, int, const char *> cases[] = {
        {0, 0, "0"}, {0, 4, "0"}, {-25, 2, "-0.25"}, {5, 2, "0.05"}, {125000, 4, "12.5"}, {-10000, 4, "-1"},
        {123, 0, "123"}, {big, 2, "12676506002282294014967032053.76"}, {-big, 30, "-1.267650600228229401496703205376"},
    };
    for (const auto &[units, scale, text] : cases) {
        // The leading x proves that the function appends and does not overwrite what is already
        // there.
        std::string out = "x";
        plat::exportparts::appendPlainDecimal(out, units, scale);
        EXPECT_EQ(out, std::string("x") + text) << text;
    }
}

TEST(ExportFormats, PlatformFormatsBecomeExcelFormats)
{
    using plat::exportparts::excelDateFormat;
    using plat::exportparts::excelNumberFormat;
    // A comma at the start asks for thousands grouping and becomes #,##0, so ",0.00" turns into
    // "#,##0.00". Sections between semicolons are converted one by one, characters such as 元 are
    // put in quotes, and texts already quoted stay as they are.
    const std::pair<QString, QString> numbers[] = {
        {u",##0.00"_qs, u"#,##0.00"_qs},
        {u"#,##0.00"_qs, u"#,##0.00"_qs},
        {u",0.00"_qs, u"#,##0.00"_qs},
        {u"#,##0"_qs, u"#,##0"_qs},
        {u"0.000"_qs, u"0.000"_qs},
        {u"0.00;-0.00;\"零\""_qs, u"0.00;-0.00;\"零\""_qs},
        {u"0.00元"_qs, u"0.00\"元\""_qs},
        {u",##0.00;(,##0.00)"_qs, u"#,##0.00;(#,##0.00)"_qs},
        {u"0.00E+00"_qs, u"0.00E+00"_qs},
    };
    for (const auto &[platform, excel] : numbers)
        EXPECT_EQ(excelNumberFormat(platform), excel) << platform.toStdString();
    // Minutes are nn on the platform but mm in Excel, which tells them from months by the hour
    // next to them. Milliseconds become zeros, and the single letter c stands for the full date
    // and time.
    const std::pair<QString, QString> dates[] = {
        {u"yyyy-mm-dd"_qs, u"yyyy-mm-dd"_qs},
        {u"yyyy-mm-dd hh:nn:ss"_qs, u"yyyy-mm-dd hh:mm:ss"_qs},
        {u"yyyy年mm月dd日"_qs, u"yyyy\"年\"mm\"月\"dd\"日\""_qs},
        {u"hh:nn:ss.zzz"_qs, u"hh:mm:ss.000"_qs},
        {u"yy/m/d h:nn am/pm"_qs, u"yy/m/d h:mm AM/PM"_qs},
        {u"c"_qs, u"yyyy-mm-dd hh:mm:ss"_qs},
    };
    for (const auto &[platform, excel] : dates)
        EXPECT_EQ(excelDateFormat(platform), excel) << platform.toStdString();
}
