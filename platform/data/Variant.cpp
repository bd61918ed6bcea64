/*
 * Holds one value of varying type and converts it between booleans, integers, doubles, exact
 * decimals, texts, dates, bytes and arrays. Conversions switch on the stored type, parse texts
 * where needed, and throw a DataError when no case fits. An exact decimal is a 128-bit count of
 * units with a scale, and its sums and products throw on overflow. Numbers compare by value
 * whatever their type, and hashing first reduces them to a shared form, so 1, 1.0 and 1.00 hash
 * alike. Dates are doubles that count days from 30 December 1899, with the time of day as the
 * fraction.
 */
#include "platform/data/Variant.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// 10^0 .. 10^38; 10^38 still fits a signed 128-bit integer.
constexpr int MaxPow = 38;
// One digit fewer than the largest power in the table: a value of 37 digits stays below 10^37, so
// rounding it up by one unit cannot overflow.
constexpr int MaxTextDigits = 37; // significant digits a decimal text may have
constexpr std::array<Int128, MaxPow + 1> makePowers()
{
    std::array<Int128, MaxPow + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= MaxPow; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
// Computed at compile time and indexed by the exponent. Callers must keep the index within 0 to
// MaxPow.
constexpr auto Pow10 = makePowers();

Int128 absUnits(Int128 v) { return v < 0 ? -v : v; }

// Divides rounding half away from zero.
Int128 divRound(Int128 v, Int128 d)
{
    // The divisor must be positive. The remainder takes the sign of v, so its size is what counts:
    // -25 by 10 gives -2 with remainder -5, and as 5 * 2 reaches 10 the result becomes -3. For 24
    // the remainder 4 leaves 2.
    Int128 q = v / d;
    Int128 r = v % d;
    if (absUnits(r) * 2 >= d)
        q += v < 0 ? -1 : 1;
    return q;
}

[[noreturn]] void overflow() { throw DataError(QStringLiteral("Decimal overflow")); }

// Multiplies by 10^by, so 125 raised by 2 is 12500. The exponent is tested before the table is
// read, and a product beyond 128 bits throws instead of wrapping.
Int128 scaleUp(Int128 v, int by)
{
    Int128 out;
    if (by < 0 || by > MaxPow || __builtin_mul_overflow(v, Pow10[by], &out))
        overflow();
    return out;
}

// Without a precision argument to_chars writes the fewest digits that read back as the same
// double, and it ignores the locale. Large values can come out with an exponent, such as 1e+30,
// which Decimal::fromString accepts.
QString shortestDouble(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// Day 0 of the day numbers; 1 January 1900 is therefore day 2.
const QDate &epoch()
{
    static const QDate d(1899, 12, 30);
    return d;
}

// Since it never returns, the conversions below can end with this call and need no value to return
// for the types they refuse.
[[noreturn]] void cannotConvert(const Variant &v, const char *to)
{
    throw DataError(QStringLiteral("Cannot convert %1 to %2").arg(v.debugText(), QLatin1StringView(to)));
}

// The whole text must be one number: " 1.5 " reads, "1.5kg" does not. A value out of range for a
// double, such as 1e999, gives no result either.
std::optional<double> parseDouble(QStringView text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty())
        return std::nullopt;
    const char *b = latin.constData();
    const char *e = b + latin.size();
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*b == '+')
        ++b;
    double v = 0;
    auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e)
        return std::nullopt;
    return v;
}

// The formats are tried in order and the first that fits wins, so their order decides ambiguous
// texts. With slashes and the year last, the month comes first: 3/4/2024 is 4 March.
std::optional<double> parseDateText(QStringView text)
{
    const QString t = text.trimmed().toString();
    static const char *const formats[] = {
        "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
        "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd",
        "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd", "yyyy/M/d", "M/d/yyyy h:mm:ss", "M/d/yyyy h:mm", "M/d/yyyy",
        "yyyyMMdd", "hh:mm:ss", "hh:mm",
    };
    for (const char *f : formats) {
        const QString fmt = QString::fromLatin1(f);
        // A time alone becomes a fraction of day 0, so "18:00" gives 0.75.
        if (fmt.startsWith(u'h')) {
            const QTime tm = QTime::fromString(t, fmt);
            if (tm.isValid())
                return tm.msecsSinceStartOfDay() / 86400000.0;
            continue;
        }
        const QDateTime dt = QDateTime::fromString(t, fmt);
        if (dt.isValid())
            return toDayNumber(dt);
        const QDate d = QDate::fromString(t, fmt);
        if (d.isValid())
            return toDayNumber(d);
    }
    return std::nullopt;
}

// Rank of a type in sort order; numbers share one rank.
int rank(Variant::Type t)
{
    switch (t) {
    // Empty and Null share the lowest rank and compare as equal in sorting, while operator== keeps
    // them apart.
    case Variant::Type::Empty:
    case Variant::Type::Null: return 0;
    case Variant::Type::Boolean: return 1;
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Decimal: return 2;
    case Variant::Type::Text: return 3;
    case Variant::Type::DateTime: return 4;
    case Variant::Type::Binary: return 5;
    case Variant::Type::Array: return 6;
    }
    return 7;
}

// Needs just operator<, and returns 0 when neither side is less. A NaN would thus seem equal to
// any number, which is why compareNumbers deals with NaN first.
template <typename T>
int cmp3(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compareNumbers(const Variant &a, const Variant &b)
{
    using T = Variant::Type;
    // One double is enough to bring both sides to long double. A decimal is divided by its power
    // of ten, so 2.50 arrives as 250 / 100.
    if (a.type() == T::Double || b.type() == T::Double) {
        // A double against an exact value: compare exactly when the double is integral and
        // in range, else as long double.
        const long double x = a.type() == T::Double ? a.toDouble()
            : a.type() == T::Integer ? (long double)a.toInt64()
                                     : (long double)a.toDecimal().units() / (long double)Pow10[a.toDecimal().scale()];
        const long double y = b.type() == T::Double ? b.toDouble()
            : b.type() == T::Integer ? (long double)b.toInt64()
                                     : (long double)b.toDecimal().units() / (long double)Pow10[b.toDecimal().scale()];
        // NaN equals NaN and sorts before all other numbers, which keeps the order consistent for
        // sorting.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
        return cmp3(x, y);
    }
    if (a.type() == T::Integer && b.type() == T::Integer)
        return cmp3(a.toInt64(), b.toInt64());
    // What remains has at least one decimal and no double; the integer converts to a decimal and
    // the comparison stays exact.
    return a.toDecimal().compare(b.toDecimal());
}

} // namespace

// UTF-16 order differs from code point order only where a surrogate meets U+E000..U+FFFF.
int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.data());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.data());
    // The first differing unit decides the order, so the texts need no decoding into code points.
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = pa[i];
        char16_t y = pb[i];
        if (x != y) {
            // Moves surrogates above the rest of the 16-bit range: 0xD800..0xDFFF goes to
            // 0xF800..0xFFFF, and 0xE000..0xFFFF drops to 0xD800..0xF7FF. U+FF5E becomes 0xF75E
            // and the leading surrogate 0xD83D becomes 0xF83D, so U+1F600 sorts after it, as its
            // code point demands.
            auto fix = [](char16_t u) -> int {
                if (u >= 0xE000) return u - 0x800;
                if (u >= 0xD800) return u + 0x2000;
                return u;
            };
            return fix(x) < fix(y) ? -1 : 1;
        }
    }
    // With a common beginning the shorter text comes first.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- hashing ----

namespace {

size_t hashNumber(const Variant &v, size_t seed)
{
    using T = Variant::Type;
    // Integral values hash as 64-bit integers; the rest by the long double value that
    // compareNumbers compares a double against.
    long double x = 0;
    if (v.type() == T::Integer)
        return ::qHash(v.toInt64(), seed);
    if (v.type() == T::Double) {
        const double d = v.toDouble();
        // NaN has many bit patterns but compares equal to itself here, so all of them hash as one
        // constant.
        if (std::isnan(d))
            return ::qHash(quint64(0x7ff8000000000000ULL), seed);
        // The range test keeps the cast defined. 2^63 is excluded because it is a double that no
        // qint64 can hold.
        if (d == std::trunc(d) && d >= -0x1p63 && d < 0x1p63)
            return ::qHash(qint64(d), seed);
        x = d;
    } else {
        // The same value at another scale is equal: hash the shortest form.
        Int128 units = v.toDecimal().units();
        int scale = v.toDecimal().scale();
        // 1.500, held as 1500 at scale 3, becomes 15 at scale 1; 2.00 becomes 2 at scale 0 and
        // then hashes like the integer 2.
        while (scale > 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        if (scale == 0 && units >= std::numeric_limits<qint64>::min() && units <= std::numeric_limits<qint64>::max())
            return ::qHash(qint64(units), seed);
        x = (long double)units / (long double)Pow10[scale];
    }
    // Doubles and decimals with a fraction meet here and are narrowed to double, so 2.5 hashes
    // alike from either type.
    const double rounded = double(x);
    return ::qHash(rounded == 0 ? 0.0 : rounded, seed);
}

} // namespace

size_t qHash(const Variant &v, size_t seed)
{
    using T = Variant::Type;
    // Numbers must leave before the type is mixed in below, since equal numbers can differ in
    // type. For the others the type separates like contents, such as a text and a binary of the
    // same bytes.
    if (v.isNumber())
        return hashNumber(v, seed);
    const size_t kind = size_t(v.type()) * 0x9E3779B97F4A7C15ULL;
    switch (v.type()) {
    case T::Boolean: return ::qHash(v.toBool(), seed ^ kind);
    case T::Text: return ::qHash(v.toString(), seed ^ kind);
    case T::DateTime: {
        const double day = v.toDateTime();
        // Zero and negative zero compare equal, so both hash as positive zero.
        return ::qHash(day == 0 ? 0.0 : day, seed ^ kind);
    }
    case T::Binary: return ::qHash(v.toBinary(), seed ^ kind);
    case T::Array: {
        // The running hash seeds that of the next element, so the order of the elements counts.
        size_t h = seed ^ kind;
        for (const Variant &e : v.elements())
            h = qHash(e, h * 31 + 1);
        return h;
    }
    default: return ::qHash(size_t(0), seed ^ kind); // Empty, Null
    }
}

// ---- Decimal ----

Decimal::Decimal(Int128 units, int scale) : m_units(units), m_scale(scale)
{
    // The value is units / 10^scale: 12345 at scale 2 is 123.45. Refusing other scales here lets
    // the methods below index Pow10 by m_scale without a test.
    if (scale < 0 || scale > MaxScale)
        throw DataError(QStringLiteral("Decimal scale %1 out of range").arg(scale));
}

// Going through the text also rounds as a reader of the number expects: 1.005 is stored slightly
// below that value, yet at scale 2 it becomes 1.01. Infinite values, NaN and sizes from 10^37 up
// throw.
Decimal Decimal::fromDouble(double v, int scale)
{
    if (!std::isfinite(v))
        throw DataError(QStringLiteral("Cannot convert %1 to a decimal").arg(shortestDouble(v)));
    // The shortest text that reads back as v: 0.1 becomes 0.1000, not 0.1000000000000000055.
    auto d = fromString(shortestDouble(v));
    if (!d)
        throw DataError(QStringLiteral("Cannot convert %1 to a decimal").arg(shortestDouble(v)));
    return d->rescaled(scale);
}

// Reads an optional sign, digits with at most one point and an optional exponent, and gives no
// result if anything else follows. "-12.5e1" collects 125 units with one fraction digit; the
// exponent 1 cancels that digit, so the result is -125 at scale 0.
std::optional<Decimal> Decimal::fromString(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Int128 units = 0;
    int digits = 0;
    int fraction = 0;
    int significant = 0;
    bool point = false;
    int dropped = 0;      // fraction digits beyond what 128 bits hold
    int roundDigit = -1;  // first dropped digit, for rounding
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            // Leading zeros of the whole part count as digits, so that "0" is a valid number, but
            // not towards the limit on significant digits.
            if (significant == 0 && c == u'0' && !point) {
                continue;
            }
            // Past the limit a further whole digit makes the text unreadable, as dropping it would
            // change the magnitude. Further fraction digits are dropped, and the first of them is
            // kept for rounding.
            if (significant >= MaxTextDigits) {
                if (!point)
                    return std::nullopt;
                if (roundDigit < 0)
                    roundDigit = c - u'0';
                ++dropped;
                continue;
            }
            units = units * 10 + (c - u'0');
            if (units != 0) // leading zeros of a fraction hold no digit yet
                ++significant;
            if (point)
                ++fraction;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            expNeg = text[i] == u'-';
            ++i;
        }
        int expDigits = 0;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            // The exponent stops growing at five digits, so a long run of digits cannot overflow
            // the int. Its value is then far beyond what the scale tests below accept for a
            // non-zero number.
            if (exponent < 10000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (expNeg)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    // The exponent moves the decimal point. "1.5e3" has one fraction digit, giving scale -2, and
    // the units 15 are multiplied by 100 to 1500 at scale 0.
    int scale = fraction - exponent;
    // When decimals beyond MaxScale go below, that division rounds from the kept digits;
    // rounding here as well would round twice (…4999…5 up).
    if (roundDigit >= 5 && scale <= MaxScale)
        units += 1;
    if (scale < 0) {
        // Zero is exempt from the limits, so "0e999" reads as 0. Other values fail when the power
        // is not in the table or the product does not fit.
        if (units != 0 && (-scale > MaxPow || __builtin_mul_overflow(units, Pow10[-scale], &units)))
            return std::nullopt;
        scale = 0;
    }
    if (scale > MaxScale) {
        const int drop = scale - MaxScale;
        // Dropping more than 38 digits from units below 10^38 leaves nothing to round, and the
        // table ends there, so the result is 0 without a division.
        units = drop > MaxPow ? 0 : divRound(units, Pow10[drop]);
        scale = MaxScale;
    }
    // No more digits than the plain form takes, so that the text of every value read reads.
    if (units >= Pow10[MaxTextDigits])
        return std::nullopt;
    // The sign is applied last, so the rounding above works on magnitudes and treats both signs
    // alike.
    return Decimal(negative ? -units : units, scale);
}

// Raising the scale is exact or throws on overflow; lowering it rounds half away from zero and
// loses digits. 1.25 at scale 1 is 1.3, and raising that again gives 1.30.
Decimal Decimal::rescaled(int scale) const
{
    if (scale < 0 || scale > MaxScale)
        throw DataError(QStringLiteral("Decimal scale %1 out of range").arg(scale));
    if (scale == m_scale)
        return *this;
    if (scale > m_scale)
        return Decimal(scaleUp(m_units, scale - m_scale), scale);
    return Decimal(divRound(m_units, Pow10[m_scale - scale]), scale);
}

double Decimal::toDouble() const
{
    // Exact integers and small scales convert with one rounding.
    if (m_scale == 0)
        return double(m_units);
    return double((long double)m_units / (long double)Pow10[m_scale]);
}

qint64 Decimal::toInt64() const
{
    // The division drops the fraction towards zero, so -2.99 gives -2. The range is tested
    // afterwards, which lets 9223372036854775807.9 through as the largest integer.
    const Int128 whole = m_units / Pow10[m_scale];
    if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
        throw DataError(QStringLiteral("Decimal %1 out of integer range").arg(toString()));
    return qint64(whole);
}

// Writes the digits from the end of the buffer backwards. The 48 bytes have room for the 39 digits
// a 128-bit number can have, the point, a leading zero and the sign.
QString Decimal::toString() const
{
    char buf[48];
    char *end = buf + sizeof buf;
    char *p = end;
    Int128 v = absUnits(m_units);
    int written = 0;
    // Puts the point in front of the last m_scale digits. For -5 at scale 2 it writes 5, then 0
    // and the point; the steps after the loop add the leading zero and the sign, giving -0.05. At
    // scale 0 the count never matches and no point appears.
    auto put = [&](int digit) {
        *--p = char('0' + digit);
        ++written;
        if (written == m_scale)
            *--p = '.';
    };
    // Dividing 128 bits is many times slower than 64, and amounts nearly always fit 64.
    while (v > Int128(std::numeric_limits<quint64>::max())) {
        put(int(v % 10));
        v /= 10;
    }
    quint64 w = quint64(v);
    // The body runs at least once, so zero still yields a digit, and it goes on with zeros until
    // the fraction has its full width.
    do {
        put(int(w % 10));
        w /= 10;
    } while (w != 0 || written < m_scale);
    if (m_scale > 0 && *p == '.')
        *--p = '0';
    if (m_units < 0)
        *--p = '-';
    return QString::fromLatin1(p, int(end - p));
}

// Compares whole parts first, as bringing large units to a common scale could overflow. Both parts
// keep their sign: for -1.5 and -1.25 the whole parts agree, and the fractions -50 and -25 put
// -1.5 first.
int Decimal::compare(const Decimal &other) const
{
    const Int128 pa = Pow10[m_scale];
    const Int128 pb = Pow10[other.m_scale];
    const Int128 ia = m_units / pa;
    const Int128 ib = other.m_units / pb;
    if (ia != ib)
        return ia < ib ? -1 : 1;
    // Same whole part: fractions fit 28 digits at the common scale.
    const int s = std::max(m_scale, other.m_scale);
    const Int128 fa = (m_units % pa) * Pow10[s - m_scale];
    const Int128 fb = (other.m_units % pb) * Pow10[s - other.m_scale];
    return cmp3(fa, fb);
}

// Both sides are brought to the larger scale, which the result keeps: 1.5 + 0.25 is 150 + 25 units
// at scale 2, or 1.75. Either the scaling or the sum can throw on overflow.
Decimal Decimal::operator+(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    Int128 r;
    if (__builtin_add_overflow(scaleUp(m_units, s - m_scale), scaleUp(o.m_units, s - o.m_scale), &r))
        overflow();
    return Decimal(r, s);
}

// Aligns the scales as operator+ does, with the same two places where an overflow throws.
Decimal Decimal::operator-(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    Int128 r;
    if (__builtin_sub_overflow(scaleUp(m_units, s - m_scale), scaleUp(o.m_units, s - o.m_scale), &r))
        overflow();
    return Decimal(r, s);
}

// The units multiply and the scales add: 1.5 * 0.25 is 375 units at scale 3, or 0.375. The raw
// product must fit 128 bits, even where the rounding below would shorten it.
Decimal Decimal::operator*(const Decimal &o) const
{
    Int128 r;
    if (__builtin_mul_overflow(m_units, o.m_units, &r))
        overflow();
    int s = m_scale + o.m_scale;
    if (s > MaxScale) {
        r = divRound(r, Pow10[s - MaxScale]);
        s = MaxScale;
    }
    return Decimal(r, s);
}

// ---- Variant ----

Variant::Variant(bool v) : m_type(Type::Boolean), m_bool(v) {}
Variant::Variant(int v) : m_type(Type::Integer), m_int(v) {}
Variant::Variant(qint64 v) : m_type(Type::Integer), m_int(v) {}
Variant::Variant(double v) : m_type(Type::Double), m_double(v) {}
Variant::Variant(const Decimal &v) : m_type(Type::Decimal), m_decimal(v) {}
Variant::Variant(const QString &v) : m_type(Type::Text), m_text(v) {}
// Without this overload a char16_t literal would pick the bool constructor, because a pointer
// converts to bool ahead of a conversion to QString.
Variant::Variant(const char16_t *v) : m_type(Type::Text), m_text(QString::fromUtf16(v)) {}

// Keeps the bytes as they are and decodes them on demand. A text therefore lives in m_bytes or in
// m_text, with m_utf8 telling which, and code that needs the characters must go through text().
Variant Variant::fromUtf8(const QByteArray &utf8)
{
    Variant v;
    v.m_type = Type::Text;
    v.m_bytes = utf8;
    v.m_utf8 = true;
    return v;
}

// UTF-8 text is decoded anew on each call, so a caller that needs it repeatedly does better to
// keep the result.
QString Variant::text() const
{
    return m_utf8 ? QString::fromUtf8(m_bytes) : m_text;
}
Variant::Variant(const QList<Variant> &elements) : m_type(Type::Array), m_array(elements) {}

Variant Variant::null()
{
    Variant v;
    v.m_type = Type::Null;
    return v;
}

// The day number shares m_double with the Double type, and the type alone tells the two apart.
Variant Variant::dateTime(double dayNumber)
{
    Variant v;
    v.m_type = Type::DateTime;
    v.m_double = dayNumber;
    return v;
}

Variant Variant::dateTime(const QDateTime &dt) { return dateTime(toDayNumber(dt)); }

Variant Variant::binary(const QByteArray &bytes)
{
    Variant v;
    v.m_type = Type::Binary;
    v.m_bytes = bytes;
    return v;
}

// Booleans and dates do not count as numbers although they convert to them, so True does not equal
// -1 in operator==.
bool Variant::isNumber() const
{
    return m_type == Type::Integer || m_type == Type::Double || m_type == Type::Decimal;
}

bool Variant::toBool() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return false;
    case Type::Boolean: return m_bool;
    case Type::Integer: return m_int != 0;
    case Type::Double:
    case Type::DateTime: return m_double != 0;
    case Type::Decimal: return m_decimal.units() != 0;
    // Besides true and false in any case, a text may be a number: "0.0" is false and "2" is true,
    // while "yes" throws.
    case Type::Text: {
        const QString t = text().trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        if (auto d = parseDouble(t))
            return *d != 0;
        break;
    }
    case Type::Binary:
    case Type::Array: break;
    }
    cannotConvert(*this, "Boolean");
}

qint64 Variant::toInt64() const
{
    // Cuts the fraction off, so 2.9 gives 2. The bounds differ on purpose: 2^63 does not fit a
    // qint64, while -2^63 does.
    auto fromDouble = [this](double d) -> qint64 {
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            cannotConvert(*this, "Integer");
        return qint64(d);
    };
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return 0;
    case Type::Boolean: return m_bool ? -1 : 0; // the platform's True is -1
    case Type::Integer: return m_int;
    case Type::Double:
    case Type::DateTime: return fromDouble(m_double);
    case Type::Decimal: return m_decimal.toInt64();
    case Type::Text:
        // The decimal reading comes first because it keeps all digits. As a double,
        // 9223372036854775807 would round up to 2^63 and be refused.
        if (auto d = Decimal::fromString(text()))
            return d->toInt64();
        if (auto f = parseDouble(text()))
            return fromDouble(*f);
        break;
    case Type::Binary:
    case Type::Array: break;
    }
    cannotConvert(*this, "Integer");
}

// Goes through toInt64 and throws when the result does not fit an int, instead of wrapping.
int Variant::toInt() const
{
    const qint64 v = toInt64();
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        cannotConvert(*this, "Integer");
    return int(v);
}

double Variant::toDouble() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return 0;
    case Type::Boolean: return m_bool ? -1 : 0;
    case Type::Integer: return double(m_int);
    case Type::Double:
    case Type::DateTime: return m_double;
    case Type::Decimal: return m_decimal.toDouble();
    case Type::Text:
        // A date such as "2024-01-05" is no number and throws here; toDateTime is the method that
        // reads it.
        if (auto d = parseDouble(text()))
            return *d;
        break;
    case Type::Binary:
    case Type::Array: break;
    }
    cannotConvert(*this, "Double");
}

Decimal Variant::toDecimal() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return Decimal();
    case Type::Boolean: return Decimal::fromInt(m_bool ? -1 : 0);
    case Type::Integer: return Decimal::fromInt(m_int);
    case Type::Double:
    case Type::DateTime:
        // Takes the shortest text as Decimal::fromDouble does, but keeps the scale that the text
        // has: 0.1 becomes 1 unit at scale 1. NaN, infinities and sizes from 10^37 up end in the
        // error below.
        if (std::isfinite(m_double)) {
            if (auto d = Decimal::fromString(shortestDouble(m_double)))
                return *d;
        }
        break;
    case Type::Decimal: return m_decimal;
    case Type::Text:
        if (auto d = Decimal::fromString(text()))
            return *d;
        break;
    case Type::Binary:
    case Type::Array: break;
    }
    cannotConvert(*this, "Decimal");
}

QString Variant::toString() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return QString();
    case Type::Boolean: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer: return QString::number(m_int);
    case Type::Double: return shortestDouble(m_double);
    case Type::Decimal: return m_decimal.toString();
    case Type::Text: return text();
    case Type::DateTime: {
        const QDateTime dt = fromDayNumber(m_double);
        // Midnight is shown as the date alone, so 45292 gives 2024-01-01 and 45292.5 gives
        // 2024-01-01 12:00:00. Milliseconds are not shown.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case Type::Binary: return QString::fromLatin1(m_bytes.toHex());
    case Type::Array: break;
    }
    cannotConvert(*this, "Text");
}

double Variant::toDateTime() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return 0;
    case Type::Integer:
    case Type::Double:
    case Type::Decimal:
    case Type::DateTime: return toDouble();
    case Type::Text:
        // The date reading must come before the number: "20240105" means 5 January 2024, not a
        // count of days.
        if (auto d = parseDateText(text()))
            return *d;
        if (auto f = parseDouble(text()))
            return *f;
        break;
    case Type::Boolean:
    case Type::Binary:
    case Type::Array: break;
    }
    cannotConvert(*this, "DateTime");
}

QByteArray Variant::toBinary() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return QByteArray();
    case Type::Binary: return m_bytes;
    // A text gives its UTF-8 bytes, whichever way it is held.
    case Type::Text: return m_utf8 ? m_bytes : m_text.toUtf8();
    default: break;
    }
    cannotConvert(*this, "Binary");
}

const QList<Variant> &Variant::elements() const
{
    // A value that is no array returns this shared empty list, so the reference is valid and
    // callers can loop without testing the type.
    static const QList<Variant> none;
    return isArray() ? m_array : none;
}

bool Variant::operator==(const Variant &other) const
{
    // Numbers are compared before the types are, so 2, 2.0 and 2.00 are equal.
    if (isNumber() && other.isNumber())
        return compareNumbers(*this, other) == 0;
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return true;
    case Type::Boolean: return m_bool == other.m_bool;
    // Two UTF-8 texts are compared by their bytes without decoding; any other pair is compared as
    // QString.
    case Type::Text: return m_utf8 && other.m_utf8 ? m_bytes == other.m_bytes : text() == other.text();
    case Type::DateTime: return m_double == other.m_double;
    case Type::Binary: return m_bytes == other.m_bytes;
    case Type::Array: return m_array == other.m_array;
    default: return false;
    }
}

// Orders values of any two types: the rank decides first, so the number 10 comes before the text
// "9".
int Variant::compare(const Variant &a, const Variant &b)
{
    const int ra = rank(a.m_type);
    const int rb = rank(b.m_type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Switching on one side is enough: types that differ but share a rank are either Empty and
    // Null or two kinds of number, and both cases are handled together.
    switch (a.m_type) {
    case Type::Empty:
    case Type::Null: return 0;
    case Type::Boolean: return cmp3(int(a.m_bool), int(b.m_bool));
    case Type::Integer:
    case Type::Double:
    case Type::Decimal: return compareNumbers(a, b);
    case Type::Text: return compareCodePoints(a.text(), b.text());
    case Type::DateTime: return cmp3(a.m_double, b.m_double);
    case Type::Binary: {
        const int c = a.m_bytes.compare(b.m_bytes);
        // The byte comparison promises just a sign, which is reduced here to -1, 0 or 1.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Type::Array: {
        const qsizetype n = std::min(a.m_array.size(), b.m_array.size());
        for (qsizetype i = 0; i < n; ++i) {
            // The first unequal pair decides; if there is none the shorter array comes first, so
            // [1, 2] precedes [1, 2, 0].
            if (int c = compare(a.m_array[i], b.m_array[i]))
                return c;
        }
        return cmp3(a.m_array.size(), b.m_array.size());
    }
    }
    return 0;
}

// Arrays are handled here because toString refuses them through cannotConvert, which itself calls
// this method to build its message.
QString Variant::debugText() const
{
    switch (m_type) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Text: {
        QString t = text();
        // Quotes inside are doubled, so the end of the text stays recognisable in a message.
        t.replace(u'"', QStringLiteral("\"\""));
        return u'"' + t + u'"';
    }
    case Type::DateTime: return u'#' + toString() + u'#';
    case Type::Binary: return QStringLiteral("0x") + QString::fromLatin1(m_bytes.toHex());
    case Type::Array: {
        QStringList parts;
        for (const Variant &e : m_array)
            parts << e.debugText();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    default: return toString();
    }
}

// ---- day numbers ----

double toDayNumber(const QDate &d)
{
    // Dates before the epoch give negative numbers.
    return double(epoch().daysTo(d));
}

double toDayNumber(const QDateTime &dt)
{
    const double days = double(epoch().daysTo(dt.date()));
    // 06:00 on 29 December 1899 has days -1 and a fraction of 0.25, which gives -1.25 and not
    // -0.75. fromDayNumber undoes exactly this form.
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the platform counts whole days down and the time of day up.
    return days < 0 ? days - frac : days + frac;
}

QDateTime fromDayNumber(double day)
{
    // Beyond some hundred million years no date is meant, and the day count would overflow.
    if (!std::isfinite(day) || std::fabs(day) > 1e11)
        return QDateTime();
    // Truncating towards zero and taking the size of the rest splits -1.25 into day -1 and a
    // quarter day, or 06:00. Rounding down would give day -2 instead.
    const double whole = std::trunc(day);
    // Rounding to the nearest millisecond absorbs the small error of a fraction held in binary. It
    // can also reach a full day: 1.9999999999 gives 86400000, which the next step turns into
    // midnight of day 2.
    qint64 ms = qint64(std::llround(std::fabs(day - whole) * 86400000.0));
    qint64 days = qint64(whole);
    if (ms >= 86400000) { // rounded up to midnight: the following day, before the epoch too
        ms -= 86400000;
        days += 1;
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace plat
