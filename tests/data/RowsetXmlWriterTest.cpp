/*
 * Sends record sets through rowset XML and back, to show that accepted values return unchanged and
 * that values the format cannot hold are refused with a DataError. The document comes from two
 * routes: writeRowsetXml takes a finished Recordset, while RowsetXmlWriter is given the fields
 * first, then rows through addRow, and hands over the document in finish. readRowsetXml reads the
 * result, and a separate QXmlStreamReader pass checks that documents are well formed without
 * relying on that reader. In a record set, records count from 1 and columns from 0.
 */
#include "platform/data/RowsetXml.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cfloat>
#include <limits>

using namespace plat;

namespace {

// The text must parse as a decimal, since the optional is dereferenced without a test.
Variant dec(const char16_t *text) { return Variant(*Decimal::fromString(QString::fromUtf16(text))); }
const Variant N = Variant::null();

// Whether a strict XML parser takes the document whole; the error otherwise.
QString strictParserError(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    // atEnd also turns true once an error stops the parser, so the loop ends on malformed input
    // too; hasError then tells the two endings apart.
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? QStringLiteral("%1 at line %2").arg(r.errorString()).arg(r.lineNumber()) : QString();
}

QString valueText(const Variant &v) { return v.isNull() ? u"Null"_qs : v.debugText(); }

// Values at the limits of every type, each written and read back the same, in a document a
// strict parser takes.
TEST(RowsetXmlWriter, ValuesAtEveryTypesLimitsComeBackTheSame)
{
    // One column and the values it has to carry. The lists differ in length, and the shorter ones
    // are filled up with Null when the rows are built.
    struct Limit {
        FieldInfo field;
        QList<Variant> values;
    };
    QString allowed;
    // These are the edges of the character ranges XML 1.0 allows, on both sides of the surrogate
    // gap. The last two lie above U+FFFF and take two UTF-16 units each, which is why the text is
    // built from UCS-4.
    for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'~', char32_t(0x7F), char32_t(0x80), char32_t(0xD7FF),
                       char32_t(0xE000), char32_t(0xFFFD), char32_t(0x10000), char32_t(0x10FFFF)})
        allowed += QString::fromUcs4(&c, 1);
    QByteArray everyByte;
    // The loop variable is an int because a char could not count to 256. The result holds the zero
    // byte and the bytes above 127, so code that stopped at a zero or took the data for text would
    // fail here.
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const QDate epoch(1899, 12, 30);
    // Counted from 30 December 1899, the first and last day come to -693593 and 2958465.
    const double firstDay = double(QDate(1, 1, 1).toJulianDay() - epoch.toJulianDay());
    const double lastDay = double(QDate(9999, 12, 31).toJulianDay() - epoch.toJulianDay());
    // 23:59:59.999 as a fraction of a day of 86400000 milliseconds.
    const double lastMs = 86399999.0 / 86400000.0;
    // The largest UInt64 does not fit a qint64, so it is given as a decimal. The currency limits
    // are the 64-bit integer limits divided by 10000. Before the epoch the time is subtracted from
    // the day, because the fraction counts forward from midnight: firstDay - lastMs is the last
    // millisecond of 1 January of year 1, and -1.5 is noon on 29 December 1899.
    const Limit limits[] = {
        {{u"b"_qs, FieldType::Boolean}, {true, false}},
        {{u"i1"_qs, FieldType::Int8}, {-128, 127, 0}},
        {{u"i2"_qs, FieldType::Int16}, {-32768, 32767}},
        {{u"i4"_qs, FieldType::Int32}, {qint64(INT32_MIN), qint64(INT32_MAX)}},
        {{u"i8"_qs, FieldType::Int64}, {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
        {{u"u1"_qs, FieldType::UInt8}, {0, 255}},
        {{u"u2"_qs, FieldType::UInt16}, {0, 65535}},
        {{u"u4"_qs, FieldType::UInt32}, {0, qint64(UINT32_MAX)}},
        {{u"u8"_qs, FieldType::UInt64}, {0, dec(u"18446744073709551615")}},
        {{u"r4"_qs, FieldType::Single},
         {double(FLT_MAX), -double(FLT_MAX), double(FLT_MIN), double(std::numeric_limits<float>::denorm_min()), 0.0,
          std::numeric_limits<double>::infinity()}},
        {{u"r8"_qs, FieldType::Double},
         {DBL_MAX, -DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(), 0.1, -std::numeric_limits<double>::infinity()}},
        {{u"cy"_qs, FieldType::Currency}, {dec(u"922337203685477.5807"), dec(u"-922337203685477.5808")}},
        {{u"d0"_qs, FieldType::Decimal, 28, 0}, {dec(u"9999999999999999999999999999"), dec(u"-9999999999999999999999999999")}},
        {{u"d28"_qs, FieldType::Numeric, 28, 28}, {dec(u"0.9999999999999999999999999999"), dec(u"-0.0000000000000000000000000001")}},
        {{u"vn"_qs, FieldType::VarNumeric, 38, 10}, {dec(u"999999999999999999999999999.9999999999"), dec(u"-0.0000000001")}},
        {{u"d"_qs, FieldType::Date}, {Variant::dateTime(firstDay), Variant::dateTime(lastDay)}},
        {{u"t"_qs, FieldType::Time}, {Variant::dateTime(0.0), Variant::dateTime(lastMs)}},
        {{u"dt"_qs, FieldType::DateTime},
         {Variant::dateTime(firstDay - lastMs), Variant::dateTime(lastDay + lastMs), Variant::dateTime(-1.5)}},
        {{u"g"_qs, FieldType::Guid}, {u"{00000000-0000-0000-0000-000000000000}"_qs, u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"_qs}},
        {{u"s"_qs, FieldType::Text}, {QString(), allowed, u"<&'\">"_qs}},
        {{u"bin"_qs, FieldType::Binary}, {Variant::binary({}), Variant::binary(everyByte)}},
    };
    QList<FieldInfo> fields;
    int rows = 0;
    for (const Limit &l : limits) {
        fields << l.field;
        // The longest lists, those of the two floating-point columns, have six values, so there
        // are six rows.
        rows = std::max(rows, int(l.values.size()));
    }
    Recordset rs(fields);
    RowsetXmlWriter streamed(fields);
    for (int r = 0; r < rows; ++r) {
        QList<Variant> row;
        for (const Limit &l : limits)
            row << (r < l.values.size() ? l.values[r] : N);
        // Both routes get the same row, so a single set of expected values serves for both
        // documents.
        rs.appendRow(row);
        streamed.addRow(row);
    }
    for (const QByteArray &xml : {writeRowsetXml(rs), streamed.finish()}) {
        EXPECT_EQ(strictParserError(xml), QString());
        QString error;
        RecordsetPtr back = readRowsetXml(xml, &error);
        ASSERT_TRUE(back) << error.toStdString();
        ASSERT_EQ(back->recordCount(), rows);
        for (int c = 0; c < rs.fieldCount(); ++c)
            for (int p = 1; p <= rows; ++p)
                EXPECT_EQ(valueText(back->valueAt(p, c)).toStdString(), valueText(rs.valueAt(p, c)).toStdString())
                    << rs.fieldInfo(c).name.toStdString() << " row " << p;
    }
}

TEST(RowsetXmlWriter, RefusesWhatTheReaderWouldRefuseNamingTheField)
{
    // What the format cannot carry fails at the writer, where the field is known, instead of
    // losing the whole answer at the reader.
    const double yearMinus2700 = double(QDate(-2700, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    // This is 2958466, one day past the last date that can be written.
    const double year10000 = double(QDate(10000, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    struct Case {
        const char *name;
        FieldInfo field;
        Variant value;
        const char *mentions;
    };
    // The expected words must appear in the error message, so rewording it means changing this
    // table. In the Control case the escape ends before the z, which is no hexadecimal digit, so
    // the text is a, U+0001, z.
    const Case cases[] = {
        {"EarlyYear", {u"d_ywrq"_qs, FieldType::DateTime}, Variant::dateTime(yearMinus2700), "years 1 to 9999"},
        {"LateYear", {u"d_ywrq"_qs, FieldType::Date}, Variant::dateTime(year10000), "years 1 to 9999"},
        {"FarDay", {u"d_ywrq"_qs, FieldType::DateTime}, Variant::dateTime(1e300), "years 1 to 9999"},
        {"NotADay", {u"d_ywrq"_qs, FieldType::Date}, Variant::dateTime(std::numeric_limits<double>::quiet_NaN()), "years"},
        {"Control", {u"vc_zqmc"_qs, FieldType::Text}, u"a\x01z"_qs, "U+0001"},
        {"Nul", {u"vc_zqmc"_qs, FieldType::Text}, QString(QChar(0)), "U+0000"},
        {"LoneSurrogate", {u"vc_zqmc"_qs, FieldType::Text}, QString(QChar(0xD800)), "U+D800"},
        {"NonCharacter", {u"vc_zqmc"_qs, FieldType::Text}, QString(QChar(0xFFFE)), "U+FFFE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The column under test stands second, so a message that just named the first column would
        // fail.
        Recordset rs({{u"l_id"_qs, FieldType::Int32}, c.field});
        // A Null in the same column is accepted, and it makes the refused value sit in row 2, the
        // number the message must give.
        rs.appendRow({1, N});
        rs.appendRow({2, c.value});
        try {
            writeRowsetXml(rs);
            // ADD_FAILURE lets the loop go on, so one accepted value does not hide the results of
            // the later cases.
            ADD_FAILURE() << "written";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(u"'%1', row 2"_qs.arg(c.field.name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << e.message().toStdString();
        }
        RowsetXmlWriter w({{u"l_id"_qs, FieldType::Int32}, c.field});
        w.addRow({1, N});
        try {
            w.addRow({2, c.value});
            ADD_FAILURE() << "streamed";
        } catch (const DataError &e) {
            // The streamed route is held to the field name alone, with no row number.
            EXPECT_TRUE(e.message().contains(u"'%1'"_qs.arg(c.field.name))) << e.message().toStdString();
        }
        // The refused row is left out whole; the rest is a document that reads back.
        EXPECT_EQ(w.rowCount(), 1);
        // finish is called after an addRow that threw, so a refused row must not leave half its
        // text in the document.
        RecordsetPtr back = readRowsetXml(w.finish());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->recordCount(), 1);
    }
    // A single that no float holds, a currency beyond 64 bits: refused where they enter.
    Recordset rs({{u"r4"_qs, FieldType::Single}, {u"cy"_qs, FieldType::Currency}});
    // The largest float is about 3.4e38. The Null in the other column keeps the exception tied to
    // the value being tested.
    EXPECT_THROW(rs.appendRow({1e39, N}), DataError);
    // Times 10000 this is 2 to the power of 63, one more than the largest 64-bit integer; the same
    // digits with a minus sign are still accepted.
    EXPECT_THROW(rs.appendRow({N, dec(u"922337203685477.5808")}), DataError);
}

TEST(RowsetXmlWriter, FieldNamesComeBackWhateverTheyAre)
{
    // Names that are no XML names, names given twice, a name that starts with U+FEFF.
    const QStringList names{u"l_id"_qs, u"l_id"_qs, u"\uFEFFl_id"_qs, u"c1"_qs, u"金额 (元)"_qs, u"xml"_qs, QString()};
    QList<FieldInfo> fields;
    QList<Variant> row;
    for (const QString &n : names) {
        fields << FieldInfo{n, FieldType::Int32};
        // size() is read before the value is added, so a cell holds its own column index, 0 to 6.
        // That shows up a mix-up of the two columns that are both named l_id.
        row << Variant(qint64(row.size()));
    }
    Recordset rs(fields);
    rs.appendRow(row);
    const QByteArray xml = writeRowsetXml(rs);
    QString error;
    RecordsetPtr back = readRowsetXml(xml, &error);
    ASSERT_TRUE(back) << error.toStdString() << xml.toStdString();
    ASSERT_EQ(back->fieldCount(), names.size());
    for (int c = 0; c < names.size(); ++c) {
        EXPECT_EQ(back->fieldInfo(c).name, names[c]) << c;
        EXPECT_EQ(back->valueAt(1, c).toInt64(), c);
    }
}

TEST(RowsetXmlWriter, TabsAndLineEndsSurviveAsReferences)
{
    Recordset rs({{u"vc_bz"_qs, FieldType::Text}});
    rs.appendRow({u"a\tb\r\nc\nd"_qs});
    const QByteArray xml = writeRowsetXml(rs);
    EXPECT_EQ(strictParserError(xml), QString());
    // Written raw, these characters would not survive: an XML parser turns \r\n into \n, and in an
    // attribute value it turns tabs and line ends into blanks. Character references are exempt
    // from both.
    EXPECT_TRUE(xml.contains("a&#9;b&#13;&#10;c&#10;d")) << xml.toStdString();
    RecordsetPtr back = readRowsetXml(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->valueAt(1, 0).toString(), u"a\tb\r\nc\nd"_qs);
}

} // namespace
