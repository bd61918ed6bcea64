/*
 * Feeds rowset XML to readRowsetXml and checks the record set or the error that comes back. Small
 * builders paste column declarations and rows into a fixed document head, so a test states just
 * the part it is about. Documents meant to be read mostly go through load, those meant to be
 * refused through expectRefused, which also looks for given words in the error. Several tests hand
 * the result to writeRowsetXml and read it again, to show that nothing is lost on the way. The
 * final test lays its input against unreadable memory, where one read too many ends the process.
 */
#include "platform/data/RowsetXml.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

using namespace plat;

namespace {

// A whole row as one string: "1|abc|Null".
QString rowText(const Recordset &rs, int position)
{
    QStringList out;
    // Columns count from 0 while the row position counts from 1. A missing value is shown as Null,
    // so a text column holding the word Null would look the same here.
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const Variant v = rs.valueAt(position, c);
        out << (v.isNull() ? u"Null"_qs : v.toString());
    }
    return out.join(u'|');
}

QStringList allRows(const Recordset &rs)
{
    QStringList out;
    // The last position is recordCount itself, hence <=.
    for (int p = 1; p <= rs.recordCount(); ++p)
        out << rowText(rs, p);
    return out;
}

// Ends inside the open row element type: whoever uses it must append the columns, then close
// s:ElementType and s:Schema before the data.
const char *const Head = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                         "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                         "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                         "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly' rs:updatable='true'>";

// The datatype argument is pasted in as raw attribute text, so one string can carry several
// attributes, such as a type with its precision and scale. Nothing is escaped.
QByteArray attributeType(const char *name, const char *datatype)
{
    return QByteArray("<s:AttributeType name='") + name + "'><s:datatype " + datatype + "/></s:AttributeType>";
}

// l_id int, vc_name string, en_je decimal(18,2).
QByteArray threeFields(const char *rows)
{
    // The rows are pasted in as markup, so they may hold pending changes, comments or broken XML
    // as well as plain rows. With scale 2 declared, en_je='1.5' shows up as 1.50 in rowText.
    return QByteArray(Head) + attributeType("l_id", "dt:type='int'") + attributeType("vc_name", "dt:type='string'")
        + attributeType("en_je", "dt:type='number' rs:dbtype='decimal' rs:precision='18' rs:scale='2'")
        + "</s:ElementType></s:Schema><rs:data>" + rows + "</rs:data></xml>";
}

// The single column is named f, which is the name the error checks look for.
QByteArray oneField(const char *datatype, const char *rows)
{
    return QByteArray(Head) + attributeType("f", datatype) + "</s:ElementType></s:Schema><rs:data>" + rows
        + "</rs:data></xml>";
}

// A failure is recorded with EXPECT, which does not stop the test, and the null pointer is still
// returned. Callers therefore assert the result before they dereference it.
RecordsetPtr load(const QByteArray &xml)
{
    QString error;
    RecordsetPtr rs = readRowsetXml(xml, &error);
    EXPECT_TRUE(rs) << error.toStdString() << "\n" << xml.toStdString();
    return rs;
}

// Every |-separated part must be in the error of a refused document.
void expectRefused(const QByteArray &xml, const char *mentions)
{
    // The parts may stand anywhere in the message and in any order, so its wording can change as
    // long as the named column, row or value stays in it.
    QString error;
    EXPECT_FALSE(readRowsetXml(xml, &error)) << xml.toStdString();
    for (const QString &part : QString::fromUtf8(mentions).split(u'|'))
        EXPECT_TRUE(error.contains(part)) << "error: " << error.toStdString() << "\nwanted: " << part.toStdString();
}

// In an update, an attribute left out of the new row means "unchanged", so a value that became
// null has to be named in rs:forcenull. Row 2 changes en_je alone and keeps vc_name 'b'; row 5
// changes vc_name and loses its en_je. In an insert, a left-out attribute is simply null.
const char *const PendingRows =
    "<z:row l_id='1' vc_name='a' en_je='1.50'/>"
    "<rs:update><rs:original><z:row l_id='2' vc_name='b' en_je='2.50'/></rs:original>"
    "<z:row en_je='3.50'/></rs:update>"
    "<rs:update><rs:original><z:row l_id='5' vc_name='e' en_je='5.00'/></rs:original>"
    "<z:row vc_name='e2' rs:forcenull='en_je'/></rs:update>"
    "<rs:insert><z:row l_id='3' vc_name='c'/><z:row l_id='6'/></rs:insert>"
    "<rs:delete><z:row l_id='4' vc_name='d' en_je='4.00'/></rs:delete>";

TEST(RowsetXmlReader, PendingChangesLoadAsTheyAreNowAndAreWrittenBack)
{
    // Given a document with an updated, an inserted and a deleted row, when it is read, then
    // an updated row is its original overlaid with the changes, inserted rows count and the
    // deleted row is not shown; written and read again, the changes come back the same.
    RecordsetPtr rs = load(threeFields(PendingRows));
    ASSERT_TRUE(rs);
    // Rows keep the document's order. Row 2 is 2|b|2.50 overlaid with 3.50, row 5 is 5|e|5.00
    // overlaid with e2 and a forced null, and row 4 is missing because it is deleted.
    const QStringList now{u"1|a|1.50"_qs, u"2|b|3.50"_qs, u"5|e2|Null"_qs, u"3|c|Null"_qs, u"6|Null|Null"_qs};
    EXPECT_EQ(allRows(*rs), now);
    const QByteArray written = writeRowsetXml(*rs);
    // The update has to carry the changed column and no other, both inserted rows share one
    // rs:insert, and the deleted row is still written although allRows does not show it.
    for (const char *part : {"<rs:update>", "<rs:original>", "<z:row en_je='3.50'/>", "rs:forcenull='en_je'",
                             "<rs:insert>\n\t\t<z:row l_id='3' vc_name='c'/>\n\t\t<z:row l_id='6'/>\n\t</rs:insert>",
                             "<rs:delete>\n\t\t<z:row l_id='4' vc_name='d' en_je='4.00'/>"})
        EXPECT_TRUE(written.contains(part)) << part << "\n" << written.toStdString();
    RecordsetPtr back = load(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(allRows(*back), now);
    // Equal visible rows would not prove that the pending state survived, since it does not appear
    // in them. Identical bytes from a second writing do.
    EXPECT_EQ(writeRowsetXml(*back), written);
}

TEST(RowsetXmlReader, RefusesChangesItCannotPlace)
{
    // An update needs exactly one original and one changed row. Without the original there is
    // nothing to overlay, and with two it is open which of them the change belongs to.
    expectRefused(threeFields("<rs:update><z:row en_je='1'/></rs:update>"), "without its rs:original");
    expectRefused(threeFields("<rs:update><rs:original><z:row l_id='1'/></rs:original></rs:update>"),
                  "without the changed row");
    expectRefused(threeFields("<rs:update><rs:original><z:row l_id='1'/><z:row l_id='2'/></rs:original>"
                              "<z:row en_je='1'/></rs:update>"),
                  "more than one row");
}

TEST(RowsetXmlReader, RefusesHierarchicalRecordSets)
{
    // A chapter column names its child rowset in the schema; rows nest in rows.
    const QByteArray chapter = QByteArray(Head) + attributeType("l_id", "dt:type='int'")
        + "<s:ElementType name='holdings' content='eltOnly' rs:relation='010000000100000000000000'>"
        + attributeType("vc_zqdm", "dt:type='string'") + "</s:ElementType>"
        + "</s:ElementType></s:Schema><rs:data><z:row l_id='1'><holdings vc_zqdm='600000'/></z:row></rs:data></xml>";
    // The refusal names the child rowset, so the user can tell which column is at fault.
    expectRefused(chapter, "'holdings'|chapter");
    // Here the schema is flat and only the data nests, so the refusal has to come from reading the
    // rows, and it names the outer one.
    expectRefused(oneField("dt:type='int'", "<z:row f='1'><z:row f='2'/></z:row>"), "Row 1|nested");
}

TEST(RowsetXmlReader, AcceptsWhatTheFormatAllows)
{
    // There is one column, so each entry of values is the whole text of one row.
    struct Case {
        const char *name;
        const char *datatype;
        const char *rows;
        QStringList values;
    };
    // Line ends and blanks inside hex or base64 are skipped: AAEC gives 00 01 02 and AwQ= gives 03
    // 04. With scale 255 the column takes the most decimals that one of its rows needs, here nine,
    // and the other rows are padded, so 1e-3 becomes 0.001000000. The hour 24:00:00 is midnight of
    // the next day, also for dates before day zero, 1899-12-30. Comments, instructions and CDATA
    // between rows add no row.
    const Case cases[] = {
        {"HexAcrossLines", "dt:type='bin.hex'", "<z:row f='0A0b&#10;0C\n  0d\t0E'/>", {u"0a0b0c0d0e"_qs}},
        {"Base64AcrossLines", "dt:type='bin.base64'", "<z:row f='AAEC&#13;&#10;AwQ='/>", {u"0001020304"_qs}},
        {"UnknownScale", "dt:type='number' rs:dbtype='numeric' rs:precision='255' rs:scale='255'",
         "<z:row f='1.5'/><z:row f='-123456789.123456789'/><z:row f='7'/><z:row f='1e-3'/>",
         {u"1.500000000"_qs, u"-123456789.123456789"_qs, u"7.000000000"_qs, u"0.001000000"_qs}},
        {"UnknownPrecision", "dt:type='number' rs:dbtype='decimal' rs:precision='255' rs:scale='2'",
         "<z:row f='12345678901234567890123456.78'/>", {u"12345678901234567890123456.78"_qs}},
        {"Entities", "dt:type='string'", "<z:row f='&lt;&#x4e2d;&#25991;&gt; &amp;&apos;&quot; &#x1F600;'/>",
         {u"<中文> &'\" 😀"_qs}},
        {"MidnightEndsTheDay", "dt:type='dateTime'", "<z:row f='1899-12-28T24:00:00'/><z:row f='2024-01-01T24:00:00'/>",
         {u"1899-12-29"_qs, u"2024-01-02"_qs}},
        {"CommentsAndInstructions", "dt:type='int'", "<!-- a row --><?pi data?><z:row f='1'/><![CDATA[<x>]]>", {u"1"_qs}},
    };
    for (const Case &c : cases) {
        RecordsetPtr rs = load(oneField(c.datatype, c.rows));
        // ASSERT leaves the whole test, so the cases after a failed one do not run; the name tells
        // which one stopped it.
        ASSERT_TRUE(rs) << c.name;
        EXPECT_EQ(allRows(*rs), c.values) << c.name;
    }
    // Any unsigned 32-bit length is taken as given, the largest as "no limit", and either
    // comes back as it was read.
    const struct {
        // The value read is 64 bits wide because 4294967294 does not fit a signed 32-bit number.
        // Only the largest length turns into -1; a length of 0 stays 0.
        const char *length;
        qint64 read;
    } lengths[] = {{"0", 0}, {"40", 40}, {"2147483648", 2147483648}, {"4294967294", 4294967294}, {"4294967295", -1}};
    for (const auto &l : lengths) {
        // The pointer refers to a temporary that lives until the end of this full expression,
        // which covers the call. Kept in a variable of its own it would dangle.
        RecordsetPtr rs = load(oneField((QByteArray("dt:type='string' dt:maxLength='") + l.length + "'").constData(),
                                        "<z:row f='x'/>"));
        ASSERT_TRUE(rs) << l.length;
        EXPECT_EQ(rs->fieldInfo(0).maxLength, l.read) << l.length;
        RecordsetPtr back = load(writeRowsetXml(*rs));
        ASSERT_TRUE(back) << l.length;
        EXPECT_EQ(back->fieldInfo(0).maxLength, l.read) << l.length;
    }
    // Exact values keep the scale they needed, and come back the same.
    RecordsetPtr rs = load(oneField("dt:type='number' rs:dbtype='numeric' rs:precision='255' rs:scale='255'",
                                    "<z:row f='0.125'/><z:row f='3'/>"));
    ASSERT_TRUE(rs);
    // 0.125 needs three decimals, so the column gets scale 3 and the value 3 is held as 3.000.
    EXPECT_EQ(rs->fieldInfo(0).scale, 3);
    RecordsetPtr back = load(writeRowsetXml(*rs));
    ASSERT_TRUE(back);
    EXPECT_EQ(allRows(*back), allRows(*rs));
    // Each value within its declared precision, but at one scale they need more digits: the
    // column's precision grows to them, so that its written text reads back.
    rs = load(oneField("dt:type='number' rs:dbtype='numeric' rs:precision='4' rs:scale='255'",
                       "<z:row f='123.2'/><z:row f='1.25'/>"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldInfo(0).scale, 2);
    // 123.2 has four digits, but at the scale 2 that 1.25 calls for it becomes 123.20, which has
    // five. With the declared precision of 4 the written document would be refused when read back.
    EXPECT_EQ(rs->fieldInfo(0).precision, 5);
    EXPECT_EQ(allRows(*rs), (QStringList{u"123.20"_qs, u"1.25"_qs}));
    back = load(writeRowsetXml(*rs));
    ASSERT_TRUE(back);
    EXPECT_EQ(allRows(*back), allRows(*rs));
}

TEST(RowsetXmlReader, DecodesTheEncodingADocumentDeclares)
{
    const QString text = QString::fromUtf8(oneField("dt:type='string'", "<z:row f='招商银行 é'/>"));
    struct Case {
        const char *encoding;
        const char *declared;
    };
    // The first name picks the encoder, the second is what the document claims. GB18030 extends
    // GBK, which extends gb2312, so this text has the same bytes under each of the three names.
    for (const Case &c : {Case{"GB18030", "gb2312"}, Case{"GB18030", "GBK"}, Case{"ISO-8859-1", "ISO-8859-1"},
                          Case{"UTF-16LE", "UTF-16"}}) {
        const QString declared = QStringLiteral("<?xml version='1.0' encoding='%1'?>").arg(QLatin1StringView(c.declared));
        QStringEncoder encoder(c.encoding);
        ASSERT_TRUE(encoder.isValid()) << c.encoding;
        QString body = text;
        // Latin-1 has no Chinese characters, so that part is swapped for Latin letters. The é
        // stays: its single byte is not valid UTF-8 here, so a reader ignoring the declaration
        // would not get it right.
        if (QByteArray(c.encoding) == "ISO-8859-1")
            body.replace(u"招商银行"_qs, u"Zhaoshang"_qs);
        QByteArray bytes = encoder.encode(declared + body);
        // The name UTF-16 leaves the byte order open and the encoder writes no mark by default, so
        // the little-endian mark is put in front by hand.
        if (QByteArray(c.encoding) == "UTF-16LE")
            bytes.prepend("\xFF\xFE");
        RecordsetPtr rs = load(bytes);
        ASSERT_TRUE(rs) << c.declared;
        EXPECT_EQ(rs->valueAt(1, 0).toString(), body.contains(u"招商"_qs) ? u"招商银行 é"_qs : u"Zhaoshang é"_qs)
            << c.declared;
    }
    QByteArray unknown = "<?xml version='1.0' encoding='x-no-such-encoding'?>" + text.toUtf8();
    expectRefused(unknown, "x-no-such-encoding");
    // Bytes that the declared encoding does not have are refused, not replaced.
    QByteArray badGbk = "<?xml version='1.0' encoding='GBK'?>" + oneField("dt:type='string'", "<z:row f='\x81'/>");
    expectRefused(badGbk, "GBK");
}

TEST(RowsetXmlReader, RefusesWhatIsNotExactlyADocument)
{
    struct Case {
        const char *name;
        // Held as QByteArray and not as const char *, because one case contains a zero byte that
        // would end a C string early.
        QByteArray xml;
        const char *mentions;
    };
    // An accepted document; several structure cases break it in a single place, so nothing else
    // can cause the refusal.
    const QByteArray good = oneField("dt:type='int'", "<z:row f='1'/>");
    // Most numbers sit just past a limit. Currency is a 64-bit count of ten-thousandths, so it
    // ends at 922337203685477.5807; the longer negative value has fewer digits yet is too large,
    // so counting digits is not enough. 1234.5 at scale 2 is 1234.50, six digits against a
    // precision of 5, and 1.2345e3 is the same number. For RawNul the zero byte is put in after
    // the document is built, since the builders take C strings.
    const Case cases[] = {
        // Values out of range or not of the column's kind.
        {"PastTheLastDay", oneField("dt:type='dateTime'", "<z:row f='9999-12-31T24:00:00'/>"), "'9999-12-31T24:00:00'"},
        {"SingleOutOfRange", oneField("dt:type='r4'", "<z:row f='1e39'/>"), "'f'|row 1|'1e39'|out of range"},
        {"FractionInUi8", oneField("dt:type='ui8'", "<z:row f='1.5'/>"), "'1.5'"},
        {"FractionInI4", oneField("dt:type='i4'", "<z:row f='2.0'/>"), "'2.0'"},
        {"ExponentInUi8", oneField("dt:type='ui8'", "<z:row f='1e3'/>"), "'1e3'"},
        {"NegativeUi8", oneField("dt:type='ui8'", "<z:row f='-1'/>"), "'-1'|out of range"},
        {"Ui8TooLarge", oneField("dt:type='ui8'", "<z:row f='18446744073709551616'/>"), "out of range"},
        {"CurrencyTooLarge", oneField("dt:type='number' rs:dbtype='currency'", "<z:row f='922337203685477.5808'/>"),
         "'922337203685477.5808'|out of range"},
        {"CurrencyTooLargeInFewDigits", oneField("dt:type='number' rs:dbtype='currency'", "<z:row f='-9223372036854715.5'/>"),
         "'-9223372036854715.5'|out of range"},
        {"BeyondPrecision",
         oneField("dt:type='number' rs:dbtype='decimal' rs:precision='5' rs:scale='2'", "<z:row f='1234.5'/>"),
         "'1234.5'|precision 5"},
        {"ExponentBeyondPrecision",
         oneField("dt:type='number' rs:dbtype='decimal' rs:precision='5' rs:scale='2'", "<z:row f='1.2345e3'/>"),
         "'1.2345e3'|precision 5"},
        {"UnknownScaleBeyondPrecision",
         oneField("dt:type='number' rs:dbtype='numeric' rs:precision='4' rs:scale='255'", "<z:row f='12.345'/>"),
         "precision 4"},
        // Structure.
        {"SecondRoot", good + "<xml/>", "content after the document element"},
        {"TextAfterTheRoot", good + "junk", "content after the document element"},
        {"SecondData", QByteArray(good).replace("</xml>", "<rs:data/></xml>"), "second rs:data"},
        {"Doctype", "<!DOCTYPE xml [<!ENTITY e 'x'>]>" + good, "document type"},
        {"UnknownEntity", oneField("dt:type='string'", "<z:row f='&nbsp;'/>"), "unknown entity"},
        {"LessThanInValue", oneField("dt:type='string'", "<z:row f='a<b'/>"), "'<'"},
        {"MismatchedTag", QByteArray(good).replace("</rs:data>", "</rs:dat>"), "end tag"},
        {"InvalidUtf8", oneField("dt:type='string'", "<z:row f='\xC3\x28'/>"), "invalid UTF-8"},
        {"Overlong", oneField("dt:type='string'", "<z:row f='\xC0\xAF'/>"), "invalid UTF-8"},
        // Characters XML cannot carry, raw or as references: never cut short or kept.
        {"NulReference", oneField("dt:type='string'", "<z:row f='ab&#0;cd'/>"), "U+0000"},
        {"ControlReference", oneField("dt:type='string'", "<z:row f='&#x1;'/>"), "U+0001"},
        {"RawControl", oneField("dt:type='string'", "<z:row f='a\x02'/>"), "U+0002"},
        {"RawNul", oneField("dt:type='string'", "<z:row f='a~b'/>").replace('~', '\0'), "U+0000"},
        {"SurrogateReference", oneField("dt:type='string'", "<z:row f='&#xD800;'/>"), "U+D800"},
        {"NonCharacter", oneField("dt:type='string'", "<z:row f='\xEF\xBF\xBF'/>"), "U+FFFF"},
        // Lengths are unsigned 32-bit numbers.
        {"LengthPast32Bits", oneField("dt:type='string' dt:maxLength='4294967296'", ""), "dt:maxLength '4294967296'"},
        {"NegativeLength", oneField("dt:type='string' dt:maxLength='-1'", ""), "dt:maxLength '-1'"},
    };
    for (const Case &c : cases) {
        // The checks sit in a helper, so a failure would report the helper's position; the trace
        // adds the case.
        SCOPED_TRACE(c.name);
        expectRefused(c.xml, c.mentions);
    }
    // Text handed over already decoded: a lone surrogate is refused too.
    QString lone = QString::fromUtf8(oneField("dt:type='string'", "<z:row f='ab'/>"));
    // The surrogate goes between a and b. It is inserted into the decoded text because fromUtf8
    // would turn an invalid sequence into a replacement character.
    lone.insert(lone.indexOf(u"ab'"_qs) + 1, QChar(0xDC00));
    QString error;
    EXPECT_FALSE(readRowsetXml(lone, &error));
    EXPECT_TRUE(error.contains(u"U+DC00"_qs)) << error.toStdString();
}

TEST(RowsetXmlReader, ReadsTheSameFromBytesAndFromText)
{
    const QByteArray xml = threeFields("<z:row l_id='1' vc_name='中文&amp;x\n y' en_je='-0.5'/><z:row l_id='2'/>");
    RecordsetPtr fromBytes = load(xml);
    RecordsetPtr fromText = load(xml);
    QString error;
    // This calls the QString overload, which has no encoding to work out; multi-byte characters,
    // an entity and a line end have to come out as they do from bytes.
    fromText = readRowsetXml(QString::fromUtf8(xml), &error);
    ASSERT_TRUE(fromBytes && fromText) << error.toStdString();
    EXPECT_EQ(allRows(*fromText), allRows(*fromBytes));
    EXPECT_EQ(fromText->valueAt(1, 1).toString(), u"中文&x  y"_qs); // a line end in a value is a space
}

} // namespace

namespace {

// Two pages, the second unreadable: a text placed to end where the first ends is followed
// by nothing the reader may read.
class GuardedPage {
public:
    // On failure m_base stays null, so ok() has to be checked before place() is used.
    GuardedPage()
    {
        // Protection works on whole pages, so the boundary has to lie at a multiple of the
        // system's page size.
        m_page = std::size_t(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_base = static_cast<char *>(p);
        if (mprotect(m_base + m_page, m_page, PROT_NONE) != 0) {
            // Unmapped here and reset to null, so that the destructor does not unmap the same
            // range again.
            munmap(m_base, 2 * m_page);
            m_base = nullptr;
        }
    }
    ~GuardedPage()
    {
        if (m_base)
            munmap(m_base, 2 * m_page);
    }
    bool ok() const { return m_base; }
    std::size_t size() const { return m_page; }
    // The bytes copied to end at the unreadable page.
    const char *place(const char *data, std::size_t n)
    {
        // n must not exceed one page, or the copy would start before the mapping. With n = 0 the
        // result points at the first unreadable byte, so even a single read faults. Each call
        // writes over the same bytes, so only the latest text placed is valid.
        char *at = m_base + m_page - n;
        std::memcpy(at, data, n);
        return at;
    }

private:
    char *m_base = nullptr;
    std::size_t m_page = 0;
};

} // namespace

TEST(RowsetXmlReader, ReadsNothingPastTheEndOfATextThatIsNotFollowedByAZero)
{
    // Given a document with every kind of markup, cut short at every length and placed so
    // that its last byte is the last readable one, as a truncated answer held in place,
    const QByteArray whole = threeFields("<!-- rows --><z:row l_id='1' vc_name='a&amp;b&#x4E2D;' en_je='1.5'/>"
                                         "<?note x?><z:row l_id=\"2\" vc_name='中文 text' />"
                                         "<![CDATA[ ]]>\n<z:row l_id='3'></z:row>");
    GuardedPage guard;
    ASSERT_TRUE(guard.ok());
    // The text pass needs two bytes per UTF-16 unit, and a text has no more units than its UTF-8
    // form has bytes, so twice the byte count covers both passes.
    ASSERT_LT(std::size_t(whole.size()) * 2, guard.size());
    const QString wholeText = QString::fromUtf8(whole);
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        // when it is read as bytes and as text, then the reader refuses or loads it, and only
        // the whole document loads.
        const char *bytes = guard.place(whole.constData(), std::size_t(n));
        QString error;
        // fromRawData neither copies nor adds a zero, so the reader works on the guarded bytes
        // themselves. An ordinary QByteArray ends in a zero and would hide a read past the end.
        const RecordsetPtr fromBytes = readRowsetXml(QByteArray::fromRawData(bytes, n), &error);
        EXPECT_EQ(bool(fromBytes), n == whole.size()) << error.toStdString();
        if (fromBytes)
            EXPECT_EQ(allRows(*fromBytes), (QStringList{u"1|a&b中|1.50"_qs, u"2|中文 text|Null"_qs, u"3|Null|Null"_qs}));
        else
            EXPECT_FALSE(error.isEmpty());
    }
    // Cuts fall between UTF-16 units here, whereas the byte loop also cuts inside a UTF-8
    // character.
    for (qsizetype n = 0; n <= wholeText.size(); ++n) {
        SCOPED_TRACE(n);
        // An even number of bytes back from a page boundary keeps the address aligned for
        // char16_t.
        const std::size_t size = std::size_t(n) * sizeof(char16_t);
        const auto *text = reinterpret_cast<const QChar *>(
            guard.place(reinterpret_cast<const char *>(wholeText.constData()), size));
        const RecordsetPtr fromText = readRowsetXml(QString::fromRawData(text, n));
        EXPECT_EQ(bool(fromText), n == wholeText.size());
    }
}
