/*
 * Feeds the CSV reader byte arrays made in memory and compares the rows, or the error text, with
 * what is expected. Most cases go through readBytes, which opens a reader, turns each row into a
 * line such as "2: a|b" and hands back the message when reading fails. The encoding check and the
 * large file use CsvReader directly, because they need its own methods or a sink that stops early.
 * Reasons are matched by a part of the message only.
 */
#include "tests/sheets/SheetFixture.h"

#include "platform/sheets/CsvReader.h"

#include <QBuffer>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

const QString kText = u"证券代码,证券名称,收盘价\r\n000001,平安银行,10.50\r\n600000,浦发银行,\"1,234.5\"\r\n"_qs;
// The number before the colon is the row's number in the file, and the bar separates cells. The
// quoted 1,234.5 stays one cell although it contains the separator.
const QStringList kRows = {u"1: 证券代码|证券名称|收盘价"_qs, u"2: 000001|平安银行|10.50"_qs, u"3: 600000|浦发银行|1,234.5"_qs};

struct Encoded {
    const char *name;
    QByteArray bytes;
    plat::CsvReader::Encoding encoding;
};

QByteArray encoded(QStringConverter::Encoding e, bool bom)
{
    QStringEncoder enc(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(kText);
}

// GB18030 is not among QStringConverter's encoding values, so the encoder is asked for by name.
QByteArray gb18030(const QString &text)
{
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

// No sheet is read here, so the reader must know the encoding before its first row. The copy is
// there because QBuffer wants an array it may change.
plat::CsvReader::Encoding encodingOf(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return plat::CsvReader(&b).encoding();
}

} // namespace

TEST(CsvReader, ReadsEveryEncodingItIsGivenAlike)
{
    using E = plat::CsvReader::Encoding;
    const Encoded cases[] = {
        {"UTF-8", encoded(QStringConverter::Utf8, false), E::Utf8},
        {"UTF-8 with BOM", encoded(QStringConverter::Utf8, true), E::Utf8},
        {"UTF-16LE with BOM", encoded(QStringConverter::Utf16LE, true), E::Utf16LE},
        {"UTF-16BE with BOM", encoded(QStringConverter::Utf16BE, true), E::Utf16BE},
        {"GB18030", gb18030(kText), E::Gb18030},
    };
    for (const Encoded &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(readBytes(c.bytes, &error), kRows) << error.toStdString();
        EXPECT_EQ(encodingOf(c.bytes), c.encoding);
    }
}

TEST(CsvReader, RefusesBytesOfNoEncodingItKnows)
{
    // Arrays with NUL bytes are given their length, as the constructor would otherwise stop at the
    // first one. The literal after the UTF-8 mark is split because the "a" would be read as part
    // of the hex escape. Chopping one byte leaves half of a two-byte character at the end.
    const struct {
        const char *name;
        QByteArray bytes;
        const char16_t *reason;
    } cases[] = {
        {"neither UTF-8 nor GB18030", QByteArray("a,b\r\n\xFF\xFE\xFD,c\r\n"), u"既不是 UTF-8 也不是 GB18030"},
        {"GB18030 cut in a character", gb18030(u"代码\r\n证"_qs).chopped(1), u"既不是 UTF-8 也不是 GB18030"},
        {"a BOM that lies", QByteArray("\xEF\xBB\xBF" "a\r\n\xB5\xC4\r\n"), u"标明为 UTF-8"},
        {"UTF-16 of an odd length", QByteArray("\xFF\xFE" "a\0b", 5), u"不是偶数"},
        {"binary with NUL bytes", QByteArray("ab\0cd\n", 6), u"空字符"},
        {"an old Excel workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest"), u".xls"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Rows read before the bad bytes do not count: a failure gives an empty list.
        EXPECT_TRUE(readBytes(c.bytes, &error).isEmpty());
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.reason))) << error.toStdString();
    }
}

TEST(CsvReader, FindsTheSeparatorAndReadsQuotedFieldsAsSpreadsheetsWriteThem)
{
    // Row numbers count records, not text lines: a field with a line break inside leaves the next
    // record at 3. The sep= line is not counted, while in "a\n\n,,\nb" the empty line and the one
    // with only separators are, so b is row 4.
    const struct {
        const char *name;
        QByteArray text;
        QStringList rows;
    } cases[] = {
        {"semicolons", "a;b;c\n1;2,5;3\n", {u"1: a|b|c"_qs, u"2: 1|2,5|3"_qs}},
        {"tabs", "a\tb\n1\t\"x\ty\"\n", {u"1: a|b"_qs, u"2: 1|x\ty"_qs}},
        {"a sep= line names it", "sep=;\na,b;c\n", {u"1: a,b|c"_qs}},
        {"doubled quotes and a line break inside quotes",
         "a,b\r\n\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nnext,row\r\n",
         {u"1: a|b"_qs, u"2: say \"hi\"|two\r\nlines"_qs, u"3: next|row"_qs}},
        {"CR alone ends lines", "a,b\r1,2\r", {u"1: a|b"_qs, u"2: 1|2"_qs}},
        {"empty lines are skipped but counted", "a\n\n,,\nb", {u"1: a"_qs, u"4: b"_qs}},
        {"trailing empty fields are dropped, inner ones kept", "a,,c,,\n", {u"1: a||c"_qs}},
        {"text after a closing quote stays", "\"ab\"cd,e\n", {u"1: abcd|e"_qs}},
        {"a quote inside an unquoted field is a character", "12\"3,x\n", {u"1: 12\"3|x"_qs}},
        {"no line break at the end", "a,\"b\"", {u"1: a|b"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(readBytes(c.text, &error), c.rows) << error.toStdString();
    }
}

TEST(CsvReader, KeepsLimitsAndSaysWhereTheyWereMet)
{
    plat::SheetLimits limits;
    limits.maxColumns = 4;
    limits.maxCellChars = 10;
    limits.maxRows = 3;
    const struct {
        const char *name;
        QByteArray text;
        const char16_t *reason;
    } cases[] = {
        {"an unterminated quote", "a,b\n\"ab\n", u"第 2 行的引号未闭合"},
        {"too many columns", "a,b\n1,2,3,4,5\n", u"第 2 行超过 4 列"},
        {"a cell too long", "a\n12345678901\n", u"第 2 行第 1 列的内容超过 10 个字符"},
        {"too many rows", "a\nb\nc\nd\n", u"超过 3 行"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        readBytes(c.text, &error, limits);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.reason))) << error.toStdString();
    }
}

TEST(CsvReader, ReadsALargeFileInChunksAndStopsWhenTheSinkSaysSo)
{
    // Records split across the reader's chunks in every way, GB18030 characters too.
    QString text = u"代码,名称\n"_qs;
    // Every record has a line break inside its quotes, and the counter's growing digits change the
    // record length, which shifts where chunks cut.
    for (int i = 0; i < 60000; ++i)
        text += u"%1,\"证券\n%2\"\n"_qs.arg(i, 6, 10, QLatin1Char('0')).arg(i);
    QByteArray bytes = gb18030(text);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    plat::CsvReader reader(&b);
    qint64 rows = 0, last = 0;
    bool same = true;
    reader.readSheet(0, [&](const plat::SheetRow &r) {
        // Row 1 is the heading and row 2 holds i = 0, hence the 2 taken off. One flag gathers the
        // result instead of an expectation per row.
        if (r.number > 1)
            same = same && r.cells[1].text == u"证券\n%1"_qs.arg(r.number - 2);
        last = r.number;
        // False on the 50000th call ends the reading, with some 10000 records still unread; the
        // heading is among the rows counted.
        return ++rows < 50000;
    });
    EXPECT_TRUE(same);
    EXPECT_EQ(rows, 50000);
    EXPECT_EQ(last, 50000);
    EXPECT_EQ(reader.description(), u"CSV，GB18030，逗号分隔"_qs);
}
