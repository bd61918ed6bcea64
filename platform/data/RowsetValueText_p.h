#pragma once
// Texts of rowset XML values: the parsers of every field type, reading the document's UTF-8
// as it stands, and the writer's formatters. Not part of the data layer's interface.

#include "platform/data/RecordsetStorage_p.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace plat::detail {

QString fromUtf8(std::string_view s);
// ASCII letters without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);
// Without leading and trailing white space (and other bytes up to ' ').
std::string_view trimmed(std::string_view s);

// ---- parsers: false when the text is no value of the type ----

std::optional<bool> parseBoolText(std::string_view v);
// Integers: an optional sign and digits, nothing else (no fraction, no exponent).
bool parseInt(std::string_view s, qint64 &out);
bool parseUInt(std::string_view s, quint64 &out);
bool parseReal(std::string_view s, double &out);
// Decimal text to units at `scale`, rounding half away from zero.
bool parseDecimal(std::string_view s, int scale, Int128 &out);
// "yyyy-mm-dd" at the start of s, as a day number.
bool parseDatePart(std::string_view s, double &day);
// "hh:mm[:ss[.fraction]]" as a fraction of a day.
bool parseTimePart(std::string_view s, double &time);
bool parseDateTime(std::string_view s, double &out);
bool parseGuid(std::string_view s, QString &out);
// Binary values may be broken across lines: white space inside them is skipped.
bool parseHex(std::string_view s, QByteArray &out);
bool parseBase64(std::string_view s, QByteArray &out);

// Digits with at most `scale` decimals and 18 digits in all, as writers put exact numbers;
// false for anything else (the general parser then decides).
inline bool fastDecimal(const char *p, const char *end, int scale, Int128 &out)
{
    const bool neg = p < end && *p == '-';
    if (neg)
        ++p;
    qint64 v = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 18)
            return false;
        v = v * 10 + (*p - '0');
    }
    int frac = 0;
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (++frac > scale || ++digits > 18)
                return false;
            v = v * 10 + (*p - '0');
        }
    }
    if (p != end || digits == 0)
        return false;
    Int128 u = v;
    for (; frac < scale; ++frac) {
        if (__builtin_mul_overflow(u, Int128(10), &u))
            return false;
    }
    out = neg ? -u : u;
    return true;
}

// An optional minus and up to 18 digits, nothing else.
inline bool fastInt(const char *p, const char *end, qint64 &out)
{
    const bool neg = p < end && *p == '-';
    if (neg)
        ++p;
    if (p == end || end - p > 18)
        return false;
    qint64 v = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    out = neg ? -v : v;
    return true;
}

// ---- formatters ----

// The text being written: a byte buffer with inline appends (QByteArray's are calls).
class Sink {
public:
    // Room for n more bytes.
    void reserve(std::size_t n)
    {
        if (std::size_t(m_end - m_p) < n)
            grow(n);
    }
    void append(const char *s, std::size_t n)
    {
        reserve(n);
        std::memcpy(m_p, s, n);
        m_p += n;
    }
    void append(char c)
    {
        reserve(1);
        *m_p++ = c;
    }
    template <std::size_t N>
    Sink &operator+=(const char (&s)[N])
    {
        append(s, N - 1);
        return *this;
    }
    Sink &operator+=(char c)
    {
        append(c);
        return *this;
    }
    Sink &operator+=(const QByteArray &b)
    {
        append(b.constData(), std::size_t(b.size()));
        return *this;
    }
    std::size_t size() const { return std::size_t(m_p - m_buf.constData()); }
    void truncate(std::size_t n) { m_p = m_buf.data() + n; }
    char *&cursor() { return m_p; }
    QByteArray take()
    {
        m_buf.truncate(qsizetype(size()));
        QByteArray out = std::move(m_buf);
        m_buf = QByteArray();
        m_p = m_end = nullptr;
        return out;
    }

private:
    void grow(std::size_t n)
    {
        const std::size_t used = m_p ? size() : 0;
        const std::size_t cap = std::max<std::size_t>({std::size_t(m_buf.size()) * 2, used + n, 4096});
        m_buf.resize(qsizetype(cap));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + cap;
    }

    QByteArray m_buf;
    char *m_p = nullptr;
    char *m_end = nullptr;
};

inline void appendChars(Sink &out, std::string_view s) { out.append(s.data(), s.size()); }

template <typename T>
inline void appendNumber(Sink &out, T v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, qsizetype(r.ptr - buf));
}

inline void appendTwo(Sink &out, int v)
{
    const char b[2] = {char('0' + v / 10), char('0' + v % 10)};
    out.append(b, 2);
}

void appendDecimal(Sink &out, Int128 units, int scale);
// yyyy-mm-dd of a whole day number.
void appendDate(Sink &out, qint64 days);
// hh:mm:ss[.zzz] of milliseconds of the day.
void appendTime(Sink &out, qint64 ms);
// Day number to whole days and milliseconds of the day, as the platform encodes them; false
// for a day outside the years 1 to 9999 (which the format cannot carry) or no number.
bool splitDay(double v, qint64 &days, qint64 &ms);
// UTF-16 to UTF-8 with the escapes an attribute value needs. DataError for a character that
// XML cannot carry (controls other than tab and line ends, lone surrogates, U+FFFE/U+FFFF).
void appendEscaped(Sink &out, QStringView s);
// One non-null value of a column in its persisted form; DataError for a value the format
// cannot carry (the caller names the field).
void appendColumnValue(Sink &out, const Column &c, int row);

} // namespace plat::detail
