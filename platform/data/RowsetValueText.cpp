/*
 * Converts single rowset values between their text and their stored form. Decimals are integer
 * units at a scale, and dates are days from 1899-12-30 with the time as a fraction. The parsers
 * return false or nullopt for bad text, and their output counts only on success. The formatters
 * append to a Sink, with appendColumnValue choosing one by the column's kind, and a value that has
 * no text in the format raises DataError. splitDay undoes what parseDateTime builds, so the two
 * must agree on sign, rounding and the last day.
 */
#include "platform/data/RowsetValueText_p.h"

#include <QDate>
#include <QStringDecoder>

#include <cmath>

namespace plat::detail {

QString fromUtf8(std::string_view s)
{
    // Unlike QString::fromUtf8, keeps a leading U+FEFF: in a value it is a character.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(s.data(), qsizetype(s.size())));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Equal sizes are also what keeps the index into b within range in the loop.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so the result depends on no locale, and the bytes of multi-byte
        // characters must match exactly.
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s)
{
    // Removes control characters as well as blanks. The cast matters where char is signed: UTF-8
    // bytes from 0x80 up would be negative and be cut off as white space.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// ---- parsers (UTF-8 straight from the document) ----

std::optional<bool> parseBoolText(std::string_view v)
{
    // Takes the text as it stands, so callers trim it first. "-1" counts as true too.
    if (v == "1" || v == "-1" || equalsNoCase(v, "true"))
        return true;
    if (v == "0" || equalsNoCase(v, "false"))
        return false;
    return std::nullopt;
}

namespace {

// Without white space around and a leading '+' (but not "+-").
std::string_view unsignedText(std::string_view s)
{
    s = trimmed(s);
    // std::from_chars takes a minus but no plus, so the plus is removed here. "+-5" would then
    // pass as -5, so it becomes empty text, which both integer parsers refuse.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return {};
    }
    return s;
}

} // namespace

bool parseInt(std::string_view s, qint64 &out)
{
    s = unsignedText(s);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The end pointer must reach the end of the text, otherwise "12x" would pass as 12. A number
    // beyond 64 bits sets ec and is refused.
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// For an unsigned type std::from_chars takes no minus sign, so "-1" is refused and does not wrap
// to a huge number.
bool parseUInt(std::string_view s, quint64 &out)
{
    s = unsignedText(s);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseReal(std::string_view s, double &out)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    // These are the spellings appendColumnValue writes, accepted here in any case.
    if (equalsNoCase(s, "INF") || equalsNoCase(s, "-INF") || equalsNoCase(s, "NaN")) {
        out = s.front() == '-' ? -HUGE_VAL : (s.front() == 'N' || s.front() == 'n' ? std::nan("") : HUGE_VAL);
        return true;
    }
    // Reads with a point as decimal separator whatever the locale. A number too large for a
    // double, such as 1e999, is refused and does not become infinity.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Decimal text to units at `scale`, rounding half away from zero; fast for plain digits.
bool parseDecimal(std::string_view s, int scale, Int128 &out)
{
    s = trimmed(s);
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    Int128 units = 0;
    int frac = 0;
    int digits = 0;
    bool point = false;
    // Stays true while the digit loop can settle the value alone. Surplus decimals, an exponent or
    // a very large number clear it, and the whole text is then read again by Decimal.
    bool simple = true;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point) {
                if (frac >= scale) { // more digits than the field keeps
                    simple = false;
                    break;
                }
                ++frac;
            }
            // 2^120 is about 1.3e36, so one more step of times ten plus a digit still stays well
            // inside 128 bits.
            if (units > (Int128(1) << 120)) { // near the limit: the general path decides
                simple = false;
                break;
            }
            units = units * 10 + (c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else {
            simple = false;
            break;
        }
    }
    if (simple) {
        // Refuses empty text, a lone sign and a lone point.
        if (digits == 0)
            return false;
        // Pads to the field's scale: "1.5" at scale 4 has units 15 and one decimal, and three more
        // steps give 15000.
        for (; frac < scale; ++frac) {
            if (__builtin_mul_overflow(units, Int128(10), &units))
                return false; // too large for the field's decimals
        }
        out = neg ? -units : units;
        return true;
    }
    // Starts over from the full text with its sign, so the digits gathered above are not used.
    const auto d = Decimal::fromString(fromUtf8(s));
    if (!d)
        return false;
    // rescaled throws when the units do not fit at this scale. For the caller that is bad text
    // like any other.
    try {
        out = d->rescaled(scale).units();
    } catch (const DataError &) {
        return false;
    }
    return true;
}

// Only ever clears ok and never sets it, so callers can chain several calls and test ok once at
// the end.
int digitsAt(std::string_view s, std::size_t pos, std::size_t n, bool &ok)
{
    int v = 0;
    if (pos + n > s.size()) {
        ok = false;
        return 0;
    }
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "yyyy-mm-dd" at the start of s.
bool parseDatePart(std::string_view s, double &day)
{
    bool ok = true;
    const int y = digitsAt(s, 0, 4, ok);
    const int m = digitsAt(s, 5, 2, ok);
    const int d = digitsAt(s, 8, 2, ok);
    // ok is tested first because s[4] and s[7] are sure to exist only once all digits were found.
    // QDate::isValid then refuses days such as 30 February. Text after the tenth character is left
    // to the caller.
    if (!ok || s[4] != '-' || s[7] != '-' || !QDate::isValid(y, m, d))
        return false;
    // Day 0 is 1899-12-30, so 1900-01-01 gives 2 and 1899-12-29 gives -1.
    day = double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    return true;
}

// "hh:mm[:ss[.fraction]]" as a fraction of a day.
bool parseTimePart(std::string_view s, double &time)
{
    bool ok = true;
    const int h = digitsAt(s, 0, 2, ok);
    const int mi = digitsAt(s, 3, 2, ok);
    // Hour 24 is let through here and narrowed to exactly 24:00:00 further down.
    if (!ok || s[2] != ':' || h > 24 || mi > 59)
        return false;
    int sec = 0;
    double fraction = 0;
    std::size_t p = 5;
    if (p < s.size() && s[p] == ':') {
        sec = digitsAt(s, p + 1, 2, ok);
        // Second 60 is allowed for leap seconds: 23:59:60 comes out as 1.0, which parseDateTime
        // turns into midnight of the next day.
        if (!ok || sec > 60)
            return false;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            double scaleF = 0.1;
            ++p;
            const std::size_t start = p;
            for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
                fraction += (s[p] - '0') * scaleF;
                scaleF /= 10;
            }
            // A point needs at least one digit after it.
            if (p == start)
                return false;
        }
    }
    // A zone suffix (Z or +hh:mm) is accepted and ignored: day numbers carry no zone.
    if (p < s.size() && !(s[p] == 'Z' || s[p] == '+' || s[p] == '-'))
        return false;
    if (h == 24 && (mi != 0 || sec != 0 || fraction != 0)) // 24:00:00 is the end of the day, nothing later
        return false;
    // 06:00 gives 0.25 and 24:00 gives 1.0, so the result can reach a full day.
    time = (h * 3600.0 + mi * 60.0 + sec + fraction) / 86400.0;
    return true;
}

bool parseDateTime(std::string_view s, double &out)
{
    s = trimmed(s);
    double day = 0;
    if (s.size() < 10 || !parseDatePart(s, day))
        return false;
    double time = 0;
    if (s.size() > 10) {
        if ((s[10] != 'T' && s[10] != ' ') || !parseTimePart(s.substr(11), time))
            return false;
    }
    static const double last = double(QDate(9999, 12, 31).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    if (time >= 1.0) { // 24:00:00 is midnight of the next day, also before 1899-12-30
        // The carry comes before the time is joined to the day, while day is still a plain count.
        // 24:00 on day -1 thus becomes day 0 with no time.
        day += 1;
        time = 0;
        if (day > last)
            return false; // no date of four-digit years
    }
    // Values are shown and written to the millisecond; on the last day none may round up
    // to a day the format has no digits for.
    if (day == last && std::llround(time * 86400000.0) >= 86400000)
        time = (86400000.0 - 1) / 86400000.0;
    // Before day 0 the time is subtracted: 1899-12-29 06:00 is -1.25, not -0.75. The whole part
    // then still names the day and the size of the fraction the time, which is how splitDay reads
    // it.
    out = day < 0 ? day - time : day + time;
    return true;
}

bool parseGuid(std::string_view s, QString &out)
{
    s = trimmed(s);
    // 38 characters are the 36 of the plain form plus two braces. Both forms are accepted, and the
    // result has braces either way.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast is needed because std::isxdigit is undefined for negative values, which bytes
        // from 0x80 up are where char is signed.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    out = u'{' + fromUtf8(s).toUpper() + u'}';
    return true;
}

bool parseHex(std::string_view s, QByteArray &out)
{
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    out.reserve(qsizetype(s.size() / 2));
    // Holds the first digit of a byte until the second arrives, with -1 for none waiting. White
    // space is skipped even between the two.
    int high = -1;
    for (const char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        const int v = nib(c);
        if (v < 0)
            return false;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    // A digit still waiting means an odd number of digits, which is refused. Empty text gives an
    // empty array and succeeds.
    return high < 0;
}

bool parseBase64(std::string_view s, QByteArray &out)
{
    // White space has to go first, because decoding stops at the first character outside the
    // alphabet and wrapped text has line breaks.
    QByteArray in(s.data(), qsizetype(s.size()));
    in = in.simplified().replace(' ', QByteArray());
    auto r = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    out = *r;
    return true;
}

// ---- formatters ----

void appendDecimal(Sink &out, Int128 units, int scale)
{
    // Filled from the back, since the digits come out lowest first. The longest 128-bit value
    // needs 39 digits, a point and a sign, so 48 characters suffice for scales up to 38.
    char buf[48];
    char *end = buf + sizeof buf;
    char *p = end;
    Int128 v = units < 0 ? -units : units;
    int written = 0;
    // 128-bit division is a library call per digit; most amounts fit 64 bits.
    while (v > Int128(UINT64_MAX)) {
        *--p = char('0' + int(v % 10));
        v /= 10;
        if (++written == scale)
            *--p = '.';
    }
    quint64 w = quint64(v);
    // Runs at least once, so zero gives "0", and goes on with zeros until all decimals are
    // written. Units 5 at scale 4 give ".0005" here, and -12345 at scale 2 ends up as "-123.45".
    do {
        *--p = char('0' + int(w % 10));
        w /= 10;
        if (++written == scale)
            *--p = '.';
    } while (w != 0 || written < scale);
    // The point came last when the number has no whole part, so ".0005" becomes "0.0005".
    if (*p == '.')
        *--p = '0';
    if (units < 0)
        *--p = '-';
    out.append(p, qsizetype(end - p));
}

void appendDate(Sink &out, qint64 days)
{
    const QDate d = QDate(1899, 12, 30).addDays(days);
    int y = 0, m = 0, dd = 0;
    d.getDate(&y, &m, &dd);
    if (y < 0) {
        out.append('-');
        y = -y;
    }
    // Writes exactly four year digits, so days has to lie in the range that splitDay accepts.
    const char b[4] = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
    out.append(b, 4);
    out.append('-');
    appendTwo(out, m);
    out.append('-');
    appendTwo(out, dd);
}

// Expects the milliseconds of one day, 0 to 86399999, as splitDay delivers them.
void appendTime(Sink &out, qint64 ms)
{
    appendTwo(out, int(ms / 3600000));
    out.append(':');
    appendTwo(out, int(ms / 60000 % 60));
    out.append(':');
    appendTwo(out, int(ms / 1000 % 60));
    // The fraction is left out when zero and otherwise has three digits: 5 ms gives ".005".
    if (const int frac = int(ms % 1000)) {
        const char b[4] = {'.', char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        out.append(b, 4);
    }
}

bool splitDay(double v, qint64 &days, qint64 &ms)
{
    // The years the format's dates have four digits for, as the reader takes them.
    static const qint64 first = QDate(1, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    static const qint64 last = QDate(9999, 12, 31).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    // The range is one day wider at each end because times on the first day lie below its number
    // and times on the last above it. The test is written so that NaN fails it, before any
    // conversion to an integer.
    if (!(v > double(first) - 1 && v < double(last) + 1))
        return false; // NaN too
    const double whole = std::trunc(v);
    // -1.25 gives day -1 and 21600000 ms, which is 06:00. The size of the fraction is taken
    // because times before day 0 are counted downwards.
    ms = qint64(std::llround(std::fabs(v - whole) * 86400000.0));
    days = qint64(whole);
    // Rounding can fill the day: 1.9999999999 rounds to 86400000 ms and becomes day 2 at 00:00.
    if (ms >= 86400000) {
        if (days == last) {
            ms = 86400000 - 1; // no following day in the format: its last millisecond
        } else { // rounded up to midnight: the following day, before the epoch too
            ms -= 86400000;
            days += 1;
        }
    }
    return days >= first && days <= last;
}

void appendEscaped(Sink &out, QStringView s)
{
    // The loop writes through a raw pointer without checking for room, so the worst case must be
    // reserved beforehand. A new escape longer than six characters per unit would need a larger
    // factor.
    out.reserve(std::size_t(s.size()) * 6); // the longest form of one unit: "&quot;"
    char *o = out.cursor();
    const char16_t *p = reinterpret_cast<const char16_t *>(s.data());
    const char16_t *end = p + s.size();
    auto put = [&o](const char *text, int n) {
        std::memcpy(o, text, std::size_t(n));
        o += n;
    };
    auto refuse = [&](char32_t c) {
        // Hands the position back before throwing, so the Sink's cursor covers what was written so
        // far.
        out.cursor() = o;
        throw DataError(QStringLiteral("the text holds U+%1, which XML cannot carry")
                            .arg(QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()));
    };
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '\'' && c != '"') {
                *o++ = char(c);
                continue;
            }
            switch (c) {
            case '&': put("&amp;", 5); continue;
            case '<': put("&lt;", 4); continue;
            case '>': put("&gt;", 4); continue;
            case '\'': put("&apos;", 6); continue;
            case '"': put("&quot;", 6); continue;
            default: break;
            }
            // Tab and line ends as references, which keep them as they are; XML 1.0 has no
            // form at all for the other control characters.
            if (c != '\t' && c != '\n' && c != '\r')
                refuse(c);
            *o++ = '&';
            *o++ = '#';
            // Only 9, 10 and 13 get here, so two digits are enough: "&#9;", "&#10;" and "&#13;".
            if (c >= 10)
                *o++ = char('0' + c / 10);
            *o++ = char('0' + c % 10);
            *o++ = ';';
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
            // Consumes the second half of the pair, so the pair is written as one four-byte
            // sequence.
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c >= 0xFFFE) {
            refuse(c); // a lone surrogate has no UTF-8 form; U+FFFE and U+FFFF are no characters
        }
        // Two, three or four bytes by size: U+20AC takes three, E2 82 AC. Surrogates cannot get
        // here, since refuse throws.
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    // Without this the Sink would not know of the characters written through o.
    out.cursor() = o;
}

// Does not look at the null bitmap, so callers must test for Null first or they get whatever the
// row's slot holds.
void appendColumnValue(Sink &out, const Column &c, int row)
{
    const std::size_t r = std::size_t(row);
    switch (c.kind) {
    case Kind::Bool: out += c.ints[r] ? '1' : '0'; break;
    case Kind::Int: appendNumber(out, c.ints[r]); break;
    case Kind::Dec: appendDecimal(out, c.decUnits(row), c.scale); break;
    case Kind::Real: {
        const double v = c.reals[r];
        // Real columns hold plain numbers and day counts alike, and only the field type tells them
        // apart.
        if (c.type == FieldType::Single || c.type == FieldType::Double) {
            if (std::isnan(v))
                out += "NaN";
            else if (std::isinf(v))
                out += v < 0 ? "-INF" : "INF";
            else if (c.type == FieldType::Single)
                appendNumber(out, float(v));
            else
                appendNumber(out, v);
            break;
        }
        qint64 days = 0, ms = 0;
        // Applies to times as well, although only their fraction is written in the end.
        if (!splitDay(v, days, ms))
            throw DataError(QStringLiteral("%1 is not a date of the years 1 to 9999, the ones the format carries")
                                .arg(Variant::dateTime(v).debugText()));
        // The type picks the parts: 2.25 is "1900-01-01T06:00:00" as a DateTime, "1900-01-01" as a
        // Date and "06:00:00" as a Time.
        if (c.type != FieldType::Time)
            appendDate(out, days);
        if (c.type == FieldType::DateTime)
            out += 'T';
        if (c.type != FieldType::Date)
            appendTime(out, ms);
        break;
    }
    case Kind::Text: appendEscaped(out, c.text(row)); break;
    // Binary is written as hex digits, the form parseHex reads, even when the values were read as
    // base64.
    case Kind::Bin: out += c.blobs[r].toHex(); break;
    }
}

} // namespace plat::detail
