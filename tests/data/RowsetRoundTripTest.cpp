// Property: any record set of any field types, written as rowset XML and read back, is the
// same record set: fields, flags and every value. Random but repeatable (fixed seeds).

#include "platform/data/RowsetXml.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using namespace plat;

namespace {

// Random fields, and values to fit them, come from one generator, so the order of calls is part of
// the result: an extra draw anywhere changes what follows it for the same seed. A caller draws the
// fields first and then passes each one back to get a value of its type.
class RandomRecordsets {
public:
    explicit RandomRecordsets(unsigned seed) : m_rng(seed) {}

    FieldInfo field(int index)
    {
        static const FieldType types[] = {
            FieldType::Boolean, FieldType::Int8,     FieldType::Int16,   FieldType::Int32,      FieldType::Int64,
            FieldType::UInt8,   FieldType::UInt16,   FieldType::UInt32,  FieldType::UInt64,     FieldType::Single,
            FieldType::Double,  FieldType::Currency, FieldType::Decimal, FieldType::Numeric,    FieldType::VarNumeric,
            FieldType::Date,    FieldType::Time,     FieldType::DateTime, FieldType::Guid,      FieldType::Text,
            FieldType::Binary,
        };
        FieldInfo f;
        f.type = types[pick(std::size(types))];
        static const QString names[] = {u"l_id"_qs, u"vc_zqmc"_qs, u"金额 (元)"_qs, u"en_sl"_qs, u"1st"_qs, u"a b"_qs, u"x"_qs};
        // Two fields of one set can get the same name, since there are seven names and the index
        // is added about once in three times. Name 'x' at index 3 becomes 'x3' or stays 'x'. The
        // test therefore has to compare fields by position.
        f.name = names[pick(std::size(names))] + (chance(3) ? QString::number(index) : QString());
        if (f.type == FieldType::Decimal || f.type == FieldType::Numeric || f.type == FieldType::VarNumeric) {
            f.precision = 1 + int(pick(28));
            // pick leaves out its upper bound, hence the + 1: precision 5 allows scales 0 to 5,
            // unless Decimal::MaxScale is lower. The scale never exceeds the precision.
            f.scale = int(pick(std::size_t(std::min(f.precision, Decimal::MaxScale) + 1)));
        }
        f.hidden = chance(5);
        // The flag is schema data here: value() does not look at it, so a null can turn up in a
        // field that says it has none and must still come back as null.
        f.maybeNull = !chance(5);
        // The length is drawn for text fields alone and text() does not keep to it, so a value may
        // be longer than its field declares.
        if (f.type == FieldType::Text && chance(2))
            f.maxLength = int(pick(100));
        return f;
    }

    Variant value(const FieldInfo &f)
    {
        if (chance(6))
            return Variant::null();
        switch (f.type) {
        case FieldType::Boolean: return Variant(chance(2));
        case FieldType::Int8: return integer(-128, 127);
        case FieldType::Int16: return integer(-32768, 32767);
        case FieldType::Int32: return integer(INT32_MIN, INT32_MAX);
        case FieldType::Int64: return integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        case FieldType::UInt8: return integer(0, 255);
        case FieldType::UInt16: return integer(0, 65535);
        case FieldType::UInt32: return integer(0, UINT32_MAX);
        // Two 32-bit draws form the high and low halves, which covers 0 to 18446744073709551615.
        // The upper half of that range does not fit qint64, so the value travels as a Decimal of
        // scale 0.
        case FieldType::UInt64: return Variant(Decimal(Int128(m_rng()) << 32 | m_rng(), 0));
        case FieldType::Single: return real(FLT_MAX);
        case FieldType::Double: return real(DBL_MAX);
        case FieldType::Currency: {
            const Variant v = decimal(19, 4); // a 64-bit count of ten-thousandths at most
            if (v.isNull())
                return v;
            const Int128 u = v.toDecimal().units();
            // Nineteen digits can exceed the 64-bit limit of 9223372036854775807. Dropping one
            // digit is enough: 9999999999999999999 becomes 999999999999999999, which is
            // 99999999999999.9999 at scale 4.
            return (u < 0 ? -u : u) <= std::numeric_limits<qint64>::max() ? v : Variant(Decimal(u / 10, 4));
        }
        case FieldType::Decimal:
        case FieldType::Numeric:
        case FieldType::VarNumeric: return decimal(f.precision, f.scale);
        case FieldType::Date: return Variant::dateTime(day());
        // A time is a fraction of a day in whole milliseconds, at most 86399999 / 86400000, so it
        // stays below 1. A finer fraction could be rounded when written.
        case FieldType::Time: return Variant::dateTime(double(pick(86400000)) / 86400000.0);
        case FieldType::DateTime: {
            const double d = day();
            const double t = double(pick(86400000)) / 86400000.0;
            // Before day 0 the fraction still counts forward from midnight, so it is subtracted:
            // -1.25 is 06:00 on 29 December 1899. Adding it would give -0.75, which is 18:00 on
            // the 30th.
            return Variant::dateTime(d < 0 ? d - t : d + t);
        }
        case FieldType::Guid: {
            QString g = u"{"_qs;
            for (int i = 0; i < 32; ++i) {
                if (i == 8 || i == 12 || i == 16 || i == 20)
                    g += u'-';
                g += QChar(u"0123456789ABCDEF"[pick(16)]);
            }
            return Variant(g + u'}');
        }
        case FieldType::Text: return text();
        case FieldType::Binary: {
            QByteArray b;
            for (std::size_t i = pick(40); i > 0; --i)
                b += char(pick(256));
            return Variant::binary(b);
        }
        }
        // Reached only for a type without a case above; the types that field() draws all have one.
        return Variant::null();
    }

private:
    // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }
    bool chance(int oneIn) { return pick(std::size_t(oneIn)) == 0; }

    // A quarter of the draws are one of the two limits, which an even draw over a 64-bit range
    // would practically never hit.
    Variant integer(qint64 lo, qint64 hi)
    {
        if (chance(4))
            return Variant(chance(2) ? lo : hi);
        return Variant(std::uniform_int_distribution<qint64>(lo, hi)(m_rng));
    }
    Variant real(double max)
    {
        switch (pick(6)) {
        case 0: return Variant(chance(2) ? max : -max);
        case 1: return Variant(chance(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
        case 2: return Variant(0.0);
        default: {
            const double v = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(m_rng), int(pick(200)) - 100);
            // FLT_MAX as the limit marks a Single. Its value is rounded through float first, since
            // digits beyond a float's precision could not come back from such a field. The
            // exponent of -100 to 99 keeps magnitudes well below FLT_MAX.
            return Variant(max == FLT_MAX ? double(float(v)) : v);
        }
        }
    }
    Variant decimal(int precision, int scale)
    {
        Int128 units = 0;
        // Builds up to precision digits, so the units stay below 10 to the power of precision.
        // Digits 1, 2, 3 at scale 2 go 1, 12, 123 and give 1.23; no digits at all gives zero.
        for (int d = int(pick(std::size_t(precision) + 1)); d > 0; --d)
            units = units * 10 + Int128(pick(10));
        return Variant(Decimal(chance(2) ? -units : units, scale));
    }
    double day()
    {
        // Day numbers count from 30 December 1899, so the first day is -693593 and the last is
        // 2958465.
        static const double first = double(QDate(1, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        static const double last = double(QDate(9999, 12, 31).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        if (chance(5))
            return chance(2) ? first : last;
        return std::floor(std::uniform_real_distribution<double>(first, last)(m_rng));
    }
    Variant text()
    {
        // Markup characters and line ends must be escaped to survive in an attribute value. The
        // last pieces add private use, the replacement character, code points that need a
        // surrogate pair, and the byte order mark inside text.
        static const char32_t pieces[] = {U'a', U'Z', U'0', U' ', U'\t', U'\n', U'\r', U'<', U'&', U'\'', U'"',
                                          U'>', U'中', U'文', 0xE000, 0xFFFD, 0x1F600, 0x10FFFF, 0xFEFF};
        QString s;
        for (std::size_t i = pick(20); i > 0; --i) {
            const char32_t c = pieces[pick(std::size(pieces))];
            s += QString::fromUcs4(&c, 1);
        }
        return Variant(s);
    }

    std::mt19937 m_rng;
};

QString fieldText(const FieldInfo &f)
{
    // Types of a fixed size read back with their natural length.
    const bool sized = f.type == FieldType::Text || f.type == FieldType::Binary;
    return QStringLiteral("%1 type %2 scale %3 hidden %4 maybeNull %5 maxLength %6")
        .arg(f.name)
        .arg(int(f.type))
        .arg(f.scale)
        .arg(f.hidden)
        .arg(f.maybeNull)
        .arg(sized ? f.maxLength : 0);
}

TEST(RowsetRoundTrip, AnyRecordSetComesBackTheSame)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        RandomRecordsets random(seed);
        QList<FieldInfo> fields;
        // Field counts run from 1 to 12 and row counts from 0 to 16. As 12 and 17 share no factor,
        // 204 seeds in a row meet every pairing, including sets without rows, such as seed 17 with
        // 6 fields.
        for (int i = 1 + int(seed % 12); i > 0; --i)
            fields << random.field(i);
        Recordset rs(fields);
        RowsetXmlWriter streamed(fields);
        const int rows = int(seed % 17);
        for (int r = 0; r < rows; ++r) {
            QList<Variant> row;
            for (const FieldInfo &f : fields)
                row << random.value(f);
            rs.appendRow(row);
            streamed.addRow(row);
        }
        // The same rows went to both writers, so the whole-set writer and the streaming writer are
        // held to the same result.
        for (const QByteArray &xml : {writeRowsetXml(rs), streamed.finish()}) {
            QString error;
            const RecordsetPtr back = readRowsetXml(xml, &error);
            ASSERT_TRUE(back) << error.toStdString() << "\n" << xml.toStdString();
            ASSERT_EQ(back->fieldCount(), rs.fieldCount());
            for (int c = 0; c < rs.fieldCount(); ++c)
                EXPECT_EQ(fieldText(back->fieldInfo(c)).toStdString(), fieldText(rs.fieldInfo(c)).toStdString());
            ASSERT_EQ(back->recordCount(), rows);
            // Positions count from 1 and fields from 0. An ASSERT here ends the whole test, and
            // the traced seed tells which set to repeat.
            for (int p = 1; p <= rows; ++p)
                for (int c = 0; c < rs.fieldCount(); ++c)
                    ASSERT_EQ(back->valueAt(p, c).debugText().toStdString(), rs.valueAt(p, c).debugText().toStdString())
                        << fieldText(rs.fieldInfo(c)).toStdString() << " row " << p;
        }
    }
}

} // namespace
