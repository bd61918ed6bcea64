/*
 * Fixes the rules by which Variant and Decimal values are compared, hashed, converted and printed,
 * and how dates map to day numbers. Numbers are compared by value whatever their type, so an
 * integer, a double and a decimal may be equal and must then share a hash. A Decimal keeps the
 * number of decimals it was written with, which shows in its text but does not count in
 * comparisons. Day numbers are doubles counted from 30 December 1899, with the time of day as the
 * fraction.
 */
#include "platform/data/Variant.h"

#include <gtest/gtest.h>

#include <limits>

using namespace plat;

namespace {

// Meant for literals that are known to parse: an empty optional must not be dereferenced.
Decimal dec(const char16_t *text) { return *Decimal::fromString(QString::fromUtf16(text)); }

struct EqualityCase {
    const char *name;
    Variant a;
    Variant b;
    bool equal;
};

class VariantEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(VariantEquality, FollowsKeyRules)
{
    const EqualityCase &c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.debugText().toStdString() << " vs " << c.b.debugText().toStdString();
    // Tried both ways round, because the operands may have different types and so reach the
    // comparison in either order.
    EXPECT_EQ(c.b == c.a, c.equal) << "symmetry";
    if (c.equal) {
        // A container that looks keys up by hash would miss an equal key of another type if the
        // hashes differed. Unequal values may share a hash, so nothing is asked of them.
        EXPECT_EQ(qHash(c.a), qHash(c.b)) << "equal values hash alike";
    }
}

// Null and empty are two different values, and neither a Null nor a text equals a number. 0.25 and
// 2.5 have exact binary forms, so decimal and double can match on them. 1e20 lies beyond 64-bit
// integers, so that pair cannot be settled by converting both to qint64. Negative zero has other
// bits than zero, yet it has to be equal to a decimal zero and hash alike.
INSTANTIATE_TEST_SUITE_P(Table, VariantEquality, ::testing::Values(
    EqualityCase{"NullNull", Variant::null(), Variant::null(), true},
    EqualityCase{"EmptyEmpty", Variant(), Variant(), true},
    EqualityCase{"NullEmpty", Variant::null(), Variant(), false},
    EqualityCase{"NullZero", Variant::null(), Variant(0), false},
    EqualityCase{"IntDouble", Variant(3), Variant(3.0), true},
    EqualityCase{"IntDecimal", Variant(qint64(12)), Variant(dec(u"12.0000")), true},
    EqualityCase{"DecimalScales", Variant(dec(u"1.5")), Variant(dec(u"1.500000")), true},
    EqualityCase{"DecimalDouble", Variant(dec(u"0.25")), Variant(0.25), true},
    EqualityCase{"DecimalDiffers", Variant(dec(u"1.000001")), Variant(1), false},
    EqualityCase{"TextExact", Variant(u"abc"), Variant(u"abc"), true},
    EqualityCase{"TextCase", Variant(u"abc"), Variant(u"ABC"), false},
    EqualityCase{"TextVsNumber", Variant(u"1"), Variant(1), false},
    EqualityCase{"Utf8Text", Variant::fromUtf8(QByteArrayLiteral("\xE8\xAF\x81\xE5\x88\xB8 a")), Variant(u"证券 a"), true},
    EqualityCase{"Utf8TextBoth", Variant::fromUtf8("x"), Variant::fromUtf8("x"), true},
    EqualityCase{"Utf8TextDiffers", Variant::fromUtf8("x"), Variant(u"X"), false},
    EqualityCase{"ArrayElementwise", Variant(QList<Variant>{1, u"a"}), Variant(QList<Variant>{1.0, u"a"}), true},
    EqualityCase{"ArrayLength", Variant(QList<Variant>{1}), Variant(QList<Variant>{1, 2}), false},
    EqualityCase{"ArrayNulls", Variant(QList<Variant>{Variant::null()}), Variant(QList<Variant>{Variant::null()}), true},
    EqualityCase{"BoolBool", Variant(true), Variant(true), true},
    EqualityCase{"DateDate", Variant::dateTime(45000.5), Variant::dateTime(45000.5), true},
    EqualityCase{"NegativeDecimalInt", Variant(dec(u"-7.00")), Variant(qint64(-7)), true},
    EqualityCase{"FractionDecimalDouble", Variant(dec(u"-2.5000")), Variant(-2.5), true},
    EqualityCase{"BigIntegralDouble", Variant(dec(u"1e20")), Variant(1e20), true},
    EqualityCase{"ZeroSigns", Variant(-0.0), Variant(dec(u"0.000")), true}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(Decimal, ParsesAndPrintsExactly)
{
    struct Case { const char16_t *in; const char *out; };
    // Trailing zeros are kept, while an exponent is worked into the digits: 1.5e-2 becomes 0.015.
    // A zero stays a plain 0 whatever its exponent.
    const Case cases[] = {
        {u"-123.4500", "-123.4500"}, {u"1e3", "1000"}, {u"12.", "12"}, {u"0.05", "0.05"},
        {u"-0.5", "-0.5"}, {u"+7", "7"}, {u"1.5e-2", "0.015"},
        {u"1234567890123456789012345678", "1234567890123456789012345678"},
        {u"0.1234567890123456789012345678", "0.1234567890123456789012345678"},
        // Leading zeros of a fraction are no significant digits, also before an exponent.
        {u"0.0000000000000000000000000000000000000000125e42", "12.5"},
        {u"0e50", "0"}, {u"-0.0E+45", "0"},
    };
    for (const Case &c : cases) {
        auto d = Decimal::fromString(QString::fromUtf16(c.in));
        ASSERT_TRUE(d.has_value()) << c.out;
        EXPECT_EQ(d->toString().toStdString(), c.out);
    }
    // A number needs a digit before its exponent sign and after it, so a lone point and 1e are
    // refused, although 12. was accepted above.
    for (const char16_t *bad : {u"", u"abc", u"1.2.3", u"1e", u"--1", u"12a", u"."})
        EXPECT_FALSE(Decimal::fromString(QString::fromUtf16(bad)).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(Decimal, AnExponentFormTakesNoMoreThanThePlainForm)
{
    // The text of every decimal read must read again: what the plain form refuses, the
    // exponent form refuses too.
    for (const char16_t *text : {u"8e37", u"1E37", u"-0.1e38", u"9999999999999999999999999999999999999.5"})
        EXPECT_FALSE(Decimal::fromString(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    // 8e36 is written out with 37 digits and is accepted, while 1E37 needs 38 and was refused
    // above. The last text has 35 digits before the point, and its exponent moves the 6 in front
    // of the point as the 36th.
    for (const char16_t *text : {u"8e36", u"1.5e-3", u"-12345678901234567890123456789012345.6e1"}) {
        const auto d = Decimal::fromString(QString::fromUtf16(text));
        ASSERT_TRUE(d) << QString::fromUtf16(text).toStdString();
        // d holds a value here, so a text that could not be read again would give an empty
        // optional and fail the comparison.
        EXPECT_EQ(Decimal::fromString(d->toString()), d);
    }
}

TEST(Decimal, RoundsHalfAwayFromZeroAndComputes)
{
    EXPECT_EQ(dec(u"2.345").rescaled(2).toString(), u"2.35");
    // Away from zero means that the sign plays no part: -2.345 goes to -2.35, not up to -2.34.
    EXPECT_EQ(dec(u"-2.345").rescaled(2).toString(), u"-2.35");
    EXPECT_EQ(dec(u"2.344").rescaled(2).toString(), u"2.34");
    EXPECT_EQ(dec(u"1.5").rescaled(4).toString(), u"1.5000");
    // Digits beyond 28 decimals round once, by the first dropped digit only.
    EXPECT_EQ(dec(u"0.12345678901234567890123456784999999995").toString(), u"0.1234567890123456789012345678");
    // The first dropped digit is a 5, so the last kept digit goes from 8 to 9. In the case before
    // it is a 4, and the nines behind it must not carry into it and turn it into a 5.
    EXPECT_EQ(dec(u"-0.12345678901234567890123456785000000001").toString(), u"-0.1234567890123456789012345679");
    // The second argument is the number of decimals. It hides that 0.1 has no exact binary form.
    EXPECT_EQ(Decimal::fromDouble(0.1, 4).toString(), u"0.1000");
    EXPECT_EQ((dec(u"0.1") + dec(u"0.2")).toString(), u"0.3");
    // The decimals of both factors add up, 2 and 0, and the trailing zero stays.
    EXPECT_EQ((dec(u"1.25") * dec(u"-2")).toString(), u"-2.50");
    // Conversion to an integer cuts the fraction off, where rescaled would round it.
    EXPECT_EQ(dec(u"-7.9").toInt64(), -7);
    EXPECT_LT(dec(u"-1"), dec(u"0.000001"));
    EXPECT_DOUBLE_EQ(dec(u"123.456").toDouble(), 123.456);
}

TEST(Variant, ConvertsAsThePlatform)
{
    EXPECT_EQ(Variant(u" 42 ").toInt(), 42);
    EXPECT_EQ(Variant(7.9).toInt64(), 7);
    EXPECT_EQ(Variant(-7.9).toInt64(), -7);
    // True converts to -1, so code that tests for 1 would miss it.
    EXPECT_EQ(Variant(true).toInt(), -1);
    // Null converts to the zero of the wanted type without an exception; a text that is no number
    // does throw.
    EXPECT_EQ(Variant::null().toInt(), 0);
    EXPECT_EQ(Variant::null().toString(), QString());
    EXPECT_FALSE(Variant::null().toBool());
    EXPECT_TRUE(Variant(u"TRUE").toBool());
    EXPECT_FALSE(Variant(u"0").toBool());
    EXPECT_DOUBLE_EQ(Variant(u"1.5").toDouble(), 1.5);
    EXPECT_EQ(Variant(1.5).toString(), u"1.5");
    EXPECT_EQ(Variant(qint64(-12)).toString(), u"-12");
    EXPECT_EQ(Variant(dec(u"3.1400")).toString(), u"3.1400");
    EXPECT_EQ(Variant(u"2.50").toDecimal().toString(), u"2.50");
    // A whole day prints as a date alone. A fraction adds the time: 0.75 of a day is 18:00:00.
    EXPECT_EQ(Variant::dateTime(45000.0).toString(), u"2023-03-15");
    EXPECT_EQ(Variant::dateTime(45000.75).toString(), u"2023-03-15 18:00:00");
    EXPECT_DOUBLE_EQ(Variant(u"2023-03-15 12:00:00").toDateTime(), 45000.5);
    EXPECT_THROW(Variant(u"abc").toInt(), DataError);
    EXPECT_THROW(Variant(u"abc").toDouble(), DataError);
    // Two to the power of 40 does not fit an int, and the conversion throws instead of cutting
    // bits off.
    EXPECT_THROW(Variant(qint64(1) << 40).toInt(), DataError);
    EXPECT_THROW(Variant(QList<Variant>{1}).toString(), DataError);
}

TEST(Variant, ATextKeptAsUtf8ReadsAsAnyText)
{
    const Variant v = Variant::fromUtf8(QByteArrayLiteral("12.5 \xE5\x85\x83"));
    EXPECT_EQ(v.type(), Variant::Type::Text);
    EXPECT_EQ(v.toString(), QStringLiteral("12.5 元"));
    // The bytes come back as they were given, in UTF-8.
    EXPECT_EQ(v.toBinary(), QByteArrayLiteral("12.5 \xE5\x85\x83"));
    EXPECT_EQ(Variant::fromUtf8("7").toInt64(), 7);
    EXPECT_EQ(Variant::compare(Variant::fromUtf8("a"), Variant(u"b")), -1);
    EXPECT_EQ(v.debugText(), QStringLiteral("\"12.5 元\""));
}

TEST(Variant, CompareOrdersNullsNumbersAndTexts)
{
    // Null sorts before numbers, negative ones included.
    EXPECT_LT(Variant::compare(Variant::null(), Variant(-5)), 0);
    EXPECT_EQ(Variant::compare(Variant(2), Variant(dec(u"2.00"))), 0);
    EXPECT_GT(Variant::compare(Variant(2.5), Variant(2)), 0);
    EXPECT_LT(Variant::compare(Variant(u"B"), Variant(u"a")), 0); // code points: upper case first
    EXPECT_LT(Variant::compare(Variant(u"ab"), Variant(u"abc")), 0);
    // U+FFFD sorts before U+1F600 by code point, although its UTF-16 unit is larger.
    EXPECT_LT(Variant::compare(Variant(u"\uFFFD"), Variant(u"\U0001F600")), 0);
    EXPECT_LT(Variant::compare(Variant(9), Variant(u"1")), 0); // numbers before texts
}

TEST(DayNumbers, CountFromThirtiethDecember1899)
{
    EXPECT_EQ(toDayNumber(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(toDayNumber(QDate(1900, 1, 1)), 2.0);
    // Six hours are a quarter of a day, hence the .25.
    EXPECT_EQ(toDayNumber(QDateTime(QDate(2024, 1, 2), QTime(6, 0))), 45293.25);
    EXPECT_EQ(fromDayNumber(45293.25), QDateTime(QDate(2024, 1, 2), QTime(6, 0)));
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_EQ(toDayNumber(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // The whole part -1 names 29 December, and the quarter is added to that day as 06:00. Plain
    // arithmetic would take it off and land on 28 December at 18:00.
    EXPECT_EQ(fromDayNumber(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime odd(QDate(2025, 7, 9), QTime(13, 14, 15, 678));
    // This time has no exact double, so the way back has to round to the millisecond; cutting off
    // could lose one.
    EXPECT_EQ(fromDayNumber(toDayNumber(odd)), odd);
}

TEST(DayNumbers, TimeRoundingUpToMidnightGoesToTheNextDay)
{
    // A quarter of a millisecond before midnight rounds to midnight of the following day,
    // before the epoch as after it: the time of day always counts forward.
    const double almost = 1.0 - 0.25 / 86400000.0;
    // Day 10 is 9 January 1900, so rounding up gives midnight of the 10th.
    EXPECT_EQ(fromDayNumber(10 + almost), QDateTime(QDate(1900, 1, 10), QTime(0, 0)));
    EXPECT_EQ(fromDayNumber(-1 - almost), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // The whole part is 0, which is 30 December 1899, and the fraction counts forward from there
    // in spite of the minus sign. Rounding up therefore gives the 31st.
    EXPECT_EQ(fromDayNumber(-almost), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

TEST(DayNumbers, FarBeyondAnyDateGiveAnInvalidValue)
{
    // Too large for a day count: an invalid date, with no integer overflow on the way.
    for (const double day : {1e300, -1e300, 9.3e18, -9.3e18, 1e12, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        // 9.3e18 lies just past the 64-bit integer range, so a check must come before the
        // conversion. 1e12 would fit an integer but is beyond what QDate can hold.
        EXPECT_FALSE(fromDayNumber(day).isValid()) << day;
        EXPECT_TRUE(Variant::dateTime(day).toString().isEmpty()) << day;
    }
    EXPECT_TRUE(fromDayNumber(1e10).isValid()); // far, but still a day
}

} // namespace
