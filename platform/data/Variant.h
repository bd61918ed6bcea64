#pragma once
// The platform's tagged value: Empty, Null, Boolean, Integer, Double, Decimal, Text,
// DateTime, Binary and Array. Equality (operator==) is the key comparison of the whole
// system: Null equals Null; numbers compare by value across Integer, Decimal and Double;
// texts compare exactly; arrays element by element. Case-insensitive matching belongs to
// DataSet::locate, not here.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace plat {

// Thrown by the data layer for bad field names, unparsable sort or filter strings and
// values that do not convert. The message names the field or the position.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// GCC's 128-bit integer; __extension__ keeps -Wpedantic quiet for every includer.
__extension__ typedef __int128 Int128;

// Exact decimal: a 128-bit scaled integer (units / 10^scale), scale 0..28, enough for the
// record set's 28-digit decimals.
class Decimal {
public:
    static constexpr int MaxScale = 28;

    Decimal() = default;
    Decimal(Int128 units, int scale);
    static Decimal fromInt(qint64 v) { return Decimal(v, 0); }
    // Rounds to `scale` digits (half away from zero).
    static Decimal fromDouble(double v, int scale = 4);
    // "-123.4500", "1e3" and "12." are accepted; nullopt for anything else or overflow.
    static std::optional<Decimal> fromString(QStringView text);

    Int128 units() const { return m_units; }
    int scale() const { return m_scale; }

    // Same value at another scale, rounded half away from zero.
    Decimal rescaled(int scale) const;
    double toDouble() const;
    qint64 toInt64() const; // truncated toward zero
    // Plain decimal text with exactly scale() digits after the point ("-0.50", "12").
    QString toString() const;

    int compare(const Decimal &other) const; // -1, 0, 1 by value
    bool operator==(const Decimal &o) const { return compare(o) == 0; }
    bool operator<(const Decimal &o) const { return compare(o) < 0; }

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator*(const Decimal &o) const; // scale = sum of scales, capped at MaxScale

private:
    Int128 m_units = 0;
    int m_scale = 0;
};

class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Double, Decimal, Text, DateTime, Binary, Array };

    Variant() = default; // Empty
    Variant(bool v);
    Variant(int v);
    Variant(qint64 v);
    Variant(long v) : Variant(qint64(v)) {} // int64_t on LP64
    Variant(unsigned v) : Variant(qint64(v)) {}
    Variant(double v);
    Variant(const Decimal &v);
    Variant(const QString &v);
    Variant(const char16_t *v);
    Variant(const QList<Variant> &elements); // Array
    Variant(const char *) = delete;          // say QStringLiteral or u"..."

    static Variant null();
    static Variant dateTime(double dayNumber);
    static Variant dateTime(const QDateTime &dt);
    static Variant binary(const QByteArray &bytes);
    // A text kept as its UTF-8 bytes, as a host answers with a large document: a Text like
    // any other, decoded when read as a QString; toBinary() gives the bytes undecoded.
    static Variant fromUtf8(const QByteArray &utf8);
    // Whether this is such a text: toBinary() then hands its bytes over without a copy.
    bool isUtf8Text() const { return m_type == Type::Text && m_utf8; }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNullOrEmpty() const { return m_type == Type::Null || m_type == Type::Empty; }
    bool isNumber() const;
    bool isArray() const { return m_type == Type::Array; }

    // Conversions as the platform makes them. Texts convert to numbers when they parse
    // (otherwise DataError); Null converts to 0, "" or false; Empty likewise. True is -1
    // as a number; numbers convert to Boolean as "not zero".
    bool toBool() const;
    qint64 toInt64() const; // doubles and decimals truncate toward zero
    int toInt() const;
    double toDouble() const;
    Decimal toDecimal() const;
    QString toString() const; // numbers in plain C-locale form, dates as yyyy-MM-dd[ hh:mm:ss]
    double toDateTime() const;
    QByteArray toBinary() const;

    const QList<Variant> &elements() const; // empty list unless an Array
    int count() const { return isArray() ? int(m_array.size()) : 0; }
    const Variant &operator[](int i) const { return m_array.at(i); }

    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

    // Ordering used by sorts: Null/Empty first, then numbers by value, texts by code point,
    // dates by value; values of unlike kinds order by type.
    static int compare(const Variant &a, const Variant &b);

    // Debug form, e.g. Null, 12, "abc", [1, "a"].
    QString debugText() const;

private:
    QString text() const; // of a Text, however it is kept
    Type m_type = Type::Empty;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0;
    Decimal m_decimal;
    QString m_text;
    QByteArray m_bytes; // Binary, or a Text kept as UTF-8 (m_utf8)
    bool m_utf8 = false;
    QList<Variant> m_array;
};

// Texts in code point order (UTF-16 order differs for characters beyond U+FFFF).
int compareCodePoints(QStringView a, QStringView b);

// A hash that agrees with operator==: values that compare equal hash alike (numbers by
// value across Integer, Decimal and Double), so that Variants can key a QHash or QSet.
size_t qHash(const Variant &v, size_t seed = 0);

// Day numbers counted from 30 December 1899; the fraction is the time of day.
double toDayNumber(const QDateTime &dt);
double toDayNumber(const QDate &d);
// An invalid QDateTime for a day that is no number or lies beyond 10^11 days.
QDateTime fromDayNumber(double day);

} // namespace plat
