/*
 * Checks writeRowsetXml, readRowsetXml and the streaming RowsetXmlWriter against each other and
 * against fixed documents. Record sets with values at the edge of their types are written, read
 * back and compared as text, while other tests look for exact pieces of the XML or read a document
 * built with other prefixes and layouts. Tables of bad input check that reading fails and that the
 * error names the culprit. The remaining tests cover the writer's refusal of unfit rows, the
 * effect of sort and filter, and times that round up to midnight.
 */
#include "platform/data/RowsetXml.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// The result of fromString is dereferenced unchecked, so the text must be a valid decimal.
Variant dec(const char16_t *text) { return Variant(*Decimal::fromString(QString::fromUtf16(text))); }
const Variant N = Variant::null();

// A whole row as one string: "1|abc|Null|2.500000".
QString rowText(const Recordset &rs, int position)
{
    QStringList out;
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const Variant v = rs.valueAt(position, c);
        // debugText puts text in double quotes and dates between # signs, so an empty text, a
        // missing value and the word Null stay distinct in comparisons.
        out << (v.isNull() ? u"Null"_qs : v.debugText());
    }
    return out.join(u'|');
}

QList<FieldInfo> everyType()
{
    // The numbers after a type are precision and scale, then the maximum length, as in 0, 0, 40
    // for the text field. Order matters: the rows below are given by position, and the tests refer
    // to index 3 and index 19. The name with a blank and brackets cannot be an XML attribute name,
    // so it has to travel in rs:name.
    QList<FieldInfo> f = {
        {u"b"_qs, FieldType::Boolean},
        {u"i1"_qs, FieldType::Int8},
        {u"i2"_qs, FieldType::Int16},
        {u"i4"_qs, FieldType::Int32},
        {u"i8"_qs, FieldType::Int64},
        {u"u1"_qs, FieldType::UInt8},
        {u"u2"_qs, FieldType::UInt16},
        {u"u4"_qs, FieldType::UInt32},
        {u"u8"_qs, FieldType::UInt64},
        {u"r4"_qs, FieldType::Single},
        {u"r8"_qs, FieldType::Double},
        {u"cy"_qs, FieldType::Currency},
        {u"en_sl"_qs, FieldType::Decimal, 18, 6},
        {u"nm"_qs, FieldType::Numeric, 28, 10},
        {u"vn"_qs, FieldType::VarNumeric, 10, 2},
        {u"d"_qs, FieldType::Date},
        {u"t"_qs, FieldType::Time},
        {u"dt"_qs, FieldType::DateTime},
        {u"g"_qs, FieldType::Guid},
        {u"vc_zqjc"_qs, FieldType::Text, 0, 0, 40},
        {u"bin"_qs, FieldType::Binary},
        {u"金额 (元)"_qs, FieldType::Decimal, 18, 4},
        {u"l_hidden"_qs, FieldType::Int32},
    };
    f.last().hidden = true;
    // Index 3 is i4, the one column with a value in each of the three rows of the round trip.
    f[3].maybeNull = false;
    return f;
}

TEST(RowsetXml, RoundTripsEveryTypeNullsAndChineseText)
{
    // Given a record set with every persisted type, when it is written and read back,
    // then fields, flags and values come back unchanged.
    Recordset rs(everyType());
    // Mostly values at or near the edge of their type. The lowest 64-bit integer is spelled as a
    // subtraction because its digits alone do not fit a signed literal, and the largest unsigned
    // one comes as a decimal. 0.5 + 0.25 / 3600 is six seconds past noon. The binary value is
    // given its length, since it starts with a zero byte. Tab and line end in the text have to be
    // written as references, or reading would turn them into blanks.
    rs.appendRow({true, -128, -32768, 2147483647, qint64(-9223372036854775807LL - 1), 255, 65535, qint64(4294967295LL),
                  dec(u"18446744073709551615"), 1.5, 0.1, dec(u"-922337203685477.5807"), dec(u"123456789012.123456"),
                  dec(u"-0.0000000001"), dec(u"12345678.91"), Variant::dateTime(45293), Variant::dateTime(0.5 + 0.25 / 3600),
                  Variant::dateTime(45293.75), u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_qs, u"浦发银行 <&'\"> \t\n"_qs,
                  Variant::binary(QByteArray("\x00\xFFz", 3)), dec(u"1.2345"), 7});
    rs.appendRow({false, N, N, 1, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N});
    // Covers very small and very large floats, a date before day zero and a time one millisecond
    // after midnight. The empty text and the empty binary value must not come back as null, which
    // is what a left-out attribute means.
    rs.appendRow({N, 1, 2, 3, 4, 5, 6, 7, 8, -2.5e-30, 1e300, dec(u"0"), dec(u"-0.000001"), N, N,
                  Variant::dateTime(-700.0), N, Variant::dateTime(2.0 + 0.001 / 86400), N, u""_qs, Variant::binary({}), N, N});

    const QByteArray xml = writeRowsetXml(rs);
    QString error;
    RecordsetPtr back = readRowsetXml(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->fieldCount(), rs.fieldCount());
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const FieldInfo &a = rs.fieldInfo(c);
        const FieldInfo &b = back->fieldInfo(c);
        EXPECT_EQ(b.name, a.name);
        // Cast to int so that a mismatch prints as a number.
        EXPECT_EQ(int(b.type), int(a.type)) << a.name.toStdString();
        EXPECT_EQ(b.scale, a.scale) << a.name.toStdString();
        EXPECT_EQ(b.hidden, a.hidden) << a.name.toStdString();
        EXPECT_EQ(b.maybeNull, a.maybeNull) << a.name.toStdString();
    }
    EXPECT_EQ(back->field(u"en_sl").numericScale(), 6);
    EXPECT_EQ(back->field(u"en_sl").precision(), 18);
    EXPECT_EQ(back->fieldInfo(19).maxLength, 40);
    ASSERT_EQ(back->recordCount(), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(rowText(*back, p).toStdString(), rowText(rs, p).toStdString()) << "row " << p;
    // value() by name reads the current row, so the position is set first; valueAt() takes the
    // position itself.
    back->setAbsolutePosition(1);
    EXPECT_EQ(back->value(u"en_sl").toString(), u"123456789012.123456");
    EXPECT_EQ(back->value(u"vc_zqjc").toString(), u"浦发银行 <&'\"> \t\n"_qs);
    EXPECT_TRUE(xml.contains("rs:name='金额 (元)'"));
    EXPECT_TRUE(xml.contains("rs:hidden='true'"));
}

TEST(RowsetXml, WritesTheSchemaAdoExpects)
{
    // Row 1 shows that 2.5 is padded to the field's six decimals, row 2 that a null is written by
    // leaving the attribute out.
    Recordset rs({{u"l_id"_qs, FieldType::Int32}, {u"en_sl"_qs, FieldType::Decimal, 18, 6}});
    rs.appendRow({1, dec(u"2.5")});
    rs.appendRow({2, N});
    const QString xml = QString::fromUtf8(writeRowsetXml(rs));
    // The pieces are searched for one by one, so the layout between them is left open. The
    // attributes within a piece have to appear in just this order and with single quotes.
    for (const char *part : {"xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'",
                             "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'",
                             "xmlns:rs='urn:schemas-microsoft-com:rowset'", "xmlns:z='#RowsetSchema'",
                             "<s:Schema id='RowsetSchema'>",
                             "<s:ElementType name='row' content='eltOnly' rs:updatable='true'>",
                             "<s:AttributeType name='l_id' rs:number='1'",
                             "dt:type='number' rs:dbtype='decimal' dt:maxLength='19' rs:precision='18' rs:scale='6'",
                             "<z:row l_id='1' en_sl='2.500000'/>", "<z:row l_id='2'/>", "</rs:data>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(part))) << part;
}

// As another writer might send it: other prefixes, both quote styles, the type on the
// attribute type itself, s:attribute references giving the order, rs:name, pending inserts.
const char *const ForeignDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<xml xmlns:sc="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" xmlns:t='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
     xmlns:r="urn:schemas-microsoft-com:rowset" xmlns:row='#RowsetSchema' xmlns:s="urn:something-else">
  <sc:Schema id="RowsetSchema">
    <sc:AttributeType name="c2" r:name="Amount Due" t:type="number" r:dbtype="numeric" r:precision="20" r:scale="6"/>
    <sc:ElementType name="row" content="eltOnly">
      <sc:AttributeType name='vc_name'>
        <sc:datatype t:type='string' r:dbtype='str' t:maxLength='20' r:maybenull='false'/>
      </sc:AttributeType>
      <sc:AttributeType name="l_id" r:number="1"><sc:datatype t:type="i4"/></sc:AttributeType>
      <sc:AttributeType name="flag" t:type="boolean" r:hidden="true"/>
      <sc:AttributeType name="tm"><sc:datatype t:type="time"/></sc:AttributeType>
      <sc:AttributeType name="cy"><sc:datatype t:type="number"/></sc:AttributeType>
      <sc:attribute type="l_id"/>
      <sc:attribute type='c2'/>
      <sc:attribute type="vc_name"/>
      <sc:attribute type="flag"/>
      <sc:extends type="r:rowbase"/>
    </sc:ElementType>
  </sc:Schema>
  <r:data>
    <row:row l_id="1" c2="12.345678" vc_name='招商银行' flag="true" tm="13:30:15.5" cy="1.23456"/>
    <row:row vc_name="x&amp;y" l_id='2' flag='0'/>
    <r:insert><row:row l_id="3" c2="-1e2"/></r:insert>
    <s:row l_id="99"/>
  </r:data>
</xml>)";

TEST(RowsetXml, ReadsDocumentsAsOtherWritersWriteThem)
{
    QString error;
    RecordsetPtr rs = readRowsetXml(QString::fromUtf8(ForeignDocument), &error);
    ASSERT_TRUE(rs) << error.toStdString();
    // Six columns although only four are referenced: tm and cy are declared but not listed, and
    // are kept as well.
    ASSERT_EQ(rs->fieldCount(), 6);
    QStringList names;
    for (const FieldInfo &f : rs->fields())
        names << f.name;
    // The referenced columns come first in the order of the references, then the others as
    // declared. c2 is declared outside the element type, is found through its reference and
    // appears under its rs:name, Amount Due. The rows still use the attribute c2.
    EXPECT_EQ(names.join(u','), u"l_id,Amount Due,vc_name,flag,tm,cy"_qs);
    EXPECT_EQ(int(rs->fieldInfo(0).type), int(FieldType::Int32));
    EXPECT_EQ(int(rs->fieldInfo(1).type), int(FieldType::Numeric));
    EXPECT_EQ(rs->fieldInfo(1).scale, 6);
    EXPECT_EQ(rs->fieldInfo(2).maxLength, 20);
    EXPECT_FALSE(rs->fieldInfo(2).maybeNull);
    EXPECT_TRUE(rs->fieldInfo(0).maybeNull); // default
    EXPECT_TRUE(rs->fieldInfo(3).hidden);
    // The type number without a dbtype is read as currency, which has four decimals; c2 is numeric
    // because its dbtype says so.
    EXPECT_EQ(int(rs->fieldInfo(5).type), int(FieldType::Currency));
    EXPECT_EQ(rs->fieldInfo(5).scale, 4);
    ASSERT_EQ(rs->recordCount(), 3); // the row of another namespace is not a row
    // 1.23456 is rounded to currency's four decimals, 1.2346. The half second of 13:30:15.5 does
    // not show in this text, so it is checked on the number at the end.
    EXPECT_EQ(rowText(*rs, 1), u"1|12.345678|\"招商银行\"|True|#1899-12-30 13:30:15#|1.2346"_qs);
    // The attributes stand in another order than the columns and are matched by name. The hidden
    // column flag is still read, here from 0.
    EXPECT_EQ(rowText(*rs, 2), u"2|Null|\"x&y\"|False|Null|Null"_qs);
    // An inserted row counts like the others, and -1e2 is brought to the column's six decimals.
    EXPECT_EQ(rowText(*rs, 3), u"3|-100.000000|Null|Null|Null|Null"_qs);
    EXPECT_DOUBLE_EQ(rs->valueAt(1, 4).toDateTime(), (13 * 3600 + 30 * 60 + 15.5) / 86400.0);
}

struct BadCase {
    const char *name;
    const char *xml;
    const char *mentions; // every |-separated part must be in the error
};

// Left open inside the row element type, so the columns and closing tags must follow.
const char *const Head = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                         "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                         "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                         "<s:Schema id='RowsetSchema'><s:ElementType name='row'>";

// Type and rows are pasted in as markup, unescaped, which lets a case hold a doubled attribute.
QByteArray doc(const char *type, const char *rows)
{
    return QByteArray(Head) + "<s:AttributeType name='f'><s:datatype " + type + "/></s:AttributeType>"
        + "</s:ElementType></s:Schema><rs:data>" + rows + "</rs:data></xml>";
}

TEST(RowsetXml, RefusesBadInputWithAUsefulError)
{
    // Documents that fail before a row is looked at. The namespace decides and not the prefix: an
    // element written s:Schema but bound to uuid:other counts as no schema.
    const BadCase cases[] = {
        {"Empty", "", "Not an XML document"},
        {"NotXml", "hello <world", "Not an XML document"},
        {"Truncated", "<xml><s:Schema", "Not an XML document"},
        {"NoSchema", "<xml><rs:data/></xml>", "no s:Schema"},
        {"WrongNamespace", "<xml xmlns:s='uuid:other'><s:Schema><s:ElementType name='row'/></s:Schema></xml>", "no s:Schema"},
        {"NoElementType", "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'><s:Schema/></xml>", "no s:ElementType"},
    };
    for (const BadCase &c : cases) {
        QString error;
        // The explicit QByteArray selects the overload that takes bytes.
        EXPECT_FALSE(readRowsetXml(QByteArray(c.xml), &error)) << c.name;
        for (const QString &part : QString::fromLatin1(c.mentions).split(u'|'))
            EXPECT_TRUE(error.contains(part)) << c.name << ": " << error.toStdString();
    }
    struct ValueCase {
        const char *type;
        const char *rows;
        const char *mentions;
    };
    // Each case names the offending text, and the first also shows that rows count from 1, its bad
    // value being in row 2. 128 is one more than a signed byte holds, and 30 February has the
    // right form but is no date. Types that are unknown or out of range are refused even without
    // rows. In the 128-bit cases, 18 nines at scale 28 would take 46 digits, where 128 bits hold
    // at most 39.
    const ValueCase values[] = {
        {"dt:type='i4'", "<z:row f='1'/><z:row f='x1'/>", "'f'|row 2|'x1'"},
        {"dt:type='i1'", "<z:row f='128'/>", "'f'|row 1|'128'"},
        {"dt:type='ui2'", "<z:row f='-1'/>", "'-1'"},
        {"dt:type='number' rs:dbtype='decimal' rs:precision='5' rs:scale='2'", "<z:row f='1,5'/>", "'1,5'"},
        {"dt:type='dateTime'", "<z:row f='2024-02-30T00:00:00'/>", "'2024-02-30T00:00:00'"},
        {"dt:type='date'", "<z:row f='yesterday'/>", "'yesterday'"},
        {"dt:type='time'", "<z:row f='25:00'/>", "'25:00'"},
        {"dt:type='time'", "<z:row f='24:59:59'/>", "'24:59:59'"}, // only 24:00:00 ends a day
        {"dt:type='dateTime'", "<z:row f='2024-01-01T24:00:01'/>", "'2024-01-01T24:00:01'"},
        {"dt:type='boolean'", "<z:row f='maybe'/>", "'maybe'"},
        {"dt:type='uuid'", "<z:row f='{123}'/>", "'{123}'"},
        {"dt:type='bin.hex'", "<z:row f='abc'/>", "'abc'"},
        {"dt:type='bin.base64'", "<z:row f='@@@'/>", "'@@@'"},
        {"dt:type='r8'", "<z:row f='1.5.5'/>", "'1.5.5'"},
        {"dt:type='i4'", "<z:row f='1' f='2'/>", "row 1"},
        {"dt:type='shape'", "", "unknown type 'shape'"},
        {"dt:type='number' rs:dbtype='blob'", "", "unknown type 'number'"},
        {"dt:type='number' rs:dbtype='decimal' rs:scale='40'", "", "out of range"},
        // Digits that do not fit 128 bits once scaled to the field's decimals.
        {"dt:type='number' rs:dbtype='decimal' rs:precision='38' rs:scale='28'", "<z:row f='999999999999999999'/>",
         "'999999999999999999'"},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='38' rs:scale='10'",
         "<z:row f='-1000000000000000000000000000000'/>", "'-1000000000000000000000000000000'"},
    };
    for (const ValueCase &v : values) {
        QString error;
        EXPECT_FALSE(readRowsetXml(doc(v.type, v.rows), &error)) << v.type << v.rows;
        for (const QString &part : QString::fromLatin1(v.mentions).split(u'|'))
            EXPECT_TRUE(error.contains(part)) << v.rows << ": " << error.toStdString();
    }
    QString error;
    // The reference names a column that is not declared anywhere, so the schema alone causes the
    // refusal and no data section is needed.
    const QByteArray badRef = QByteArray(Head) + "<s:attribute type='ghost'/></s:ElementType></s:Schema></xml>";
    EXPECT_FALSE(readRowsetXml(badRef, &error));
    EXPECT_TRUE(error.contains(u"ghost"_qs)) << error.toStdString();
}

TEST(RowsetXml, AcceptsTheLenientForms)
{
    // Booleans as 0/1/true/false, fractions of seconds, a schema without rows.
    RecordsetPtr rs = readRowsetXml(doc("dt:type='boolean'", "<z:row f='1'/><z:row f='false'/><z:row f='TRUE'/><z:row/>"));
    ASSERT_TRUE(rs);
    // Case does not matter for the words, and a row without attributes is kept as a row of nulls.
    EXPECT_EQ(rowText(*rs, 1) + rowText(*rs, 2) + rowText(*rs, 3) + rowText(*rs, 4), u"TrueFalseTrueNull"_qs);
    rs = readRowsetXml(doc("dt:type='dateTime'", "<z:row f='2024-01-02T06:00:00.250'/>"));
    ASSERT_TRUE(rs);
    // Compared as date and time, because the day number is a double and a quarter of a second has
    // no exact fraction of a day.
    EXPECT_EQ(fromDayNumber(rs->valueAt(1, 0).toDateTime()), QDateTime(QDate(2024, 1, 2), QTime(6, 0, 0, 250)));
    // Both the datatype and the whole data section are left out: the first means text, the second
    // a record set with no rows, not an error.
    rs = readRowsetXml(QByteArray(Head) + "<s:AttributeType name='f'/></s:ElementType></s:Schema></xml>");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_EQ(int(rs->fieldInfo(0).type), int(FieldType::Text)); // no type is string
}

TEST(RowsetXmlWriter, StreamsRowsThatReadBack)
{
    RowsetXmlWriter w({{u"l_id"_qs, FieldType::Int32}, {u"vc_zqjc"_qs, FieldType::Text},
                       {u"en_sl"_qs, FieldType::Decimal, 18, 6}, {u"d_ywrq"_qs, FieldType::DateTime}});
    // The decimal is passed as text and converted to the field's type, so 1.5 is read back as
    // 1.500000.
    w.addRow({1, u"平安银行"_qs, u"1.5"_qs, Variant::dateTime(45293.5)});
    // An explicit null and an empty Variant have the same effect, and the whole number 3 is
    // accepted for a decimal field.
    w.addRow({2, N, 3, Variant()});
    // Each refused row must leave no trace, not even the columns before the bad one. Here they
    // have too few values, text that is no number, more digits than precision 18 allows (13 before
    // the point and 6 after make 19) and an integer beyond 32 bits.
    EXPECT_THROW(w.addRow({3, u"x"_qs}), DataError);
    EXPECT_THROW(w.addRow({u"not a number"_qs, u"x"_qs, 1, N}), DataError);
    EXPECT_THROW(w.addRow({4, u"x"_qs, u"abc"_qs, N}), DataError);
    EXPECT_THROW(w.addRow({4, u"x"_qs, dec(u"1234567890123.000001"), N}), DataError); // beyond precision 18
    EXPECT_THROW(w.addRow({qint64(1) << 40, u"x"_qs, N, N}), DataError);
    w.addRow({3, u"a'b"_qs, dec(u"-0.5"), N}); // another scale: rounded to the field's
    // Only accepted rows are counted: two before the refusals and one after them, which also shows
    // that the writer goes on working after an exception.
    EXPECT_EQ(w.rowCount(), 3);
    const QByteArray xml = w.finish();
    QString error;
    RecordsetPtr rs = readRowsetXml(xml, &error);
    ASSERT_TRUE(rs) << error.toStdString() << xml.toStdString();
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rowText(*rs, 1), u"1|\"平安银行\"|1.500000|#2024-01-02 12:00:00#"_qs);
    EXPECT_EQ(rowText(*rs, 2), u"2|Null|3.000000|Null"_qs);
    EXPECT_EQ(rowText(*rs, 3), u"3|\"a'b\"|-0.500000|Null"_qs);
    // The row itself would be valid, so it is finish() that makes the writer refuse it.
    EXPECT_THROW(w.addRow({5, N, N, N}), DataError);
}

TEST(RowsetXml, WritesTheViewInItsOrder)
{
    Recordset rs({{u"l_id"_qs, FieldType::Int32}});
    // Added in an order that differs from the sorted one. The filter leaves 1 and 2, and the
    // descending sort puts 2 first, so the expected 2,1 needs both to be applied when writing.
    for (int i : {3, 1, 2})
        rs.appendRow({i});
    rs.setSort(u"l_id DESC"_qs);
    rs.setFilter(u"l_id < 3"_qs);
    RecordsetPtr back = readRowsetXml(writeRowsetXml(rs));
    ASSERT_TRUE(back);
    EXPECT_EQ(rowText(*back, 1) + u',' + rowText(*back, 2), u"2,1"_qs);
}

} // namespace

namespace {

TEST(RowsetXml, ATimeRoundingUpToMidnightIsWrittenAsTheFollowingDay)
{
    // A quarter of a millisecond before midnight is written as midnight of the next day,
    // before 30 December 1899 as after it.
    const double almost = 1.0 - 0.25 / 86400000.0;
    Recordset rs({{u"d_t"_qs, FieldType::DateTime}});
    rs.appendRow({Variant::dateTime(10 + almost)});
    // In a negative day number the whole part names the day and the fraction still counts forward
    // from its midnight. So -1.999... is late on 1899-12-29 and rounds up to 1899-12-30, day 0.
    // Rounding the number itself would give -2, which is 28 December.
    rs.appendRow({Variant::dateTime(-1 - almost)});
    const QByteArray xml = writeRowsetXml(rs);
    EXPECT_TRUE(xml.contains("d_t='1900-01-10T00:00:00'")) << xml.constData();
    EXPECT_TRUE(xml.contains("d_t='1899-12-30T00:00:00'")) << xml.constData();
    RecordsetPtr back = readRowsetXml(xml);
    ASSERT_TRUE(back);
    // Whole days are exact in a double, so plain equality is enough.
    EXPECT_EQ(back->valueAt(1, 0).toDateTime(), 11.0);
    EXPECT_EQ(back->valueAt(2, 0).toDateTime(), 0.0);

    // On the format's last day there is no following one: the last millisecond, not a
    // refusal, whether the value was set or read.
    const double lastDay = double(QDate(9999, 12, 31).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    Recordset end({{u"d_t"_qs, FieldType::DateTime}});
    end.appendRow({Variant::dateTime(lastDay + almost)});
    // Rounding up would lead into the year 10000, which has no four-digit form, so the time stays
    // at .999.
    EXPECT_TRUE(writeRowsetXml(end).contains("d_t='9999-12-31T23:59:59.999'"));
    // The same limit reached by reading: the fourth decimal of .9999 would round up to midnight,
    // yet the document loads and is written with .999.
    const RecordsetPtr last = readRowsetXml(
        QByteArray("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
                   "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='d_t'><s:datatype dt:type='dateTime'/>"
                   "</s:AttributeType></s:ElementType></s:Schema><rs:data><z:row d_t='9999-12-31T23:59:59.9999'/></rs:data></xml>"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(writeRowsetXml(*last).contains("d_t='9999-12-31T23:59:59.999'"));
}

} // namespace
