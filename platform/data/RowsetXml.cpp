/*
 * Turns rowset XML into a record set and back. Reading parses a private copy of the bytes in
 * place, derives a field list from the schema, builds column storage from it, then pushes one
 * value or Null per column for each row, so the columns stay equally long. Writing goes through a
 * growing byte buffer: a head with the schema, one element per row with nulls left out, and a
 * fixed tail. Whole record sets and the row-by-row writer share the head, the tail and the value
 * formatters. The texts the formatters produce and the type names in the head must stay readable
 * by the parsers here.
 */
#include "platform/data/RowsetXml.h"
#include "platform/data/RecordsetStorage_p.h"

#include <pugixml.hpp>

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace plat {

namespace {

// These are matched by URI through sameUri, so a document may use other prefixes than s, dt, rs
// and z. documentHead spells the same four URIs out as literals; changing one place alone would
// make the reader reject what the writer produces.
constexpr std::string_view NsSchema = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
constexpr std::string_view NsDataType = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr std::string_view NsRowset = "urn:schemas-microsoft-com:rowset";
constexpr std::string_view NsRow = "#RowsetSchema";

using detail::Column;
using detail::Kind;

// Folds only the ASCII letters A to Z by adding 32 and compares other bytes as they are, so the
// result doesn't depend on a locale. It also serves as the general caseless compare behind
// equalsNoCase.
bool sameUri(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Both views point into the name that was split, so they live no longer than the parsed document.
struct QName {
    std::string_view prefix; // empty when unprefixed
    std::string_view local;
};

// Splits at the first colon: "z:row" gives prefix "z" and local name "row", while "name" gives an
// empty prefix.
QName splitName(const char *name)
{
    const std::string_view s(name);
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos)
        return {{}, s};
    return {s.substr(0, colon), s.substr(colon + 1)};
}

// The namespace bound to a prefix where `node` stands; nullopt when unbound.
std::optional<std::string_view> namespaceOf(pugi::xml_node node, std::string_view prefix)
{
    // Climbs from the node itself towards the root, so the innermost declaration wins, as XML
    // scoping demands. An empty prefix looks for the plain xmlns attribute, that is the default
    // namespace.
    for (; node; node = node.parent()) {
        if (node.type() != pugi::node_element)
            continue;
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view n(a.name());
            // The length test comes first so that substr is only reached for names long enough; 6
            // is the length of "xmlns:". For prefix "rs" the name must have 8 characters.
            if (prefix.empty() ? n == "xmlns" : (n.size() == prefix.size() + 6 && n.substr(0, 6) == "xmlns:" && n.substr(6) == prefix))
                return std::string_view(a.value());
        }
    }
    // XML binds this prefix without a declaration, so it is answered only after the search found
    // none.
    if (prefix == "xml")
        return std::string_view("http://www.w3.org/XML/1998/namespace");
    return std::nullopt;
}

// Compares the local name first because that is cheap, while the namespace lookup climbs through
// the ancestors. An element whose prefix is unbound, or an unprefixed one without a default
// namespace, never matches.
bool isElement(pugi::xml_node n, std::string_view ns, std::string_view local)
{
    if (n.type() != pugi::node_element)
        return false;
    const QName q = splitName(n.name());
    if (q.local != local)
        return false;
    const auto uri = namespaceOf(n, q.prefix);
    return uri && sameUri(*uri, ns);
}

// An attribute of `node` by namespace and local name; ns empty means unqualified.
pugi::xml_attribute attributeNs(pugi::xml_node node, std::string_view ns, std::string_view local)
{
    // Unlike an element, an unprefixed attribute doesn't take the default namespace. That is why
    // an empty ns accepts only unprefixed names, and why a given ns skips them.
    for (pugi::xml_attribute a : node.attributes()) {
        const QName q = splitName(a.name());
        if (q.local != local)
            continue;
        if (ns.empty()) {
            if (q.prefix.empty())
                return a;
            continue;
        }
        if (q.prefix.empty() || q.prefix == "xmlns")
            continue;
        const auto uri = namespaceOf(node, q.prefix);
        if (uri && sameUri(*uri, ns))
            return a;
    }
    return {};
}

// Looks at direct children only and returns the first match, or an empty node, which tests false.
pugi::xml_node childNs(pugi::xml_node parent, std::string_view ns, std::string_view local)
{
    for (pugi::xml_node c : parent.children()) {
        if (isElement(c, ns, local))
            return c;
    }
    return {};
}

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool equalsNoCase(std::string_view a, std::string_view b) { return sameUri(a, b); }

// Does no trimming, so callers pass trimmed text. Other words give nullopt: a schema flag then
// falls back to its default, while a row value is reported as an error.
std::optional<bool> parseBoolText(std::string_view v)
{
    if (v == "1" || v == "-1" || equalsNoCase(v, "true"))
        return true;
    if (v == "0" || equalsNoCase(v, "false"))
        return false;
    return std::nullopt;
}

std::string_view trimmed(std::string_view s)
{
    // The cast matters: bytes of multi-byte UTF-8 characters are 0x80 and up, and where char is
    // signed they would compare below ' ' and be stripped.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// ---- value parsing (UTF-8 straight from the document) ----

bool parseInt(std::string_view s, qint64 &out)
{
    // std::from_chars takes a minus but no plus, so a plus is removed first. The pointer check
    // makes trailing text fail: "12x" stops after "12" and returns false, with out already set, so
    // callers must not use out after a failure. A number beyond 64 bits fails too.
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parseReal(std::string_view s, double &out)
{
    // Uses std::from_chars, which ignores the locale, so the decimal separator is always a point.
    // Numbers beyond the range of a double are refused instead of becoming infinite.
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    // The special values are matched without regard to case, before the general parse. The first
    // character alone then tells the three apart; "+INF" arrives here as "INF" because its plus is
    // already gone.
    if (equalsNoCase(s, "INF") || equalsNoCase(s, "-INF") || equalsNoCase(s, "NaN")) {
        out = s.front() == '-' ? -HUGE_VAL : (s.front() == 'N' || s.front() == 'n' ? std::nan("") : HUGE_VAL);
        return true;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Decimal text to units at `scale`, rounding half away from zero; fast for plain digits.
bool parseDecimal(std::string_view s, int scale, Int128 &out)
{
    // Collects the digits as one integer and counts those after the point, then pads with zeros up
    // to scale: "12.5" at scale 4 gives 125 with one decimal, and three multiplications make it
    // 125000. Text that isn't plain digits, such as one with an exponent, is left to Decimal.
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
    bool simple = true;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point) {
                // Surplus decimals need rounding, so the digits gathered so far are dropped and
                // Decimal parses the whole text again.
                if (frac >= scale) { // more digits than the field keeps
                    simple = false;
                    break;
                }
                ++frac;
            }
            // Keeps the next step from overflowing: 2^120 is about 1.3e36, and ten times that plus
            // a digit still fits a signed 128-bit integer.
            if (units > (Int128(1) << 120))
                return false;
            units = units * 10 + (c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else {
            simple = false;
            break;
        }
    }
    if (simple) {
        // Catches empty text, a lone sign and a lone point, which all run through the loop without
        // being marked as not simple.
        if (digits == 0)
            return false;
        for (; frac < scale; ++frac) {
            if (__builtin_mul_overflow(units, Int128(10), &units))
                return false; // too large for the field's decimals
        }
        out = neg ? -units : units;
        return true;
    }
    const auto d = Decimal::fromString(fromUtf8(s));
    if (!d)
        return false;
    // A rescale that throws DataError counts as a failed parse, so the caller can report it with
    // the field and row.
    try {
        out = d->rescaled(scale).units();
    } catch (const DataError &) {
        return false;
    }
    return true;
}

// Only ever clears ok and never sets it, so a caller can make several calls with one flag and test
// it once at the end. A range that reaches past the end of s clears it too, which makes short text
// harmless.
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
    // ok is tested first: it being true proves that s has at least 10 characters, so s[4] and s[7]
    // exist. QDate::isValid then refuses days such as 30 February.
    if (!ok || s[4] != '-' || s[7] != '-' || !QDate::isValid(y, m, d))
        return false;
    // Day 0 is 1899-12-30, so 1900-01-01 becomes 2 and 1899-12-29 becomes -1. appendDate counts
    // from the same date.
    day = double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    return true;
}

// "hh:mm[:ss[.fraction]]" as a fraction of a day.
bool parseTimePart(std::string_view s, double &time)
{
    // Takes the text by fixed positions. The result is a fraction of 86400 seconds: "06:00" gives
    // 21600 / 86400 = 0.25, and "24:00:00" gives 1.0.
    bool ok = true;
    const int h = digitsAt(s, 0, 2, ok);
    const int mi = digitsAt(s, 3, 2, ok);
    if (!ok || s[2] != ':' || h > 24 || mi > 59)
        return false;
    int sec = 0;
    double fraction = 0;
    std::size_t p = 5;
    if (p < s.size() && s[p] == ':') {
        sec = digitsAt(s, p + 1, 2, ok);
        // Allows 60 so that a leap second can be read; 23:59:60 comes out as 1.0, the end of the
        // day.
        if (!ok || sec > 60)
            return false;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            // Weight of the next decimal digit, a tenth of the one before: ".25" adds 2 * 0.1 and
            // then 5 * 0.01.
            double scaleF = 0.1;
            ++p;
            const std::size_t start = p;
            for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
                fraction += (s[p] - '0') * scaleF;
                scaleF /= 10;
            }
            // A point must be followed by at least one digit.
            if (p == start)
                return false;
        }
    }
    // A zone suffix (Z or +hh:mm) is accepted and ignored: day numbers carry no zone.
    if (p < s.size() && !(s[p] == 'Z' || s[p] == '+' || s[p] == '-'))
        return false;
    if (h == 24 && (mi != 0 || sec != 0 || fraction != 0)) // 24:00:00 is the end of the day, nothing later
        return false;
    time = (h * 3600.0 + mi * 60.0 + sec + fraction) / 86400.0;
    return true;
}

// The date takes exactly 10 characters; a time may follow after 'T' or a blank. A date alone means
// midnight.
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
    // Before day 0 the fraction counts away from zero, so the whole part still names the day:
    // 1899-12-29 06:00 is day -1 with 0.25 and becomes -1.25, not -0.75. splitDay relies on this.
    out = day < 0 ? day - time : day + time;
    return true;
}

bool parseGuid(std::string_view s, QString &out)
{
    // Accepts the 36-character form with or without braces and brings both to one form, upper case
    // in braces, so that equal identifiers have equal text.
    s = trimmed(s);
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = s[i];
        // Positions of the dashes in the 8-4-4-4-12 grouping.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    out = u'{' + fromUtf8(s).toUpper() + u'}';
    return true;
}

bool parseHex(std::string_view s, QByteArray &out)
{
    s = trimmed(s);
    // Two digits make one byte, so an odd count can't be complete. Empty text passes and gives an
    // empty array, which is a value and not Null.
    if (s.size() % 2)
        return false;
    // The size is set before the digits are checked, so after a failure out holds a partly filled
    // array that must not be used.
    out.resize(qsizetype(s.size() / 2));
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = nib(s[i]);
        const int lo = nib(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[qsizetype(i / 2)] = char(hi * 16 + lo);
    }
    return true;
}

bool parseBase64(std::string_view s, QByteArray &out)
{
    // simplified() turns runs of white space, line breaks included, into single blanks, which are
    // then removed. This has to come first because the strict decoding below fails on characters
    // outside the alphabet.
    QByteArray in(s.data(), qsizetype(s.size()));
    in = in.simplified().replace(' ', QByteArray());
    auto r = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    out = *r;
    return true;
}

// ---- schema ----

struct SchemaField {
    // info.name is the name users see; xmlName is the attribute that carries the value in a row.
    // They differ when the schema gives an rs:name, and rows are matched by xmlName only.
    FieldInfo info;
    QByteArray xmlName; // attribute name in z:row
    bool base64 = false;
    // The rs:number, or -1 when there is none; it counts for the order only when no field lacks
    // it.
    int number = -1;
};

// Raw type attributes before they are interpreted. The views and handles point into the document.
// An attribute handle left empty tests false, which keeps an absent attribute apart from one that
// says 0.
struct TypeAttrs {
    std::string_view type, dbtype;
    pugi::xml_attribute maxLength, precision, scale, maybeNull, hidden, fixedLength;
};

// Overwrites only what the node really has, so calling it for the outer element and then for the
// nested one merges the two attribute by attribute.
void collectTypeAttrs(pugi::xml_node n, TypeAttrs &t)
{
    if (auto a = attributeNs(n, NsDataType, "type"))
        t.type = a.value();
    if (auto a = attributeNs(n, NsRowset, "dbtype"))
        t.dbtype = a.value();
    if (auto a = attributeNs(n, NsDataType, "maxLength"))
        t.maxLength = a;
    if (auto a = attributeNs(n, NsRowset, "precision"))
        t.precision = a;
    if (auto a = attributeNs(n, NsRowset, "scale"))
        t.scale = a;
    if (auto a = attributeNs(n, NsRowset, "maybenull"))
        t.maybeNull = a;
    // nullable is only a substitute: a maybenull already found stays, even if it stood on the
    // outer element and nullable on the nested one.
    if (auto a = attributeNs(n, NsRowset, "nullable"); a && !t.maybeNull)
        t.maybeNull = a;
    if (auto a = attributeNs(n, NsRowset, "hidden"))
        t.hidden = a;
    if (auto a = attributeNs(n, NsRowset, "fixedlength"))
        t.fixedLength = a;
}

// Stands in when the schema gives no precision, and when the writer has an exact field without a
// positive one. Types without a meaningful precision get 0.
int defaultPrecision(FieldType t)
{
    switch (t) {
    case FieldType::Int8:
    case FieldType::UInt8: return 3;
    case FieldType::Int16:
    case FieldType::UInt16: return 5;
    case FieldType::Int32:
    case FieldType::UInt32: return 10;
    case FieldType::Int64: return 19;
    case FieldType::UInt64: return 20;
    case FieldType::Single: return 7;
    case FieldType::Double: return 15;
    case FieldType::Currency: return 19;
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return 28;
    default: return 0;
    }
}

// Maps the dt:type name, helped by rs:dbtype, to a field type; names are matched with regard to
// case. No type at all means text. What rowsetTypeName and rowsetDbTypeName write has to be found
// here.
std::optional<FieldType> typeFromNames(std::string_view type, std::string_view db, bool &base64)
{
    base64 = false;
    if (type.empty() || type == "string" || type == "char")
        return FieldType::Text;
    static const std::pair<std::string_view, FieldType> simple[] = {
        {"i1", FieldType::Int8}, {"i2", FieldType::Int16}, {"i4", FieldType::Int32}, {"int", FieldType::Int32},
        {"i8", FieldType::Int64}, {"ui1", FieldType::UInt8}, {"ui2", FieldType::UInt16}, {"ui4", FieldType::UInt32},
        {"ui8", FieldType::UInt64}, {"r4", FieldType::Single}, {"r8", FieldType::Double}, {"float", FieldType::Double},
        {"boolean", FieldType::Boolean}, {"dateTime", FieldType::DateTime}, {"dateTime.tz", FieldType::DateTime},
        {"date", FieldType::Date}, {"time", FieldType::Time}, {"time.tz", FieldType::Time},
        {"uuid", FieldType::Guid}, {"bin.hex", FieldType::Binary},
    };
    for (const auto &[name, t] : simple) {
        if (type == name)
            return t;
    }
    if (type == "bin.base64") {
        base64 = true;
        return FieldType::Binary;
    }
    // All exact types share the name "number" and only the dbtype tells them apart. Without a
    // dbtype it is read as Currency; an unknown dbtype is refused rather than guessed.
    if (type == "number") {
        if (db.empty() || db == "currency")
            return FieldType::Currency;
        if (db == "decimal")
            return FieldType::Decimal;
        if (db == "numeric")
            return FieldType::Numeric;
        if (db == "varnumeric")
            return FieldType::VarNumeric;
        return std::nullopt;
    }
    if (type == "fixed.14.4")
        return FieldType::Currency;
    return std::nullopt;
}

// Narrows an integer that already fits 64 bits to the field's own width: 200 passes for UInt8 but
// not for Int8. Types not listed need no further check.
bool inRange(FieldType t, qint64 v)
{
    switch (t) {
    case FieldType::Int8: return v >= -128 && v <= 127;
    case FieldType::Int16: return v >= -32768 && v <= 32767;
    case FieldType::Int32: return v >= INT32_MIN && v <= INT32_MAX;
    case FieldType::UInt8: return v >= 0 && v <= 255;
    case FieldType::UInt16: return v >= 0 && v <= 65535;
    case FieldType::UInt32: return v >= 0 && v <= qint64(UINT32_MAX);
    default: return true;
    }
}

// Digits with at most `scale` decimals, as writers put exact numbers.
bool fastDecimal(const char *p, int scale, Int128 &out)
{
    // Reads up to the terminating NUL, with no length needed. False means "not handled here"
    // rather than "invalid": callers then try the general parser, which also rounds, trims and
    // accepts a plus.
    const bool neg = *p == '-';
    if (neg)
        ++p;
    qint64 v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // 18 digits stay below 10^18, which fits qint64, so the accumulation needs no overflow
        // check per digit.
        if (++digits > 18)
            return false;
        v = v * 10 + (*p - '0');
    }
    int frac = 0;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            // More decimals than the field keeps would need rounding, which is left to
            // parseDecimal. With scale 0, as for integers, the first digit after a point already
            // ends the attempt.
            if (++frac > scale || ++digits > 18)
                return false;
            v = v * 10 + (*p - '0');
        }
    }
    if (*p || digits == 0)
        return false;
    Int128 u = v;
    // Brings the number to the field's scale: "12.5" at scale 2 arrives as 125 with one decimal
    // and leaves as 1250.
    for (; frac < scale; ++frac) {
        if (__builtin_mul_overflow(u, Int128(10), &u))
            return false; // the general path reports it
    }
    out = neg ? -u : u;
    return true;
}

// One pass for ASCII texts: widen while looking for the end.
void pushTextZ(Column &c, const char *s)
{
    const std::size_t start = c.chars.size();
    std::size_t n = 0;
    // Subtracting 1 as unsigned makes one comparison do for both ends: NUL wraps to a huge number
    // and 0x80 becomes 0x7F, so both stop the loop.
    while (static_cast<unsigned char>(s[n]) - 1u < 0x7Fu) { // 1..0x7F
        c.chars.push_back(char16_t(s[n]));
        ++n;
    }
    // The loop stopped at a byte that isn't NUL, so characters already pushed are taken back
    // before the decoder appends the value from its start. The length reuses n, so the ASCII part
    // isn't measured again.
    if (s[n]) { // not ASCII after all: decode the whole value
        c.chars.resize(start);
        c.pushTextUtf8(s, n + std::strlen(s + n));
        return;
    }
    // Spans hold start and length in 32 bits, so a larger pool could no longer be addressed.
    if (c.chars.size() >= 0xFFFFFFFFu)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    c.spans.push_back({std::uint32_t(start), std::uint32_t(n)});
    c.growBitmap(c.spans.size());
}

// Attribute names are short; an inline loop beats a call to strcmp.
inline bool sameName(const char *a, const char *b)
{
    // The loop ends at the first difference or at the end of a. Equal characters at that point can
    // only be two terminators, so a name that is merely a prefix of the other doesn't match.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Text pools grow by doubling; once a few rows show their size, reserve for all of them.
void reserveText(Recordset::Storage &storage, std::size_t expectedRows, int rowsSeen)
{
    // Scales the characters seen so far to the expected rows and adds an eighth: 2560 characters
    // in 256 rows, with 10000 rows expected, reserve 112500. rowsSeen must not be 0.
    for (Column &c : storage.columns) {
        if (c.kind == Kind::Text)
            c.chars.reserve(c.chars.size() * expectedRows / std::size_t(rowsSeen) * 9 / 8);
    }
}

// Walks a row's attributes. Rows are most of a document and pugixml's accessors are calls
// the compiler cannot inline, so when the attribute record has the layout of pugixml 1.x
// (checked against the API on the document's first row) the walk reads it directly.
struct RawAttribute {
    // Member order and sizes must mirror pugixml's own attribute record, since the cursor reads
    // through this type without any check. rawLayoutMatches must have agreed first.
    uintptr_t header;
    char *name;
    char *value;
    RawAttribute *prevCyclic;
    RawAttribute *next;
};

// Walks attributes either through the raw record or through the API, chosen once at construction.
// As with an iterator, name(), value() and next() may be used only while the cursor tests true.
class AttributeCursor {
public:
    AttributeCursor(pugi::xml_node n, bool raw) : m_raw(raw)
    {
        if (m_raw)
            m_rawAt = reinterpret_cast<RawAttribute *>(n.first_attribute().internal_object());
        else
            m_at = n.first_attribute();
    }
    explicit operator bool() const { return m_raw ? m_rawAt != nullptr : bool(m_at); }
    void next()
    {
        if (m_raw)
            m_rawAt = m_rawAt->next;
        else
            m_at = m_at.next_attribute();
    }
    const char *name() const { return m_raw ? m_rawAt->name : m_at.name(); }
    const char *value() const { return m_raw ? m_rawAt->value : m_at.value(); }

private:
    bool m_raw;
    RawAttribute *m_rawAt = nullptr;
    pugi::xml_attribute m_at;
};

// Compact and wide-character builds store attributes differently, so they are ruled out at compile
// time, as are library versions outside the range.
bool rawLayoutMatches(pugi::xml_node row)
{
#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE) || PUGIXML_VERSION < 150 || PUGIXML_VERSION >= 2000
    Q_UNUSED(row);
    return false;
#else
    // Without an attribute there is nothing to compare, so the answer is the slower but always
    // valid API route.
    if (!row.first_attribute())
        return false;
    const RawAttribute *raw = reinterpret_cast<const RawAttribute *>(row.first_attribute().internal_object());
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        // Compares pointers, not texts. The node address is checked first, so raw is only followed
        // where the API confirms that an attribute lies there.
        if (!raw || raw != reinterpret_cast<const RawAttribute *>(a.internal_object()) || raw->name != a.name()
            || raw->value != a.value())
            return false;
        raw = raw->next;
    }
    // The raw chain must end exactly where the API's does; otherwise next would not be the field
    // it is taken for.
    return raw == nullptr;
#endif
}

} // namespace

// Builds record sets from rowset XML and writes record sets' views; a friend of Recordset.
class RowsetXmlReader {
public:
    static RecordsetPtr read(QByteArray bytes, QString *error);
    static QByteArray write(const Recordset &rs);

private:
    static bool readField(pugi::xml_node at, SchemaField &out, QString &error);
    static bool readRows(pugi::xml_node data, const std::vector<SchemaField> &schema, std::string_view rowName,
                         std::size_t expectedRows, Recordset::Storage &storage, QString &error);
};

// Builds one field from an s:AttributeType. On failure it sets error and returns false, and out is
// then only partly filled.
bool RowsetXmlReader::readField(pugi::xml_node at, SchemaField &out, QString &error)
{
    const pugi::xml_attribute name = attributeNs(at, {}, "name");
    if (!name || !*name.value()) {
        error = QStringLiteral("An s:AttributeType has no name");
        return false;
    }
    // The plain name is the key for row attributes and stays so; an rs:name replaces only the
    // visible name. That is how names that aren't valid in XML survive a round trip.
    out.xmlName = QByteArray(name.value());
    out.info.name = fromUtf8(name.value());
    if (auto real = attributeNs(at, NsRowset, "name"))
        out.info.name = fromUtf8(real.value());
    if (auto num = attributeNs(at, NsRowset, "number"))
        out.number = num.as_int(-1);
    TypeAttrs t;
    collectTypeAttrs(at, t);
    if (pugi::xml_node dtype = childNs(at, NsSchema, "datatype"))
        collectTypeAttrs(dtype, t); // the nested form wins
    const auto type = typeFromNames(t.type, t.dbtype, out.base64);
    if (!type) {
        error = QStringLiteral("Field '%1': unknown type '%2'%3")
                    .arg(out.info.name, fromUtf8(t.type),
                         t.dbtype.empty() ? QString() : QStringLiteral(" (rs:dbtype '%1')").arg(fromUtf8(t.dbtype)));
        return false;
    }
    FieldInfo &f = out.info;
    f.type = *type;
    f.precision = t.precision ? t.precision.as_int(0) : defaultPrecision(f.type);
    // Currency has a fixed scale of 4 whatever the document says; the writer accordingly leaves
    // rs:scale out for it.
    f.scale = f.type == FieldType::Currency ? 4 : (t.scale ? t.scale.as_int(0) : 0);
    if (f.scale < 0 || f.scale > Decimal::MaxScale || f.precision < 0 || f.precision > 38) {
        error = QStringLiteral("Field '%1': precision %2, scale %3 out of range").arg(f.name).arg(f.precision).arg(f.scale);
        return false;
    }
    f.maxLength = t.maxLength ? t.maxLength.as_int(-1) : -1;
    // An absent flag and one with unreadable text both give the default, so a bad flag never makes
    // the document fail.
    auto flag = [](pugi::xml_attribute a, bool dflt) {
        if (!a)
            return dflt;
        return parseBoolText(trimmed(a.value())).value_or(dflt);
    };
    f.maybeNull = flag(t.maybeNull, true);
    f.hidden = flag(t.hidden, false);
    f.fixedLength = flag(t.fixedLength, false);
    return true;
}

bool RowsetXmlReader::readRows(pugi::xml_node data, const std::vector<SchemaField> &schema, std::string_view rowName,
                               std::size_t expectedRows, Recordset::Storage &storage, QString &error)
{
    const std::size_t nf = schema.size();
    // The keys are views into the schema's names, so schema must not change while this map is in
    // use.
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t i = 0; i < nf; ++i)
        byName.emplace(std::string_view(schema[i].xmlName.constData(), std::size_t(schema[i].xmlName.size())), i);
    // Holds for each column the last row that set it. Rows count from 1, so -1 matches none, and
    // comparing with the current row saves clearing the vector for each row.
    std::vector<int> setInRow(nf, -1);
    bool rawAttributes = false;
    // Tests the first element under rs:data only and applies the answer to all rows. If that
    // element has no attributes, as a wrapper around inserted rows may not, the whole document is
    // read through the API.
    for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            rawAttributes = rawLayoutMatches(n);
            break;
        }
    }
    std::string_view knownRowTag; // a z:row tag already resolved to the row namespace
    int row = 0;

    // Resolving a namespace climbs the ancestors and scans their attributes, too much to repeat
    // for each row. Once a tag has been resolved, the same tag is accepted by name alone.
    auto isRow = [&](pugi::xml_node n) {
        const std::string_view tag(n.name());
        // Rows that declare namespaces of their own take the slow path.
        const pugi::xml_attribute first = n.first_attribute();
        const bool declares = first && std::strncmp(first.name(), "xmlns", 5) == 0;
        if (!declares && !knownRowTag.empty() && tag == knownRowTag)
            return true;
        if (!isElement(n, NsRow, rowName))
            return false;
        if (!declares)
            knownRowTag = tag;
        return true;
    };

    // Appends one row to the storage, or sets error and returns false. After a failure the columns
    // may have unequal lengths, so the storage must be thrown away, as read does.
    auto readRow = [&](pugi::xml_node n) -> bool {
        // Counted before the values are read, so the row numbers in error messages start at 1.
        ++row;
        // Attributes usually follow the schema's order, so the next column is tried before the
        // map. With columns a, b, c and a row holding only a and c, b is guessed after a, the map
        // finds c, and the guess becomes 3, which the test against nf stops.
        std::size_t guess = 0;
        AttributeCursor a(n, rawAttributes);
        for (; a; a.next()) {
            const char *an = a.name();
            std::size_t col;
            if (guess < nf && sameName(schema[guess].xmlName.constData(), an)) {
                col = guess;
            } else {
                const auto it = byName.find(std::string_view(an));
                if (it == byName.end())
                    continue; // namespace declarations and markers of pending changes
                col = it->second;
            }
            guess = col + 1;
            const SchemaField &sf = schema[col];
            // A second value would make this column one entry longer than the others and shift the
            // rows after it.
            if (setInRow[col] == row) {
                error = QStringLiteral("Field '%1', row %2: value given twice").arg(sf.info.name).arg(row);
                return false;
            }
            setInRow[col] = row;
            Column &c = storage.columns[col];
            const char *v = a.value();
            // Plain texts, integers and decimals straight from the NUL-terminated value;
            // anything unusual takes the general path below, which also reports errors.
            if (sf.info.type == FieldType::Text) {
                pushTextZ(c, v);
                continue;
            }
            if (c.kind == Kind::Int) {
                // Numbers outside the field's range aren't refused here; they fall through to the
                // switch, which fails them again and builds the message.
                Int128 x = 0;
                if (fastDecimal(v, 0, x) && inRange(sf.info.type, qint64(x))) {
                    c.pushInt(qint64(x));
                    continue;
                }
            } else if (c.kind == Kind::Dec && sf.info.type != FieldType::UInt64) {
                // UInt64 is kept out of this shortcut because fastDecimal accepts negative numbers
                // and the type's range is checked only further down.
                Int128 u = 0;
                if (fastDecimal(v, c.scale, u)) {
                    c.pushDec(u);
                    continue;
                }
            }
            const std::string_view sv(v);
            bool ok = true;
            switch (sf.info.type) {
            case FieldType::Boolean: {
                const auto b = parseBoolText(trimmed(sv));
                ok = b.has_value();
                if (ok)
                    c.pushInt(*b ? 1 : 0);
                break;
            }
            case FieldType::Int8:
            case FieldType::Int16:
            case FieldType::Int32:
            case FieldType::Int64:
            case FieldType::UInt8:
            case FieldType::UInt16:
            case FieldType::UInt32: {
                qint64 x = 0;
                ok = parseInt(sv, x) && inRange(sf.info.type, x);
                if (ok)
                    c.pushInt(x);
                break;
            }
            case FieldType::UInt64:
            case FieldType::Currency:
            case FieldType::Decimal:
            case FieldType::Numeric:
            case FieldType::VarNumeric: {
                Int128 units = 0;
                ok = parseDecimal(sv, c.scale, units);
                // UInt64 lives in a decimal column because its upper half doesn't fit qint64, so
                // its limits are checked on the 128-bit units.
                if (ok && sf.info.type == FieldType::UInt64)
                    ok = units >= 0 && units <= Int128(std::numeric_limits<quint64>::max());
                if (ok)
                    c.pushDec(units);
                break;
            }
            case FieldType::Single:
            case FieldType::Double: {
                double x = 0;
                ok = parseReal(sv, x);
                // A Single goes through float, so the column holds what a 4-byte real can carry:
                // 0.1 becomes about 0.1000000015.
                if (ok)
                    c.pushReal(sf.info.type == FieldType::Single ? double(float(x)) : x);
                break;
            }
            case FieldType::DateTime: {
                double x = 0;
                ok = parseDateTime(sv, x);
                if (ok)
                    c.pushReal(x);
                break;
            }
            case FieldType::Date: {
                double x = 0;
                const std::string_view t = trimmed(sv);
                // Ten characters are a date alone; anything longer must be valid as date and time
                // as a whole, so trailing rubbish is refused.
                ok = t.size() >= 10 && parseDatePart(t, x) && (t.size() == 10 || parseDateTime(t, x));
                // Truncating towards zero drops the time on both sides of day 0, because the
                // fraction counts away from zero: -1.25 becomes -1.
                if (ok)
                    c.pushReal(std::trunc(x));
                break;
            }
            case FieldType::Time: {
                double x = 0;
                const std::string_view t = trimmed(sv);
                // A time may come with a date in front (yyyy-mm-ddThh:mm:ss); the date is dropped.
                if (t.size() > 11 && t[10] == 'T')
                    ok = parseTimePart(t.substr(11), x);
                else
                    ok = parseTimePart(t, x);
                if (ok)
                    c.pushReal(x);
                break;
            }
            case FieldType::Guid: {
                QString g;
                ok = parseGuid(sv, g);
                if (ok)
                    c.pushText(reinterpret_cast<const char16_t *>(g.constData()), std::size_t(g.size()));
                break;
            }
            case FieldType::Text: c.pushTextUtf8(v, sv.size()); break;
            case FieldType::Binary: {
                QByteArray b;
                ok = sf.base64 ? parseBase64(sv, b) : parseHex(sv, b);
                if (ok)
                    c.pushBlob(b);
                break;
            }
            }
            if (!ok) {
                error = QStringLiteral("Field '%1', row %2: '%3' is not a valid %4 value")
                            .arg(sf.info.name)
                            .arg(row)
                            .arg(fromUtf8(a.value()), rowsetTypeName(sf.info.type)
                                     + (rowsetDbTypeName(sf.info.type).isEmpty() ? QString()
                                                                                  : u'/' + rowsetDbTypeName(sf.info.type)));
                return false;
            }
        }
        // Gives each column exactly one entry for this row, which must be complete before the row
        // is committed.
        for (std::size_t i = 0; i < nf; ++i) {
            if (setInRow[i] != row)
                storage.columns[i].pushNull(); // an absent attribute is Null
        }
        storage.commitRow();
        return true;
    };

    for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (isRow(n)) {
            if (!readRow(n))
                return false;
            // By now 256 rows show the typical text size; for 512 rows or fewer the extra
            // reservation isn't worth it. Only rows standing directly under rs:data trigger this.
            if (row == 256 && expectedRows > 512)
                reserveText(storage, expectedRows, row);
            continue;
        }
        // Pending changes: inserted rows count, updated rows count as they are now,
        // deleted rows and the originals of updates do not.
        if (isElement(n, NsRowset, "insert") || isElement(n, NsRowset, "update")) {
            // Only direct children that are rows are read. The original of an update lies one
            // level deeper in an element of its own, so it is passed over.
            for (pugi::xml_node r : n.children()) {
                if (r.type() == pugi::node_element && isRow(r) && !readRow(r))
                    return false;
            }
        }
    }
    return true;
}

// Takes the bytes by value because it changes them. bytes is declared outside doc and outlives it,
// which is required: names and values in doc point into this buffer.
RecordsetPtr RowsetXmlReader::read(QByteArray bytes, QString *errorOut)
{
    QString error;
    auto fail = [&](const QString &e) -> RecordsetPtr {
        if (errorOut)
            *errorOut = e;
        return nullptr;
    };
    // Offsets in parse errors count from after the byte order mark, since it is cut off first.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // In-place parsing writes terminators and decoded text into the buffer. QByteArray shares its
    // data between copies, so without a copy of our own the caller's bytes would change.
    bytes.detach();
    pugi::xml_document doc;
    const pugi::xml_parse_result res = doc.load_buffer_inplace(bytes.data(), std::size_t(bytes.size()),
                                                               pugi::parse_default, pugi::encoding_utf8);
    if (!res)
        return fail(QStringLiteral("Not an XML document: %1 at offset %2")
                        .arg(QString::fromLatin1(res.description()))
                        .arg(qint64(res.offset)));
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node schema = childNs(root, NsSchema, "Schema");
    // A document may also consist of the schema alone, with s:Schema as its root.
    if (!schema && isElement(root, NsSchema, "Schema"))
        schema = root;
    if (!schema)
        return fail(QStringLiteral("Not a rowset document: no s:Schema"));
    const pugi::xml_node elementType = childNs(schema, NsSchema, "ElementType");
    if (!elementType)
        return fail(QStringLiteral("Not a rowset document: no s:ElementType"));
    // The schema names the element that holds a row; "row" is assumed when it gives no name.
    const pugi::xml_attribute rowNameAttr = attributeNs(elementType, {}, "name");
    const std::string_view rowName = rowNameAttr ? std::string_view(rowNameAttr.value()) : std::string_view("row");

    // Local attribute types, global ones, and s:attribute references that fix the order.
    std::vector<pugi::xml_node> local, global, refs;
    for (pugi::xml_node c : elementType.children()) {
        if (isElement(c, NsSchema, "AttributeType"))
            local.push_back(c);
        else if (isElement(c, NsSchema, "attribute"))
            refs.push_back(c);
    }
    for (pugi::xml_node c : schema.children()) {
        if (isElement(c, NsSchema, "AttributeType"))
            global.push_back(c);
    }
    std::vector<SchemaField> fields;
    std::vector<pugi::xml_node> used;
    // Adds a type once, however often it is referred to; the first mention decides its position.
    auto add = [&](pugi::xml_node at) -> bool {
        if (std::find(used.begin(), used.end(), at) != used.end())
            return true;
        SchemaField f;
        if (!readField(at, f, error))
            return false;
        used.push_back(at);
        fields.push_back(std::move(f));
        return true;
    };
    // On a missing attribute pugixml returns an empty string, so a nameless type simply compares
    // as "".
    auto nameOf = [](pugi::xml_node n) { return std::string_view(attributeNs(n, {}, "name").value()); };
    if (!refs.empty()) {
        for (pugi::xml_node r : refs) {
            const std::string_view type(attributeNs(r, {}, "type").value());
            // A type declared inside the element type hides a global one of the same name, so the
            // local ones are searched first. A reference that finds neither fails the whole read.
            pugi::xml_node target;
            for (pugi::xml_node c : local)
                if (!target && nameOf(c) == type)
                    target = c;
            for (pugi::xml_node c : global)
                if (!target && nameOf(c) == type)
                    target = c;
            if (!target)
                return fail(QStringLiteral("s:attribute refers to unknown type '%1'").arg(fromUtf8(type)));
            if (!add(target))
                return fail(error);
        }
        // Local types without a reference still belong to the row and follow the referenced ones
        // in document order. Global types without a reference are left out.
        for (pugi::xml_node c : local)
            if (!add(c))
                return fail(error);
    } else {
        // Without references the local types make up the row, and global ones are used only when
        // there are no local ones.
        for (pugi::xml_node c : local.empty() ? global : local)
            if (!add(c))
                return fail(error);
        // rs:number orders the fields when every one carries it.
        const bool numbered = std::all_of(fields.begin(), fields.end(), [](const SchemaField &f) { return f.number >= 0; });
        // The sort is stable, so fields with the same number keep their document order.
        if (numbered)
            std::stable_sort(fields.begin(), fields.end(),
                             [](const SchemaField &a, const SchemaField &b) { return a.number < b.number; });
    }
    // Compares the row attribute names, not the visible ones: with two equal names the lookup map
    // would keep only the first, and the second column would never get a value.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (fields[i].xmlName == fields[j].xmlName)
                return fail(QStringLiteral("Field '%1' is declared twice").arg(fields[i].info.name));
        }
    }

    QList<FieldInfo> infos;
    infos.reserve(qsizetype(fields.size()));
    for (const SchemaField &f : fields)
        infos.append(f.info);
    auto storage = std::make_shared<Recordset::Storage>(infos);

    if (pugi::xml_node data = childNs(root, NsRowset, "data")) {
        // Only an estimate for reserving memory: it counts child nodes of any kind, and a wrapper
        // counts once however many rows it holds.
        std::size_t expected = 0;
        for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
            ++expected;
        for (Column &c : storage->columns)
            c.reserve(expected);
        storage->deleted.reserve(expected);
        if (!readRows(data, fields, rowName, expected, *storage, error))
            return fail(error);
    }
    return RecordsetPtr(new Recordset(storage));
}

// Turns exceptions derived from std::exception into the same result as other failures: a null
// pointer, and the text in error when the caller passed one. On success error is left as it was.
RecordsetPtr readRowsetXml(const QByteArray &utf8, QString *error)
{
    try {
        return RowsetXmlReader::read(utf8, error);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

RecordsetPtr readRowsetXml(const QString &text, QString *error)
{
    return readRowsetXml(text.toUtf8(), error);
}

// ---- writing ----

namespace {

// The text being written: a byte buffer with inline appends (QByteArray's are calls).
class Sink {
public:
    // Room for n more bytes.
    void reserve(std::size_t n)
    {
        // Growing may move the buffer, so a pointer taken from cursor() before a reserve or append
        // must not be used after it.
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
    // Meant for string literals: the length comes from the array type, less the terminating NUL,
    // so it is known at compile time.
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
    // Moves the write position back and keeps the memory; n must be a size() seen earlier, as
    // addRow does with its mark.
    void truncate(std::size_t n) { m_p = m_buf.data() + n; }
    // Returned by reference so that a formatter can reserve once, write through a local pointer
    // and then store the new position back.
    char *&cursor() { return m_p; }
    QByteArray take()
    {
        // The array's own size is its capacity, so it is cut to the written part before it is
        // handed out. The pointers are cleared as they would otherwise refer to memory the caller
        // now owns.
        m_buf.truncate(qsizetype(size()));
        QByteArray out = std::move(m_buf);
        m_buf = QByteArray();
        m_p = m_end = nullptr;
        return out;
    }

private:
    void grow(std::size_t n)
    {
        // Before the first growth m_p is null and size() has no meaning, hence the test.
        const std::size_t used = m_p ? size() : 0;
        // Doubling keeps the number of moves small for long documents, and used + n covers one
        // large append: with 4096 bytes, 4000 of them used, and 500 wanted, the result is 8192.
        const std::size_t cap = std::max<std::size_t>({std::size_t(m_buf.size()) * 2, used + n, 4096});
        m_buf.resize(qsizetype(cap));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + cap;
    }

    QByteArray m_buf;
    char *m_p = nullptr;
    char *m_end = nullptr;
};

void appendChars(Sink &out, std::string_view s) { out.append(s.data(), s.size()); }

template <typename T>
void appendNumber(Sink &out, T v)
{
    // std::to_chars ignores the locale and gives the shortest text that reads back to the same
    // number. For a Single the caller passes a float, so 0.1 is written as "0.1" and not with the
    // digits of its double.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, qsizetype(r.ptr - buf));
}

void appendDecimal(Sink &out, Int128 units, int scale)
{
    // Written from the end backwards. Units 5 at scale 4 yield 5, 0, 0, 0, then the point, and a
    // leading 0 is added: "0.0005". Units -12500 give "-1.2500"; trailing zeros are kept.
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
    // Runs at least once, so zero yields a digit, and goes on until scale digits exist, so small
    // amounts get their zeros after the point. At scale 0 the count never equals the scale and no
    // point is written.
    do {
        *--p = char('0' + int(w % 10));
        w /= 10;
        if (++written == scale)
            *--p = '.';
    } while (w != 0 || written < scale);
    if (*p == '.')
        *--p = '0';
    if (units < 0)
        *--p = '-';
    out.append(p, qsizetype(end - p));
}

void appendTwo(Sink &out, int v)
{
    // Expects 0 to 99; larger numbers would give characters that aren't digits.
    const char b[2] = {char('0' + v / 10), char('0' + v % 10)};
    out.append(b, 2);
}

void appendDate(Sink &out, qint64 days)
{
    // The reverse of parseDatePart: day 0 gives 1899-12-30 and day 45292 gives 2024-01-01. The
    // parser reads by position, so year, month and day are padded to fixed widths.
    const QDate d = QDate(1899, 12, 30).addDays(days);
    int y = 0, m = 0, dd = 0;
    d.getDate(&y, &m, &dd);
    if (y < 0) {
        out.append('-');
        y = -y;
    }
    const char b[4] = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
    out.append(b, 4);
    out.append('-');
    appendTwo(out, m);
    out.append('-');
    appendTwo(out, dd);
}

void appendTime(Sink &out, qint64 ms)
{
    // Expects less than a day, as splitDay delivers it: 45015500 becomes 12:30:15.500. The
    // fraction is left out when it is zero.
    appendTwo(out, int(ms / 3600000));
    out.append(':');
    appendTwo(out, int(ms / 60000 % 60));
    out.append(':');
    appendTwo(out, int(ms / 1000 % 60));
    if (const int frac = int(ms % 1000)) {
        const char b[4] = {'.', char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        out.append(b, 4);
    }
}

// Day number to whole days and milliseconds of the day, as the platform encodes them.
void splitDay(double v, qint64 &days, qint64 &ms)
{
    // Truncation matches the way parseDateTime joins the parts: -1.25 gives day -1 and 21600000
    // ms, which is 06:00 on 1899-12-29. Rounding to milliseconds hides the error of binary
    // fractions.
    const double whole = std::trunc(v);
    ms = qint64(std::llround(std::fabs(v - whole) * 86400000.0));
    days = qint64(whole);
    // Without this, -1.9999999999 would give day -1 and the impossible time 24:00:00; it becomes
    // day 0 at 00:00:00.
    if (ms >= 86400000) { // rounded up to midnight: the following day, before the epoch too
        ms -= 86400000;
        days += 1;
    }
}

// UTF-16 to UTF-8 with the escapes an attribute value needs.
void appendEscaped(Sink &out, QStringView s)
{
    // The writes below go through a bare pointer without checks and depend on this one
    // reservation. A new escape longer than 6 bytes would need a larger factor.
    out.reserve(std::size_t(s.size()) * 6); // the longest form of one unit: "&quot;"
    char *o = out.cursor();
    const char16_t *p = reinterpret_cast<const char16_t *>(s.data());
    const char16_t *end = p + s.size();
    auto put = [&o](const char *text, int n) {
        std::memcpy(o, text, std::size_t(n));
        o += n;
    };
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            // Most characters end here. Both kinds of quotes are escaped, so the value could stand
            // between either; the writer uses single ones.
            if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '\'' && c != '"') {
                *o++ = char(c);
                continue;
            }
            // Each continue goes on with the outer loop; only control characters leave the switch
            // and become references.
            switch (c) {
            case '&': put("&amp;", 5); continue;
            case '<': put("&lt;", 4); continue;
            case '>': put("&gt;", 4); continue;
            case '\'': put("&apos;", 6); continue;
            case '"': put("&quot;", 6); continue;
            default: break;
            }
            // Control characters as references, so that a parser keeps them.
            *o++ = '&';
            *o++ = '#';
            // Values here are below 32, so two digits are enough: a tab gives "&#9;" and a line
            // feed "&#10;". Written raw, attribute normalisation would turn them into blanks.
            if (c >= 10)
                *o++ = char('0' + c / 10);
            *o++ = char('0' + c % 10);
            *o++ = ';';
            continue;
        }
        // Joins a surrogate pair into one code point and consumes its second half: D83D DE00
        // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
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
    // Until this store the sink doesn't know about the new text, and the next append would
    // overwrite it.
    out.cursor() = o;
}

// Stricter than XML itself: names beginning with "xml" are reserved, and a colon would be read as
// a prefix. Characters outside the basic plane fail too, as each UTF-16 unit is tested alone.
// Refused names lose nothing, since documentHead substitutes one and keeps the original in
// rs:name.
bool isXmlName(const QString &s)
{
    if (s.isEmpty() || s.startsWith(u"xml", Qt::CaseInsensitive))
        return false;
    const QChar first = s.front();
    if (!(first.isLetter() || first == u'_'))
        return false;
    for (QChar c : s) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

// The size written as dt:maxLength when a field sets none of its own; -1 means the attribute is
// left out.
int naturalLength(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return 2;
    case FieldType::Int8:
    case FieldType::UInt8: return 1;
    case FieldType::Int16:
    case FieldType::UInt16: return 2;
    case FieldType::Int32:
    case FieldType::UInt32:
    case FieldType::Single: return 4;
    case FieldType::Int64:
    case FieldType::UInt64:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::DateTime: return 8;
    case FieldType::Decimal:
    case FieldType::Numeric: return 19;
    case FieldType::Date: return 6;
    case FieldType::Time: return 6;
    case FieldType::Guid: return 16;
    default: return -1;
    }
}

// Types that carry a precision in the schema; all but Currency carry a scale as well.
bool isExact(FieldType t)
{
    return t == FieldType::Currency || t == FieldType::Decimal || t == FieldType::Numeric || t == FieldType::VarNumeric;
}

// Schema and the opening of rs:data; fills the row attribute prefixes (" name='").
QByteArray documentHead(const QList<FieldInfo> &fields, std::vector<QByteArray> &attrOpen)
{
    // The order of attrOpen follows fields, and both writers index it by column.
    Sink out;
    out.reserve(1024 + std::size_t(fields.size()) * 256);
    out += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
           "\txmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n"
           "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n";
    // All real names are collected before any substitute is made, so a substitute can't take the
    // name of a later field. If field 0 is "Unit price" and field 1 is "c0", field 0 becomes
    // "c0_".
    QStringList taken;
    for (const FieldInfo &f : fields)
        taken << f.name;
    attrOpen.clear();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldInfo &f = fields[i];
        QString xmlName = f.name;
        if (!isXmlName(xmlName)) {
            xmlName = QStringLiteral("c%1").arg(i);
            while (taken.contains(xmlName))
                xmlName += u'_';
            taken << xmlName;
        }
        out += "\t\t<s:AttributeType name='";
        appendEscaped(out, xmlName);
        out += "' rs:number='";
        appendNumber(out, i + 1);
        out += '\'';
        // The reader takes the visible name from rs:name and falls back to the attribute name, so
        // it is needed only when the two differ.
        if (xmlName != f.name) {
            out += " rs:name='";
            appendEscaped(out, f.name);
            out += '\'';
        }
        if (f.hidden)
            out += " rs:hidden='true'";
        out += " rs:writeunknown='true'>\n\t\t\t<s:datatype dt:type='";
        out += rowsetTypeName(f.type).toLatin1();
        out += '\'';
        if (const QString db = rowsetDbTypeName(f.type); !db.isEmpty()) {
            out += " rs:dbtype='";
            out += db.toLatin1();
            out += '\'';
        }
        const int len = f.maxLength >= 0 ? f.maxLength : naturalLength(f.type);
        if (len >= 0) {
            out += " dt:maxLength='";
            appendNumber(out, len);
            out += '\'';
        }
        if (isExact(f.type)) {
            out += " rs:precision='";
            appendNumber(out, f.precision > 0 ? f.precision : defaultPrecision(f.type));
            out += '\'';
            if (f.type != FieldType::Currency) {
                out += " rs:scale='";
                appendNumber(out, f.scale);
                out += '\'';
            }
        }
        // Flags are written only when they differ from what readField assumes for an absent one:
        // not fixed, not hidden, and nullable.
        if (f.fixedLength)
            out += " rs:fixedlength='true'";
        if (!f.maybeNull)
            out += " rs:maybenull='false'";
        out += "/>\n\t\t</s:AttributeType>\n";
        // The escaped name is the same in each row, so it is prepared once here. The value and the
        // closing quote are added by the writers.
        Sink open;
        open += " ";
        appendEscaped(open, xmlName);
        open += "='";
        attrOpen.push_back(open.take());
    }
    out += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    return out.take();
}

// Closes the two elements that documentHead leaves open, rs:data and xml.
constexpr std::string_view DocumentTail = "</rs:data>\n</xml>\n";

// One non-null value of a column in its persisted form.
void appendColumnValue(Sink &out, const Column &c, int row)
{
    // row is a position in the column's storage, not in a view. Nulls must be filtered out before,
    // since they are expressed by leaving the attribute out.
    const std::size_t r = std::size_t(row);
    switch (c.kind) {
    case Kind::Bool: out += c.ints[r] ? '1' : '0'; break;
    case Kind::Int: appendNumber(out, c.ints[r]); break;
    case Kind::Dec: appendDecimal(out, c.decUnits(row), c.scale); break;
    case Kind::Real: {
        const double v = c.reals[r];
        if (c.type == FieldType::Single || c.type == FieldType::Double) {
            // Spelled as parseReal expects them; the text std::to_chars gives for an infinity
            // would be "inf".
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
        // The other types kept as reals are day numbers: a Date writes the first half, a Time the
        // second, and a DateTime both with 'T' between them.
        qint64 days = 0, ms = 0;
        splitDay(v, days, ms);
        if (c.type != FieldType::Time)
            appendDate(out, days);
        if (c.type == FieldType::DateTime)
            out += 'T';
        if (c.type != FieldType::Date)
            appendTime(out, ms);
        break;
    }
    case Kind::Text: appendEscaped(out, c.text(row)); break;
    // Binary is written as hex even if it was read from base64, in agreement with the type name
    // bin.hex in the schema.
    case Kind::Bin: out += c.blobs[r].toHex(); break;
    }
}

} // namespace

QByteArray RowsetXmlReader::write(const Recordset &rs)
{
    std::vector<QByteArray> attrOpen;
    const QList<FieldInfo> fields = rs.fields();
    Sink out;
    out += documentHead(fields, attrOpen);
    // Has to be called before viewRows, which reads the view as it stands.
    const int n = rs.recordCount(); // brings the view up to date
    // A guess of 24 bytes per value that only saves growing; longer rows still fit because appends
    // check for room.
    out.reserve(std::size_t(n) * (std::size_t(fields.size()) * 24 + 16));
    const auto &columns = rs.m_storage->columns;
    for (int row : detail::viewRows(*rs.m_view)) {
        out += "\t<z:row";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // An absent attribute is how Null is written, and readRows turns it back into one.
            if (columns[i].isNull(row))
                continue;
            out += attrOpen[i];
            appendColumnValue(out, columns[i], row);
            out += '\'';
        }
        out += "/>\n";
    }
    appendChars(out, DocumentTail);
    return out.take();
}

QByteArray writeRowsetXml(const Recordset &rs) { return RowsetXmlReader::write(rs); }

// State of the row-by-row writer. fields, scratch and attrOpen run in parallel: the same index
// means the same field.
struct RowsetXmlWriter::Impl {
    QList<FieldInfo> fields;
    std::vector<Column> scratch; // one-row columns that format converted values
    std::vector<QByteArray> attrOpen;
    Sink out;
    int rows = 0;
    bool finished = false;
};

RowsetXmlWriter::RowsetXmlWriter(const QList<FieldInfo> &fields) : d(std::make_unique<Impl>())
{
    // Normalise the fields the way the record set keeps them (Currency at scale 4).
    Recordset::Storage shape(fields);
    // The fields are taken from the storage object and not from the argument, so the schema in the
    // head agrees with the columns that format the values. Only then may the columns be moved out.
    d->fields = shape.fields;
    d->out += documentHead(d->fields, d->attrOpen);
    d->scratch = std::move(shape.columns);
}

RowsetXmlWriter::~RowsetXmlWriter() = default;

namespace {

// As the storage checks it: no limit outside 1..37 digits.
bool withinPrecision(Int128 units, int precision)
{
    // The limit is at most 10^37 and so fits 128 bits. With precision 4 it is 10000, so 12345
    // units fail; the caller then doesn't reject the value but passes it to the general
    // conversion.
    if (precision <= 0 || precision >= 38)
        return true;
    Int128 limit = 1;
    for (int i = 0; i < precision; ++i)
        limit *= 10;
    return (units < 0 ? -units : units) < limit;
}

} // namespace

void RowsetXmlWriter::addRow(const QList<Variant> &values) { addRow(values.constData(), int(values.size())); }

// Adds one row or nothing: if a value can't be converted, the text is cut back and the exception
// goes on, so the caller may continue with the next row. values must point to count entries in
// field order.
void RowsetXmlWriter::addRow(const Variant *values, int count)
{
    if (d->finished)
        throw DataError(QStringLiteral("The rowset writer is finished"));
    if (count != d->fields.size())
        throw DataError(QStringLiteral("%1 values for %2 fields").arg(count).arg(d->fields.size()));
    const std::size_t mark = d->out.size();
    d->out += "\t<z:row";
    try {
        for (int i = 0; i < count; ++i) {
            const Variant &v = values[i];
            // Empty values are treated like Null and get no attribute.
            if (v.isNullOrEmpty())
                continue;
            const FieldInfo &f = d->fields[i];
            Column &c = d->scratch[std::size_t(i)];
            d->out += d->attrOpen[std::size_t(i)];
            // Common cases go straight to the text; the rest through the storage form.
            if (f.type == FieldType::Text && v.type() == Variant::Type::Text) {
                appendEscaped(d->out, v.toString());
            } else if (c.kind == Kind::Int && v.type() == Variant::Type::Integer
                       && (f.type == FieldType::Int64 || f.type == FieldType::Int32)
                       && (f.type == FieldType::Int64 || (v.toInt64() >= INT32_MIN && v.toInt64() <= INT32_MAX))) {
                // Taken for Int64 and for Int32 within its limits. Narrower integers and values
                // out of range go through convertCell, so that its checks decide.
                appendNumber(d->out, v.toInt64());
            } else if (c.kind == Kind::Dec && v.type() == Variant::Type::Decimal && f.type != FieldType::Currency
                       && f.type != FieldType::UInt64 && v.toDecimal().scale() == c.scale
                       && withinPrecision(v.toDecimal().units(), f.precision)) {
                // Exact amounts already at the field's scale: no storage round trip.
                appendDecimal(d->out, v.toDecimal().units(), c.scale);
            } else if (f.type == FieldType::DateTime && v.type() == Variant::Type::DateTime) {
                qint64 days = 0, ms = 0;
                splitDay(v.toDateTime(), days, ms);
                appendDate(d->out, days);
                d->out += 'T';
                appendTime(d->out, ms);
            } else {
                // The slow route: the value is converted as if it were to be stored, placed in the
                // one-row column and formatted from there, so it comes out as it would from a
                // whole record set.
                const detail::Cell cell = detail::convertCell(f, v);
                // All parts of the column are emptied so that the pushed cell lands at row 0, the
                // row formatted below; leftovers of an earlier value would be written instead.
                c.ints.clear();
                c.reals.clear();
                c.wide.clear();
                c.isWide = false;
                c.chars.clear();
                c.spans.clear();
                c.blobs.clear();
                c.nulls.clear();
                c.push(cell);
                appendColumnValue(d->out, c, 0);
            }
            d->out += '\'';
        }
    } catch (...) {
        d->out.truncate(mark); // the row is left out whole
        throw;
    }
    d->out += "/>\n";
    // Counts only rows written completely, since a failed one has already left by the exception.
    ++d->rows;
}

int RowsetXmlWriter::rowCount() const { return d->rows; }

// Adds the tail and hands over the buffer; from then on addRow throws, as rows after the closing
// tags would break the document.
QByteArray RowsetXmlWriter::finish()
{
    if (!d->finished) {
        appendChars(d->out, DocumentTail);
        d->finished = true;
    }
    return d->out.take();
}

// Names for the schema and for error messages. Where typeFromNames knows several names for a type,
// one is chosen: "int" rather than "i4", "float" rather than "r8".
QString rowsetTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Int8: return QStringLiteral("i1");
    case FieldType::Int16: return QStringLiteral("i2");
    case FieldType::Int32: return QStringLiteral("int");
    case FieldType::Int64: return QStringLiteral("i8");
    case FieldType::UInt8: return QStringLiteral("ui1");
    case FieldType::UInt16: return QStringLiteral("ui2");
    case FieldType::UInt32: return QStringLiteral("ui4");
    case FieldType::UInt64: return QStringLiteral("ui8");
    case FieldType::Single: return QStringLiteral("r4");
    case FieldType::Double: return QStringLiteral("float");
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return QStringLiteral("number");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Time: return QStringLiteral("time");
    case FieldType::DateTime: return QStringLiteral("dateTime");
    case FieldType::Guid: return QStringLiteral("uuid");
    case FieldType::Text: return QStringLiteral("string");
    case FieldType::Binary: return QStringLiteral("bin.hex");
    }
    return QStringLiteral("string");
}

// Needed only for the four types that share the name "number"; for the others the result is empty
// and documentHead writes no rs:dbtype.
QString rowsetDbTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Currency: return QStringLiteral("currency");
    case FieldType::Decimal: return QStringLiteral("decimal");
    case FieldType::Numeric: return QStringLiteral("numeric");
    case FieldType::VarNumeric: return QStringLiteral("varnumeric");
    default: return QString();
    }
}

} // namespace plat
