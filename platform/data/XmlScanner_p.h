#pragma once
// A streaming scanner over an XML document held in memory, for the rowset reader. It hands
// out start and end tags one at a time, attributes as spans of the text, and checks what
// makes the document well-formed: one root element, matching tags, quoted attribute values
// without '<', known entity and character references, and only characters that XML 1.0 can
// carry. Text, comments, processing instructions and CDATA sections are checked and
// skipped. A document type declaration is refused: rowset documents have none, and one could
// declare entities. Namespaces are left to the reader.
//
// Ch is char (UTF-8, valid as a whole: the caller checks it first) or char16_t (UTF-16, whose
// surrogates are checked here). The text must be followed by a 0, as QByteArray's and
// QString's are. Nothing is allocated per tag once the attribute list has grown.
// Not part of the data layer's interface.

#include <QString>

#include <array>
#include <span>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace plat::detail {

namespace xml {

enum : std::uint8_t {
    Ctrl = 1,       // a control character XML cannot carry (NUL included)
    Space = 2,      // tab, line feed, carriage return, space
    NameStart = 4,
    NameChar = 8,
    StopApos = 16,  // ends the plain run of a value quoted with '
    StopQuot = 32,  // ends the plain run of a value quoted with "
    StopText = 64,  // ends the plain run of text content
};

constexpr std::array<std::uint8_t, 128> makeClasses()
{
    std::array<std::uint8_t, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = Ctrl | StopApos | StopQuot | StopText;
    for (int c : {'\t', '\n', '\r'})
        t[c] = Space | StopApos | StopQuot; // normalised to spaces in values
    t[' '] = Space;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = NameStart | NameChar;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = NameStart | NameChar;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = NameChar;
    t['_'] = NameStart | NameChar;
    t[':'] = NameStart | NameChar;
    t['-'] = NameChar;
    t['.'] = NameChar;
    t['\''] |= StopApos;
    t['"'] |= StopQuot;
    t['&'] |= StopApos | StopQuot | StopText;
    t['<'] |= StopApos | StopQuot | StopText;
    t[']'] |= StopText;
    return t;
}

inline constexpr std::array<std::uint8_t, 128> Classes = makeClasses();

// The same for UTF-8 bytes: every byte of a wide character is a name character and plain,
// except the lead byte of U+FFFE and U+FFFF (0xEF), which a closer look must pass.
constexpr std::array<std::uint8_t, 256> makeByteClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 128; ++c)
        t[c] = Classes[c];
    for (int c = 128; c < 256; ++c)
        t[c] = NameStart | NameChar;
    t[0xEF] |= StopApos | StopQuot | StopText;
    return t;
}

inline constexpr std::array<std::uint8_t, 256> ByteClasses = makeByteClasses();

inline QString hex(char32_t c) { return QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(); }

// Code points XML 1.0 allows in a document.
constexpr bool allowedChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

inline void appendCodePoint(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

inline void appendCodePoint(std::u16string &out, char32_t c)
{
    if (c >= 0x10000) {
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

// A reference at p ("&...;", already checked by the scanner): its code point, p moved past it.
template <typename Ch>
char32_t decodeReference(const Ch *&p)
{
    ++p; // '&'
    char32_t c = 0;
    if (*p == '#') {
        ++p;
        const bool hex = *p == 'x';
        if (hex)
            ++p;
        for (; *p != ';'; ++p) {
            const char32_t d = char32_t(*p);
            c = c * (hex ? 16 : 10)
                + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        }
    } else {
        const Ch *n = p;
        while (*p != ';')
            ++p;
        switch (p - n) {
        case 2: c = n[0] == 'l' ? U'<' : U'>'; break;
        case 3: c = U'&'; break;
        default: c = n[0] == 'a' ? U'\'' : U'"'; break;
        }
    }
    ++p; // ';'
    return c;
}

} // namespace xml

template <typename Ch>
struct XmlAttribute {
    const Ch *name;
    const Ch *nameEnd;
    const Ch *value; // between the quotes, as written
    const Ch *valueEnd;
    bool plain; // the written text is the value: no reference, no white space to normalise

    std::basic_string_view<Ch> qname() const { return {name, std::size_t(nameEnd - name)}; }
    std::basic_string_view<Ch> raw() const { return {value, std::size_t(valueEnd - value)}; }
};

template <typename Ch>
struct XmlTag {
    const Ch *name = nullptr;
    const Ch *nameEnd = nullptr;
    bool end = false;   // </name>
    bool empty = false; // <name .../>
    bool declaresNamespaces = false; // an xmlns or xmlns:p attribute

    std::basic_string_view<Ch> qname() const { return {name, std::size_t(nameEnd - name)}; }
    std::span<const XmlAttribute<Ch>> attributes() const { return {m_attributes.data(), m_count}; }

private:
    template <typename>
    friend class XmlScanner;
    // Grown once and reused: a tag costs no allocation.
    XmlAttribute<Ch> &add()
    {
        if (m_count == m_attributes.size())
            m_attributes.resize(std::max<std::size_t>(16, m_attributes.size() * 2));
        return m_attributes[m_count++];
    }
    std::vector<XmlAttribute<Ch>> m_attributes;
    std::size_t m_count = 0;
};

// Names are short: compared in words inline, without a call to memcmp.
template <typename Ch>
inline bool sameName(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b)
{
    if (a.size() != b.size())
        return false;
    const char *x = reinterpret_cast<const char *>(a.data());
    const char *y = reinterpret_cast<const char *>(b.data());
    std::size_t n = a.size() * sizeof(Ch);
    for (; n >= 8; n -= 8, x += 8, y += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u != v)
            return false;
    }
    for (; n > 0; --n, ++x, ++y)
        if (*x != *y)
            return false;
    return true;
}

// The value of an attribute with references replaced and white space normalised, appended
// to out (std::string for UTF-8, std::u16string for UTF-16).
template <typename Ch, typename Out>
void appendValue(const XmlAttribute<Ch> &a, Out &out)
{
    if (a.plain) {
        out.append(a.value, a.valueEnd);
        return;
    }
    for (const Ch *p = a.value; p < a.valueEnd;) {
        const Ch c = *p;
        if (c == '&') {
            xml::appendCodePoint(out, xml::decodeReference(p));
        } else if (c == '\r' || c == '\n' || c == '\t') {
            // Line ends count once ("\r\n" is one), and every white space becomes a space.
            if (c == '\r' && p + 1 < a.valueEnd && p[1] == '\n')
                ++p;
            out += Ch(' ');
            ++p;
        } else {
            out += c;
            ++p;
        }
    }
}

template <typename Ch>
class XmlScanner {
public:
    XmlScanner(const Ch *begin, const Ch *end) : m_begin(begin), m_p(begin), m_end(end) {}

    // The next start or end tag; false at the end of the document or on a fault (failed()).
    bool next(XmlTag<Ch> &tag);

    bool failed() const { return !m_error.isEmpty(); }
    // What is wrong, and where (in units of Ch from the start).
    const QString &error() const { return m_error; }
    qint64 errorOffset() const { return m_errorAt; }
    // Open elements, the one of the last start tag included.
    int depth() const { return int(m_open.size()); }
    qint64 offset() const { return m_p - m_begin; }

private:
    using Unit = std::make_unsigned_t<Ch>;
    // UTF-16: surrogates and what follows them stop every plain run for a closer look.
    static std::uint8_t classOf(Ch c)
    {
        if constexpr (sizeof(Ch) == 1)
            return xml::ByteClasses[Unit(c)];
        else
            return Unit(c) < 128 ? xml::Classes[Unit(c)]
                                 : std::uint8_t(xml::NameStart | xml::NameChar
                                                | (Unit(c) >= 0xD800 ? xml::StopApos | xml::StopQuot | xml::StopText : 0));
    }
    static bool isNameStart(Ch c) { return classOf(c) & xml::NameStart; }
    static bool isNameChar(Ch c) { return classOf(c) & xml::NameChar; }

    bool fail(const Ch *at, const QString &what)
    {
        if (m_error.isEmpty()) {
            m_error = what;
            m_errorAt = at - m_begin;
        }
        m_p = m_end;
        return false;
    }
    bool failChar(const Ch *at)
    {
        if (at >= m_end)
            return fail(at, QStringLiteral("the document ends too early"));
        char32_t c = Unit(*at);
        if (sizeof(Ch) == 1 && c >= 0x80) // only U+FFFE and U+FFFF are refused among the wide ones
            c = 0xFFFE + (Unit(at[2]) & 1);
        return fail(at, QStringLiteral("character U+%1 is not allowed in XML").arg(xml::hex(c)));
    }
    bool startsWith(const Ch *p, std::string_view s) const
    {
        if (std::size_t(m_end - p) < s.size())
            return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (p[i] != Ch(s[i]))
                return false;
        return true;
    }
    // A character at or above 0x80 at p: false for what XML cannot carry; p moves past it.
    bool wideChar(const Ch *&p)
    {
        if constexpr (sizeof(Ch) == 1) {
            // Valid UTF-8 is given; only U+FFFE and U+FFFF remain to refuse.
            if (Unit(*p) == 0xEF && Unit(p[1]) == 0xBF && (Unit(p[2]) & 0xFE) == 0xBE)
                return false;
            ++p;
        } else {
            const Unit c = Unit(*p);
            if (c >= 0xD800 && c < 0xDC00) {
                if (!(Unit(p[1]) >= 0xDC00 && Unit(p[1]) < 0xE000))
                    return false;
                p += 2;
                return true;
            }
            if ((c >= 0xDC00 && c < 0xE000) || c >= 0xFFFE)
                return false;
            ++p;
        }
        return true;
    }
    static const Ch *skipSpaces(const Ch *p)
    {
        while (classOf(*p) & xml::Space)
            ++p;
        return p;
    }
    // The end of the name at p; nullptr when there is none (or it holds a character XML
    // cannot carry).
    const Ch *scanName(const Ch *p)
    {
        if (p >= m_end || !isNameStart(*p))
            return nullptr;
        for (;;) {
            const std::uint8_t k = classOf(*p);
            if (!(k & xml::NameChar))
                break;
            if (k & xml::StopText) { // a wide character to look at
                if (!wideChar(p))
                    return nullptr;
                continue;
            }
            ++p;
        }
        return p;
    }
    bool checkReference(const Ch *&p);
    bool scanText();
    bool scanChars(const Ch *from, const Ch *to); // comments, PIs, CDATA
    bool scanMarkupDeclaration();
    bool scanEndTag(XmlTag<Ch> &tag);
    bool scanStartTag(XmlTag<Ch> &tag);

    const Ch *m_begin;
    const Ch *m_p;
    const Ch *m_end;
    std::vector<std::basic_string_view<Ch>> m_open;
    bool m_sawRoot = false;
    QString m_error;
    qint64 m_errorAt = 0;
};

template <typename Ch>
bool XmlScanner<Ch>::checkReference(const Ch *&p)
{
    const Ch *start = p;
    ++p;
    if (*p == '#') {
        ++p;
        const bool hex = *p == 'x';
        if (hex)
            ++p;
        char32_t c = 0;
        const Ch *digits = p;
        for (;; ++p) {
            const Unit d = Unit(*p);
            int v = -1;
            if (d >= '0' && d <= '9')
                v = int(d - '0');
            else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                v = int((d | 0x20) - 'a' + 10);
            if (v < 0)
                break;
            c = std::min<char32_t>(c * (hex ? 16 : 10) + char32_t(v), 0x110000);
        }
        if (p == digits || *p != ';')
            return fail(start, QStringLiteral("malformed character reference"));
        if (!xml::allowedChar(c))
            return fail(start, QStringLiteral("character reference to U+%1, which XML cannot carry").arg(xml::hex(c)));
        ++p;
        return true;
    }
    const Ch *name = p;
    while (p < m_end && isNameChar(*p) && *p != ':')
        ++p;
    const std::basic_string_view<Ch> n(name, std::size_t(p - name));
    auto is = [&n](std::string_view s) {
        return n.size() == s.size() && std::equal(s.begin(), s.end(), n.begin(), [](char a, Ch b) { return Ch(a) == b; });
    };
    if (*p != ';' || !(is("lt") || is("gt") || is("amp") || is("apos") || is("quot"))) {
        QString shown;
        for (Ch c : n.substr(0, 40))
            shown += QChar(char16_t(Unit(c) < 128 ? Unit(c) : '?'));
        return fail(start, QStringLiteral("unknown entity '&%1;'").arg(shown));
    }
    ++p;
    return true;
}

// Text content up to the next '<' (or the end).
template <typename Ch>
bool XmlScanner<Ch>::scanText()
{
    const Ch *p = m_p;
    bool onlySpace = true;
    for (;;) {
        const Unit c = Unit(*p);
        if (c < 128) {
            const std::uint8_t k = xml::Classes[c];
            if (!(k & xml::StopText)) {
                onlySpace &= (k & xml::Space) != 0;
                ++p;
                continue;
            }
            if (c == '<')
                break;
            if (c == '&') {
                if (!checkReference(p))
                    return false;
                onlySpace = false;
                continue;
            }
            if (c == ']') {
                if (p[1] == ']' && p[2] == '>')
                    return fail(p, QStringLiteral("']]>' in text"));
                onlySpace = false;
                ++p;
                continue;
            }
            if (p >= m_end)
                break;
            return failChar(p);
        }
        if (!wideChar(p))
            return failChar(p);
        onlySpace = false;
    }
    if (!onlySpace && m_open.empty())
        return fail(m_p, m_sawRoot ? QStringLiteral("content after the document element")
                                   : QStringLiteral("text before the document element"));
    m_p = p;
    return true;
}

// The characters of a comment, a processing instruction or a CDATA section.
template <typename Ch>
bool XmlScanner<Ch>::scanChars(const Ch *from, const Ch *to)
{
    for (const Ch *p = from; p < to;) {
        const Unit c = Unit(*p);
        if (c < 128) {
            if (xml::Classes[c] & xml::Ctrl && !(xml::Classes[c] & xml::Space))
                return failChar(p);
            ++p;
        } else if (!wideChar(p)) {
            return failChar(p);
        }
    }
    return true;
}

template <typename Ch>
bool XmlScanner<Ch>::scanMarkupDeclaration()
{
    const Ch *start = m_p;
    auto findFrom = [this](const Ch *p, std::string_view close) -> const Ch * {
        for (; p + close.size() <= m_end; ++p)
            if (*p == Ch(close[0]) && startsWith(p, close))
                return p;
        return nullptr;
    };
    if (startsWith(start, "<!--")) {
        const Ch *close = findFrom(start + 4, "--");
        if (!close)
            return fail(start, QStringLiteral("unterminated comment"));
        if (close[2] != '>')
            return fail(close, QStringLiteral("'--' inside a comment"));
        if (!scanChars(start + 4, close))
            return false;
        m_p = close + 3;
        return true;
    }
    if (startsWith(start, "<![CDATA[")) {
        if (m_open.empty())
            return fail(start, QStringLiteral("CDATA outside the document element"));
        const Ch *close = findFrom(start + 9, "]]>");
        if (!close)
            return fail(start, QStringLiteral("unterminated CDATA section"));
        if (!scanChars(start + 9, close))
            return false;
        m_p = close + 3;
        return true;
    }
    if (startsWith(start, "<!DOCTYPE"))
        return fail(start, QStringLiteral("a document type declaration is not supported"));
    if (startsWith(start, "<?")) {
        const Ch *target = start + 2;
        const Ch *targetEnd = scanName(target);
        if (!targetEnd)
            return fail(start, QStringLiteral("processing instruction without a target"));
        const bool isXml = targetEnd - target == 3 && (Unit(target[0]) | 0x20) == 'x' && (Unit(target[1]) | 0x20) == 'm'
            && (Unit(target[2]) | 0x20) == 'l';
        if (isXml && start != m_begin)
            return fail(start, QStringLiteral("an XML declaration that is not at the start"));
        const Ch *close = findFrom(targetEnd, "?>");
        if (!close)
            return fail(start, QStringLiteral("unterminated processing instruction"));
        if (close != targetEnd && !(Unit(*targetEnd) < 128 && (xml::Classes[Unit(*targetEnd)] & xml::Space)))
            return fail(targetEnd, QStringLiteral("processing instruction target not followed by a space"));
        if (!scanChars(targetEnd, close))
            return false;
        m_p = close + 2;
        return true;
    }
    return fail(start, QStringLiteral("markup that is not understood"));
}

template <typename Ch>
bool XmlScanner<Ch>::scanEndTag(XmlTag<Ch> &tag)
{
    const Ch *start = m_p;
    const Ch *name = m_p + 2;
    const Ch *nameEnd = scanName(name);
    if (!nameEnd)
        return fail(start, QStringLiteral("end tag without a name"));
    const Ch *p = skipSpaces(nameEnd);
    if (*p != '>')
        return fail(p, QStringLiteral("end tag not closed with '>'"));
    const std::basic_string_view<Ch> n(name, std::size_t(nameEnd - name));
    if (m_open.empty() || !sameName(m_open.back(), n))
        return fail(start, QStringLiteral("end tag that matches no start tag"));
    m_open.pop_back();
    tag.name = name;
    tag.nameEnd = nameEnd;
    tag.end = true;
    tag.empty = false;
    tag.declaresNamespaces = false;
    tag.m_count = 0;
    m_p = p + 1;
    return true;
}

template <typename Ch>
bool XmlScanner<Ch>::scanStartTag(XmlTag<Ch> &tag)
{
    const Ch *start = m_p;
    if (m_sawRoot && m_open.empty())
        return fail(start, QStringLiteral("content after the document element"));
    const Ch *name = m_p + 1;
    const Ch *p = scanName(name);
    if (!p)
        return failChar(name);
    tag.name = name;
    tag.nameEnd = p;
    tag.end = false;
    tag.empty = false;
    tag.declaresNamespaces = false;
    tag.m_count = 0;
    for (;;) {
        const Ch *afterName = p;
        if (*p == ' ' && !(classOf(p[1]) & xml::Space))
            ++p; // the usual single space
        else
            p = skipSpaces(p);
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p[1] != '>')
                return fail(p, QStringLiteral("'/' not followed by '>'"));
            p += 2;
            tag.empty = true;
            break;
        }
        if (p == afterName) {
            if (p >= m_end)
                return fail(p, QStringLiteral("the document ends too early"));
            return fail(p, QStringLiteral("unexpected character in a tag"));
        }
        XmlAttribute<Ch> &a = tag.add();
        a.name = p;
        a.nameEnd = scanName(p);
        if (!a.nameEnd)
            return fail(p, QStringLiteral("attribute without a name"));
        if (a.nameEnd - a.name >= 5 && a.name[0] == 'x' && a.name[1] == 'm' && a.name[2] == 'l' && a.name[3] == 'n'
            && a.name[4] == 's' && (a.nameEnd - a.name == 5 || a.name[5] == ':'))
            tag.declaresNamespaces = true;
        p = a.nameEnd;
        if (*p != '=') {
            p = skipSpaces(p);
            if (*p != '=')
                return fail(p, QStringLiteral("attribute without '='"));
        }
        ++p;
        if (*p != '\'' && *p != '"')
            p = skipSpaces(p);
        const Ch quote = *p;
        if (quote != '\'' && quote != '"')
            return fail(p, QStringLiteral("attribute value without quotes"));
        const std::uint8_t stop = quote == '\'' ? xml::StopApos : xml::StopQuot;
        a.value = ++p;
        a.plain = true;
        for (;;) {
            // Most values are short runs of plain characters.
            if (!(classOf(p[0]) & stop)) {
                if (!(classOf(p[1]) & stop)) {
                    if (!(classOf(p[2]) & stop)) {
                        if (!(classOf(p[3]) & stop)) {
                            p += 4;
                            continue;
                        }
                        p += 3;
                    } else {
                        p += 2;
                    }
                } else {
                    p += 1;
                }
            }
            const Unit c = Unit(*p);
            if (c == Unit(quote))
                break;
            if (c >= 128) {
                if (!wideChar(p))
                    return failChar(p);
                continue;
            }
            const std::uint8_t k = xml::Classes[c];
            if (k & xml::Space) { // tab, line feed, carriage return
                a.plain = false;
                ++p;
                continue;
            }
            if (c == '&') {
                if (!checkReference(p))
                    return false;
                a.plain = false;
                continue;
            }
            if (c == '<')
                return fail(p, QStringLiteral("'<' in an attribute value"));
            if (!(k & stop)) { // the other quote
                ++p;
                continue;
            }
            return failChar(p);
        }
        a.valueEnd = p;
        ++p;
    }
    if (!tag.empty)
        m_open.emplace_back(tag.name, std::size_t(tag.nameEnd - tag.name));
    m_sawRoot = true;
    m_p = p;
    return true;
}

template <typename Ch>
bool XmlScanner<Ch>::next(XmlTag<Ch> &tag)
{
    for (;;) {
        if (m_p >= m_end) {
            if (failed())
                return false;
            if (!m_open.empty())
                return fail(m_end, QStringLiteral("the document ends inside an element"));
            if (!m_sawRoot)
                return fail(m_end, QStringLiteral("no document element"));
            return false;
        }
        if (*m_p != '<') {
            if (!scanText())
                return false;
            continue;
        }
        const Ch c = m_p[1];
        if (c == '/')
            return scanEndTag(tag);
        if (c == '!' || c == '?') {
            if (!scanMarkupDeclaration())
                return false;
            continue;
        }
        if (m_p + 1 < m_end && isNameStart(c))
            return scanStartTag(tag);
        return fail(m_p, QStringLiteral("'<' not followed by a name"));
    }
}

} // namespace plat::detail
