// Display formats and default texts of fields.

#include "Fixtures.h"

#include "platform/data/DisplayFormat.h"

#include <gtest/gtest.h>

#include <random>

using namespace plat;
using namespace fixtures;

namespace {

// The fixture holds one data set with eight fields of different types and no rows, so its tests
// pass values straight to Field::format instead of storing them in a record. GoogleTest builds a
// new fixture object for each TEST_F, so a display format set in one test does not reach the next.
class DisplayFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.setRecordset(recordset({fieldInfo(QStringLiteral("en_f"), FieldType::Double),
                                   fieldInfo(QStringLiteral("l_i"), FieldType::Int32),
                                   fieldInfo(QStringLiteral("d_t"), FieldType::DateTime),
                                   fieldInfo(QStringLiteral("d_d"), FieldType::Date),
                                   fieldInfo(QStringLiteral("d_h"), FieldType::Time),
                                   fieldInfo(QStringLiteral("c_b"), FieldType::Boolean),
                                   fieldInfo(QStringLiteral("vc_t"), FieldType::Text),
                                   fieldInfo(QStringLiteral("en_d"), FieldType::Decimal, 18, 6)},
                                  {}));
    }
    // The name must be one of those listed in SetUp, because callers use the returned pointer
    // without checking it. The method is const but the field is not, which lets tests set its
    // display format.
    Field *f(const char *name) const { return ds.fieldByName(QString::fromLatin1(name)); }
    DataSet ds;
};

// 5 March 2024 (a Tuesday), 14:07:09.
const double Day = toDayNumber(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));

// All cases but the last go through one Double field, yet the values are doubles, integers and
// decimals. The 25-digit decimal keeps every digit there, which shows that the value is formatted
// in its own type and not converted to double first.
TEST_F(DisplayFormatTest, NumberFormats)
{
    struct Case { const char *format; Variant value; const char *expect; };
    // A format has up to three sections split by semicolons: positive, negative, zero. With
    // "0.00;(0.00)" the value -5 takes the second section, whose brackets replace the minus sign.
    // Rounding comes before grouping and scaling: 999.995 carries to 1000.00 and gains a
    // separator, and 99.96 under "0.0E+0" has the mantissa 9.996, which rounds to 10.0 and so
    // becomes 1.0 with the exponent raised from 1 to 2.
    const Case cases[] = {
        {",##0.00", 1234567.891, "1,234,567.89"},
        {",##0.00", -1234567.891, "-1,234,567.89"},
        {",##0.00", 0, "0.00"},
        {",##0.00", dec("0.125"), "0.13"},          // exact half rounds away from zero
        {",##0.00", dec("-0.125"), "-0.13"},
        {",##0.00", 1.005, "1.01"},                 // the double's shortest decimal, 1.005
        {",##0.00", 999.995, "1,000.00"},
        {",##0.00", -0.004, "0.00"},                // rounds to zero: no sign
        {",##0.00", dec("1234567890123456789012345.675"), "1,234,567,890,123,456,789,012,345.68"},
        {"#,##0", 1234.5, "1,235"},
        {"#,##0", -1234.5, "-1,235"},
        {"#,##0", 12, "12"},
        {"0.000", 2.5, "2.500"},
        {"0.000", qint64(-7), "-7.000"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#.##", 0.5, ".5"},
        {"#.##", 12.345, "12.35"},
        {"#.##", 12, "12"},
        {"#.##", 0, ""},
        {".00", 12.5, "12.50"},
        {"00000", 42, "00042"},
        {"000-0000", 1234567, "123-4567"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00)", 5, "5.00"},
        {"0.00;(0.00);\"nil\"", 0, "nil"},
        {"0.00;(0.00);\"nil\"", -0.001, "nil"},    // rounds to zero: the zero section
        {"0.00;;\"nil\"", -3, "-3.00"},            // empty negative section: the first one
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"#,##0.00' 元'", 12, "12.00 元"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.0E+0", 99.96, "1.0E+2"},
    };
    Field *num = f("en_f");
    for (const Case &c : cases) {
        num->setDisplayFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(num->format(c.value), QString::fromUtf8(c.expect)) << c.format << " " << c.value.debugText().toStdString();
    }
    // An integer field honours decimals in its format too: 1234 gains ".00" although the type has
    // no fraction.
    Field *integer = f("l_i");
    integer->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(integer->format(1234), QStringLiteral("1,234.00"));
}

TEST_F(DisplayFormatTest, DateFormats)
{
    struct Case { const char *format; const char *expect; };
    // Month, day, minute and second are single digits, so padding is visible: "yy/m/d" gives
    // 24/3/5 where "yyyy-mm-dd" gives 2024-03-05. Hour 14 separates the 24-hour clock from the
    // 12-hour one that am/pm switches on. Quoted characters are copied as they stand.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yy/m/d", "24/3/5"},
        {"hh:mm", "14:07"},                          // m right after an hour means minutes
        {"h:nn am/pm", "2:07 pm"},
        {"yyyy\"年\"m\"月\"d\"日\"", "2024年3月5日"},
        {"mmm d, yyyy", "Mar 5, 2024"},
        {"dddd", "Tuesday"},
        {"c", "2024-03-05 14:07:09"},
    };
    Field *t = f("d_t");
    for (const Case &c : cases) {
        t->setDisplayFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(t->format(Variant::dateTime(Day)), QString::fromUtf8(c.expect)) << c.format;
    }
}

TEST_F(DisplayFormatTest, EmptyFormatGivesThePlatformsDefaultText)
{
    struct Case { const char *field; Variant value; const char *expect; };
    // A date-time is a day number whose whole part is the date and whose fraction is the time.
    // std::floor(Day) therefore means midnight, and a DateTime field then leaves the time out.
    // Subtracting the floor keeps only the fraction, 50829 of 86400 seconds, or 14:07:09.
    const Case cases[] = {
        {"d_t", Variant::dateTime(Day), "2024-03-05 14:07:09"},
        {"d_t", Variant::dateTime(std::floor(Day)), "2024-03-05"},
        {"d_d", Variant::dateTime(std::floor(Day)), "2024-03-05"},
        {"d_h", Variant::dateTime(Day - std::floor(Day)), "14:07:09"},
        {"c_b", true, "True"},
        {"c_b", false, "False"},
        {"en_f", 0.1 + 0.2, "0.3"},
        {"en_f", 1e20, "1E20"},
        {"en_d", dec("12.3400"), "12.34"},
        {"en_d", dec("-5.000"), "-5"},
        {"l_i", 42, "42"},
        {"l_i", Variant::null(), ""},
        {"vc_t", u"abc", "abc"},
    };
    // This loop has to run before the formats below are set, since a format stays on its field and
    // the cases expect none.
    for (const Case &c : cases)
        EXPECT_EQ(f(c.field)->format(c.value), QString::fromUtf8(c.expect)) << c.field << " " << c.expect;

    // Texts and booleans ignore number formats.
    f("vc_t")->setDisplayFormat(QStringLiteral(",##0.00"));
    EXPECT_EQ(f("vc_t")->format(u"abc"), QStringLiteral("abc"));
    f("c_b")->setDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(f("c_b")->format(true), QStringLiteral("True"));
}

TEST(DisplayFormatRecords, DecimalFieldsDisplayTheirCurrencyValue)
{
    // Given a decimal of scale 6 shown with more decimals than the field keeps
    DataSet ds;
    ds.setRecordset(recordset({fieldInfo(QStringLiteral("en_cb"), FieldType::Decimal, 18, 6)},
                              {{dec("1234.123456")}, {Variant::null()}}));
    Field *cb = ds.field(0);
    // Two decimals give 1,234.12 whether the value was first rounded to four decimals or not, so
    // only the six-decimal format below tells the two apart.
    cb->setDisplayFormat(QStringLiteral(",##0.00"));
    EXPECT_EQ(cb->displayText(), QStringLiteral("1,234.12"));
    cb->setDisplayFormat(QStringLiteral("0.000000"));
    // Then the text shows the four decimals of the field, not the record set's six
    EXPECT_EQ(cb->displayText(), QStringLiteral("1234.123500"));
    // asString ignores the display format: the same value comes back without the two padding
    // zeros.
    EXPECT_EQ(cb->asString(), QStringLiteral("1234.1235"));
    // The second row is null. The text stays empty although the "0.000000" format is still set,
    // while asInteger gives 0, so only isNull tells a null from a stored zero.
    ds.next();
    EXPECT_TRUE(cb->isNull());
    EXPECT_EQ(cb->displayText(), QString());
    EXPECT_EQ(cb->asString(), QString());
    EXPECT_EQ(cb->asInteger(), 0);
}

TEST(DisplayFormatRecords, FloatsShowAsThePlatformsFloatText)
{
    // Fixed while the integer part has at most fifteen digits (seven for singles) and the
    // value is at least 0.00001; else one digit, the point, and E with the exponent.
    struct Case {
        double value;
        const char *text;
    };
    // The choice between fixed and exponent form is made after rounding to fifteen digits:
    // 999999999999999.9 has fifteen integer digits but rounds up to 1E15, while 123456789012345.6
    // rounds to ...346 and stays fixed. Limits apply to the magnitude, so negative values switch
    // at the same points, and negative zero loses its sign.
    const Case doubles[] = {
        {1e15, "1E15"}, {-1e15, "-1E15"}, {1e14, "100000000000000"}, {123456789012345.6, "123456789012346"},
        {999999999999999.9, "1E15"}, {1.5e300, "1.5E300"}, {2.5e-7, "2.5E-7"}, {-1e-6, "-1E-6"},
        {0.00001, "0.00001"}, {0.000012345, "0.000012345"}, {0.1 + 0.2, "0.3"}, {-0.0, "0"}, {12.5, "12.5"},
        {1.0 / 3, "0.333333333333333"}, {-123.456, "-123.456"}, {100, "100"},
    };
    // Seven digits is the limit here: 1234567 just fits, while 12345678 has eight and is rounded
    // to 1.234568E7.
    const Case singles[] = {{12345678, "1.234568E7"}, {1234567, "1234567"}, {0.1, "0.1"}, {3.4e38, "3.4E38"}};
    DataSet ds;
    ds.setRecordset(recordset({fieldInfo(QStringLiteral("en_d"), FieldType::Double), fieldInfo(QStringLiteral("en_s"), FieldType::Single)}, {}));
    for (const Case &c : doubles)
        EXPECT_EQ(ds.field(0)->format(c.value).toStdString(), c.text) << c.value;
    // Casting to float and back gives the value a single really holds, about 0.1000000015 for 0.1,
    // so the field has to round to seven digits to show 0.1.
    for (const Case &c : singles)
        EXPECT_EQ(ds.field(1)->format(double(float(c.value))).toStdString(), c.text) << c.value;
}

TEST(DisplayFormatRecords, FloatsShowTheirTypesDigits)
{
    DataSet ds;
    // Unlike the cases above, these values are stored in a row and read back through the fields.
    ds.setRecordset(recordset({fieldInfo(QStringLiteral("en_s"), FieldType::Single),
                               fieldInfo(QStringLiteral("en_d"), FieldType::Double)},
                              {{0.1, 0.1 + 0.2}}));
    EXPECT_EQ(ds.field(0)->asString(), QStringLiteral("0.1")); // not 0.100000001490116
    EXPECT_EQ(ds.field(1)->displayText(), QStringLiteral("0.3"));
    // fieldInfo left the precision at 0, so the 7 is filled in from the field type.
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("en_s"))->precision, 7);
}

} // namespace

TEST(DisplayFormatDigitRuns, NoValueShowsALongerRunOfDigitsThanItsBound)
{
    // Given formats with grouping, padding zeros, sections, and literals holding digits,
    // when numbers of every length up to 14 digits with up to four decimals, both signs and
    // their rounding, are formatted and given as plain text, then no text has a run of
    // digits longer than the bound for the number's magnitude.
    const QStringList formats = {u""_qs,         u",##0.00"_qs,        u"0.000"_qs,           u"#,##0"_qs,
                                 u"0000000000"_qs, u"\"12\"0.0"_qs,     u"0\"5\"#"_qs,         u".00"_qs,
                                 u"#,##0.00 元"_qs, u"0.00;(0.00);\"零\""_qs, u"#,##0.00;-#,##0.00;\"-\""_qs};
    std::mt19937_64 rng(21);
    for (const QString &format : formats) {
        SCOPED_TRACE(format.toStdString());
        const QList<int> bounds = digitRunBounds(format, 4, 14);
        ASSERT_EQ(bounds.size(), 15);
        for (int k = 1; k < bounds.size(); ++k)
            EXPECT_LE(bounds[k - 1], bounds[k]) << k;
        for (int i = 0; i < 20000; ++i) {
            const int scale = int(rng() % 5);
            const int digits = scale + int(rng() % 15); // up to 14 before the point
            Int128 units = 0;
            for (int d = 0; d < digits; ++d)
                units = units * 10 + Int128(rng() % 10 == 0 ? 9 : rng() % 10);
            if (rng() % 2)
                units = -units;
            const Decimal value(units, scale);
            // Below 10^k: k is the number of digits before the point.
            const int k = std::max(0, digits - scale);
            int longest = std::max(longestDigitRun(plainDecimal(value)), longestDigitRun(value.toString()));
            if (!format.isEmpty())
                longest = std::max(longest, longestDigitRun(formatNumber(Variant(value), format)));
            EXPECT_LE(longest, bounds[k]) << value.toString().toStdString();
        }
    }
    // Grouping keeps runs short: a ten-digit text is in no text of an amount below 10^8.
    EXPECT_EQ(digitRunBounds(u",##0.00"_qs, 4, 8).value(8), 9);
    EXPECT_TRUE(digitRunBounds(u"0.00E+00"_qs, 4, 8).isEmpty());
}
