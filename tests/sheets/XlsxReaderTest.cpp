/*
 * Feeds workbooks built in memory to the XLSX reader and compares either the rows, as text, or the
 * message of the refusal. workbookOf makes the packages that need only sheets and strings, while
 * zipOf makes those where a test must control part names, relationships or compression. Most
 * reading goes through readBytes; the relationship test builds the reader itself because it also
 * asks for its hidden sheets, date system and description. The tests share no state, and the
 * tighter limits below apply only to the table of refused files.
 */
#include "tests/sheets/SheetFixture.h"

#include "platform/sheets/XlsxReader.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

plat::SheetLimits smallLimits()
{
    plat::SheetLimits l;
    // 64 << 20 is 67108864 bytes. The refusal table leans on this value: its 50 MiB sheet must
    // stay under it, so that the ratio is what gets refused, and its 65 MiB part must go over it.
    l.maxPartBytes = 64 << 20;
    return l;
}

// Drops the rows and keeps the message alone. A file that is accepted leaves the message empty,
// which contains none of the expected reasons, so wrongly accepting a file fails the test too.
QString refusal(const QByteArray &bytes, const plat::SheetLimits &limits = smallLimits())
{
    QString error;
    readBytes(bytes, &error, limits);
    return error;
}

} // namespace

TEST(XlsxReader, ReadsEveryKindOfCellAsTheFileKeepsIt)
{
    // The gaps matter as much as the values: B1 is left out and must still take its place between
    // the bars, row 2 is absent and gives no line, and I3 has a style but no content and adds
    // nothing at the end of its row. F3 has both a formula and a value, so the value 2469 is read;
    // H3 has no value, so its formula is.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>内联</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>1234.5</v></c><c r=\"C3\" s=\"1\"><v>46377</v></c>"
        "<c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"F3\"><f>B3*2</f><v>2469</v></c><c r=\"G3\" t=\"str\"><f>A3&amp;\"x\"</f><v>000001x</v></c>"
        "<c r=\"H3\"><f>SUM(B1:B2)</f></c><c r=\"I3\" s=\"2\"/></row>"
        // No references: cells follow one another, rows too.
        "<row><c t=\"s\"><v>2</v></c><c t=\"s\"><v>3</v></c></row>"
        "<row r=\"9\"><c r=\"B9\" t=\"inlineStr\"><is><r><t>富</t></r><r><t>文本</t></r><rPh><t>ふ</t></rPh></is></c></row>";
    // Cells refer to these by position, from 0. The third is a whole si element whose runs join to
    // one text without the phonetic x. In the fourth, _x000D__x000A_ decodes to a carriage return
    // and line feed, while _x005F_ is an escaped underscore: _x005F_x0041_ must end as the text
    // _x0041_ and not be decoded again to A.
    const QByteArray book = workbookOf({{u"持仓"_qs, rows}},
                                       {u"证券代码"_qs, u"000001"_qs, u"<si><r><t>两</t></r><r><t>段</t></r><rPh sb=\"0\"><t>x</t></rPh></si>"_qs,
                                        u"行一_x000D__x000A_行二 a_x005F_x0041_b"_qs});
    QString error;
    EXPECT_EQ(readBytes(book, &error),
              (QStringList{u"1: 证券代码||内联"_qs, u"3: 000001|#1234.5|#46377|?1|!#N/A|#2469|000001x|=SUM(B1:B2)"_qs,
                           u"4: 两段|行一\r\n行二 a_x0041_b"_qs, u"9: |富文本"_qs}))
        << error.toStdString();
}

// No part is at its customary path, so only following the relationships can find the sheets.
TEST(XlsxReader, FindsItsSheetsThroughTheRelationshipsAndKnowsTheDateSystem)
{
    // Prefixed names, the workbook where the package's relationships say, a hidden sheet.
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray zip = zipOf({
        {u"_rels/.rels"_qs, "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"r1\" Type=\"" + rel + "/officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
        {u"book/main.xml"_qs, "<x:workbook xmlns:x=\"" + main + "\" xmlns:r=\"" + rel + "\"><x:workbookPr date1904=\"1\"/><x:sheets>"
                              "<x:sheet name=\"隐藏\" sheetId=\"1\" state=\"hidden\" r:id=\"a\"/>"
                              "<x:sheet name=\"价格\" sheetId=\"2\" r:id=\"b\"/></x:sheets></x:workbook>"},
        {u"book/_rels/main.xml.rels"_qs, "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                         "<Relationship Id=\"a\" Type=\"" + rel + "/worksheet\" Target=\"s/one.xml\"/>"
                                         "<Relationship Id=\"b\" Type=\"" + rel + "/worksheet\" Target=\"../book/s/two.xml\"/>"
                                         "</Relationships>"},
        {u"book/s/one.xml"_qs, "<x:worksheet xmlns:x=\"" + main + "\"><x:sheetData><x:row><x:c><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>"},
        {u"book/s/two.xml"_qs, "<x:worksheet xmlns:x=\"" + main + "\"><x:sheetData><x:row r=\"2\"><x:c r=\"B2\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>"},
    });
    // QBuffer wants a pointer to a non-const array. Copy, buffer and reader are declared in this
    // order so that each outlives the one that uses it.
    QByteArray copy = zip;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    plat::XlsxReader reader(&b);
    EXPECT_TRUE(reader.date1904());
    EXPECT_EQ(reader.hiddenSheets(), 1);
    EXPECT_EQ(readAll(reader), (QStringList{u"2: |#7"_qs}));
    // Index 0 is the second sheet of the file: hidden sheets are not counted. With one sheet left,
    // the rows above have no name line either.
    EXPECT_EQ(reader.sheetName(0), u"价格"_qs);
    EXPECT_TRUE(reader.description().contains(u"1 个隐藏的工作表"_qs));
}

TEST(XlsxReader, RefusesDamagedAndHostileWorkbooksWithinBoundedTime)
{
    // Fully expanded, lol3 is only 10 × 10 × 3 = 300 characters. The refusal must therefore come
    // from the declaration itself, not from a size limit.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                              "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                              "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
                              "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol3;</t></is></c></row></sheetData></worksheet>";
    // A sound workbook, used below with its last 30 bytes cut off. That damages the record at the
    // end of a zip from which its directory is found.
    QByteArray book = workbookOf({{u"a"_qs, QByteArray()}});
    // Fifty megabytes of blanks in a sheet: well within the part's limit, but at a ratio of
    // about a thousand.
    const QByteArray bomb = workbookOf({{u"a"_qs, QByteArray(50 << 20, ' ')}});
    // Each reason is a fragment of the message. Several cases sit just past a limit: XFE is column
    // 24 × 676 + 6 × 26 + 5 = 16385, one after XFD, and row 1048577 is one after the last. The 65
    // MiB part is stored uncompressed, which keeps its ratio near one and leaves size as the only
    // reason.
    const struct {
        const char *name;
        QByteArray bytes;
        const char16_t *reason;
    } cases[] = {
        {"a billion laughs", zipOf({{u"xl/workbook.xml"_qs, "<workbook><sheets><sheet name=\"a\" r:id=\"r\" xmlns:r=\"x\"/></sheets></workbook>"},
                                   {u"xl/_rels/workbook.xml.rels"_qs, "<Relationships><Relationship Id=\"r\" Type=\"x/worksheet\" Target=\"s.xml\"/></Relationships>"},
                                   {u"xl/s.xml"_qs, laughs}}),
         u"文档类型声明"},
        {"a zip bomb", bomb, u"压缩比异常"},
        {"a part larger than allowed", zipOf({{u"xl/workbook.xml"_qs, QByteArray(65 << 20, ' '), true}}), u"解压后超过"},
        {"a column past XFD", workbookOf({{u"a"_qs, "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"}}), u"单元格引用“XFE1”无效"},
        {"a row past Excel's last", workbookOf({{u"a"_qs, "<row r=\"1048577\"><c><v>1</v></c></row>"}}), u"超过 1048576 行"},
        {"rows out of order", workbookOf({{u"a"_qs, "<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"/>"}}), u"第 2 行出现在第 5 行之后"},
        {"a shared string that is not there", workbookOf({{u"a"_qs, "<row><c t=\"s\"><v>4</v></c></row>"}}, {u"x"_qs}), u"不存在的共享字符串"},
        {"malformed XML", workbookOf({{u"a"_qs, "<row><c><v>1</c></row>"}}), u"不是有效的 XML"},
        {"a truncated zip", book.left(book.size() - 30), u"不是有效的 XLSX"},
        {"a zip that is no workbook", zipOf({{u"readme.txt"_qs, "hello"}}), u"没有 xl/workbook.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        // Started once the table's bytes exist, so the five seconds cover opening and reading
        // alone.
        t.start();
        const QString error = refusal(c.bytes);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.reason))) << error.toStdString();
        EXPECT_LT(t.elapsed(), 5000);
    }
}

TEST(XlsxReader, AMillionEmptyRowsGiveNoRowInBoundedTimeAndMemory)
{
    QByteArray rows;
    // The rows take about 17 million bytes, 11 characters plus the digits of the number each, so
    // the array never has to grow while it is filled.
    rows.reserve(30 << 20);
    for (int r = 1; r <= 1000000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"/>";
    rows += "<row r=\"1000001\"><c><v>1</v></c></row>";
    // Stored, the part has no ratio to object to and must be read to its end. Deflated, the same
    // repetitive rows may be refused, and either outcome passes.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const QByteArray zip = zipOf({
            {u"xl/workbook.xml"_qs, "<workbook xmlns:r=\"" + rel + "\"><sheets><sheet name=\"a\" r:id=\"r\"/></sheets></workbook>"},
            {u"xl/_rels/workbook.xml.rels"_qs, "<Relationships><Relationship Id=\"r\" Type=\"" + rel + "/worksheet\" Target=\"s.xml\"/></Relationships>"},
            {u"xl/s.xml"_qs, "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>", stored},
        });
        QElapsedTimer t;
        t.start();
        QString error;
        const QStringList read = readBytes(zip, &error);
        // It reads through to its one row, unless its ratio gives it away first.
        if (error.isEmpty())
            EXPECT_EQ(read, (QStringList{u"1000001: #1"_qs}));
        else
            EXPECT_TRUE(!stored && error.contains(u"压缩比异常"_qs)) << error.toStdString();
        EXPECT_LT(t.elapsed(), 5000);
    }
}
