#include "platform/data/Recordset.h"
#include "platform/data/RecordsetStorage_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace detail {

namespace {

constexpr std::size_t NoText = 0xFFFFFFFFu;

[[noreturn]] void fieldError(const FieldInfo &f, const QString &what)
{
    throw DataError(QStringLiteral("Field '%1': %2").arg(f.name, what));
}

Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return Kind::Bool;
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: return Kind::Int;
    case FieldType::UInt64:
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return Kind::Dec;
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return Kind::Real;
    case FieldType::Guid:
    case FieldType::Text: return Kind::Text;
    case FieldType::Binary: return Kind::Bin;
    }
    return Kind::Text;
}

int storageScale(const FieldInfo &f)
{
    switch (f.type) {
    case FieldType::Currency: return 4;
    case FieldType::UInt64: return 0;
    default: return std::clamp(f.scale, 0, Decimal::MaxScale);
    }
}

Cell convertCell(const FieldInfo &f, const Variant &v)
{
    Cell c;
    if (v.isNullOrEmpty())
        return c;
    c.null = false;
    try {
        switch (f.type) {
        case FieldType::Boolean:
            c.b = v.toBool();
            c.i = c.b ? 1 : 0;
            break;
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Int64:
        case FieldType::UInt8:
        case FieldType::UInt16:
        case FieldType::UInt32: {
            c.i = v.toInt64();
            qint64 lo = std::numeric_limits<qint64>::min();
            qint64 hi = std::numeric_limits<qint64>::max();
            switch (f.type) {
            case FieldType::Int8: lo = -128; hi = 127; break;
            case FieldType::Int16: lo = -32768; hi = 32767; break;
            case FieldType::Int32: lo = std::numeric_limits<qint32>::min(); hi = std::numeric_limits<qint32>::max(); break;
            case FieldType::UInt8: lo = 0; hi = 255; break;
            case FieldType::UInt16: lo = 0; hi = 65535; break;
            case FieldType::UInt32: lo = 0; hi = 4294967295LL; break;
            default: break;
            }
            if (c.i < lo || c.i > hi)
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            break;
        }
        case FieldType::UInt64: {
            const Decimal d = v.toDecimal().rescaled(0);
            if (d.units() < 0 || d.units() > Int128(std::numeric_limits<quint64>::max()))
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            c.d = d.units();
            break;
        }
        case FieldType::Currency:
        case FieldType::Decimal:
        case FieldType::Numeric:
        case FieldType::VarNumeric: {
            const Decimal d = v.toDecimal().rescaled(storageScale(f));
            if (f.type != FieldType::Currency && f.precision > 0 && f.precision < 38) {
                const Int128 a = d.units() < 0 ? -d.units() : d.units();
                if (a >= pow10(f.precision))
                    fieldError(f, QStringLiteral("%1 exceeds precision %2").arg(v.debugText()).arg(f.precision));
            }
            c.d = d.units();
            break;
        }
        case FieldType::Single: c.f = double(float(v.toDouble())); break;
        case FieldType::Double: c.f = v.toDouble(); break;
        case FieldType::Date: c.f = std::trunc(v.toDateTime()); break;
        case FieldType::Time: {
            const double t = v.toDateTime();
            c.f = std::fabs(t - std::trunc(t));
            break;
        }
        case FieldType::DateTime: c.f = v.toDateTime(); break;
        case FieldType::Guid:
        case FieldType::Text:
            if (v.isArray())
                fieldError(f, QStringLiteral("an array is no text"));
            c.s = v.toString();
            break;
        case FieldType::Binary: c.bytes = v.toBinary(); break;
        }
    } catch (const DataError &e) {
        if (e.message().startsWith(QStringLiteral("Field '")))
            throw;
        fieldError(f, e.message());
    }
    return c;
}

std::size_t Column::size() const
{
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: return ints.size();
    case Kind::Real: return reals.size();
    case Kind::Dec: return isWide ? wide.size() : ints.size();
    case Kind::Text: return spans.size();
    case Kind::Bin: return blobs.size();
    }
    return 0;
}

void Column::setNullBit(int row, bool null)
{
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        nulls[std::size_t(row) >> 6] |= bit;
    else
        nulls[std::size_t(row) >> 6] &= ~bit;
}

void Column::pushNull()
{
    const std::size_t row = size();
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: ints.push_back(0); break;
    case Kind::Real: reals.push_back(0); break;
    case Kind::Dec:
        if (isWide)
            wide.push_back(0);
        else
            ints.push_back(0);
        break;
    case Kind::Text: spans.push_back({}); break;
    case Kind::Bin: blobs.emplace_back(); break;
    }
    growBitmap(row + 1);
    setNullBit(int(row), true);
}

void Column::widen()
{
    wide.assign(ints.begin(), ints.end());
    std::vector<qint64>().swap(ints);
    isWide = true;
}

void Column::pushText(const char16_t *s, std::size_t n)
{
    if (chars.size() + n >= NoText)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    const std::size_t row = spans.size();
    spans.push_back({std::uint32_t(chars.size()), std::uint32_t(n)});
    chars.insert(chars.end(), s, s + n);
    growBitmap(row + 1);
}

void Column::pushTextUtf8(const char *s, std::size_t n)
{
    if (chars.size() + n >= NoText)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    const std::size_t start = chars.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(s);
    std::size_t ascii = 0;
    while (ascii < n && bytes[ascii] < 0x80)
        ++ascii;
    if (ascii == n) { // the common case: codes, dates, flags
        const std::size_t row = spans.size();
        chars.insert(chars.end(), bytes, bytes + n);
        spans.push_back({std::uint32_t(start), std::uint32_t(n)});
        growBitmap(row + 1);
        return;
    }
    chars.resize(start + n); // UTF-16 never needs more units than UTF-8 has bytes
    char16_t *out = chars.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
            continue;
        }
        unsigned cp = 0xFFFD;
        int len = 1;
        if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            len = 2;
            if (cp < 0x80)
                cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))
                cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80
                   && (p[3] & 0xC0) == 0x80) {
            cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF)
                cp = 0xFFFD;
        }
        p += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *out++ = char16_t(0xD800 + (cp >> 10));
            *out++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = char16_t(cp);
        }
    }
    const std::size_t len = std::size_t(out - (chars.data() + start));
    chars.resize(start + len);
    const std::size_t row = spans.size();
    spans.push_back({std::uint32_t(start), std::uint32_t(len)});
    growBitmap(row + 1);
}

void Column::pushBlob(const QByteArray &b)
{
    const std::size_t row = blobs.size();
    blobs.push_back(b);
    growBitmap(row + 1);
}

void Column::push(const Cell &c)
{
    if (c.null) {
        pushNull();
        return;
    }
    switch (kind) {
    case Kind::Bool: pushInt(c.b ? 1 : 0); break;
    case Kind::Int: pushInt(c.i); break;
    case Kind::Real: pushReal(c.f); break;
    case Kind::Dec: pushDec(c.d); break;
    case Kind::Text: pushText(reinterpret_cast<const char16_t *>(c.s.constData()), std::size_t(c.s.size())); break;
    case Kind::Bin: pushBlob(c.bytes); break;
    }
}

void Column::compactPool()
{
    std::vector<char16_t> fresh;
    fresh.reserve(chars.size() - garbage);
    for (TextSpan &sp : spans) {
        const std::uint32_t start = std::uint32_t(fresh.size());
        fresh.insert(fresh.end(), chars.begin() + sp.start, chars.begin() + sp.start + sp.length);
        sp.start = start;
    }
    chars.swap(fresh);
    garbage = 0;
}

void Column::set(int row, const Cell &c)
{
    const std::size_t r = std::size_t(row);
    if (kind == Kind::Text) {
        garbage += spans[r].length;
        spans[r] = {};
        if (!c.null) {
            if (chars.size() + std::size_t(c.s.size()) >= NoText)
                throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
            spans[r] = {std::uint32_t(chars.size()), std::uint32_t(c.s.size())};
            chars.insert(chars.end(), reinterpret_cast<const char16_t *>(c.s.constData()), reinterpret_cast<const char16_t *>(c.s.constData()) + c.s.size());
        }
        // Edits append to the pool; compact once half of it is dead.
        if (garbage > 4096 && garbage * 2 > chars.size())
            compactPool();
    } else if (c.null) {
        switch (kind) {
        case Kind::Bin: blobs[r] = QByteArray(); break;
        default: break;
        }
    } else {
        switch (kind) {
        case Kind::Bool: ints[r] = c.b ? 1 : 0; break;
        case Kind::Int: ints[r] = c.i; break;
        case Kind::Real: reals[r] = c.f; break;
        case Kind::Dec:
            if (!isWide && (c.d > std::numeric_limits<qint64>::max() || c.d < std::numeric_limits<qint64>::min()))
                widen();
            if (isWide)
                wide[r] = c.d;
            else
                ints[r] = qint64(c.d);
            break;
        case Kind::Bin: blobs[r] = c.bytes; break;
        case Kind::Text: break;
        }
    }
    setNullBit(row, c.null);
}

Variant Column::value(int row) const
{
    if (isNull(row))
        return Variant::null();
    const std::size_t r = std::size_t(row);
    switch (kind) {
    case Kind::Bool: return Variant(ints[r] != 0);
    case Kind::Int: return Variant(ints[r]);
    case Kind::Real:
        if (type == FieldType::Single || type == FieldType::Double)
            return Variant(reals[r]);
        return Variant::dateTime(reals[r]);
    case Kind::Dec: {
        const Int128 u = decUnits(row);
        if (type == FieldType::UInt64 && u <= std::numeric_limits<qint64>::max())
            return Variant(qint64(u));
        return Variant(Decimal(u, scale));
    }
    case Kind::Text: {
        const QStringView t = text(row);
        return Variant(t.toString());
    }
    case Kind::Bin: return Variant::binary(blobs[r]);
    }
    return Variant::null();
}

void Column::reserve(std::size_t rows)
{
    nulls.reserve((rows + 63) / 64);
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: ints.reserve(rows); break;
    case Kind::Real: reals.reserve(rows); break;
    case Kind::Dec:
        if (isWide)
            wide.reserve(rows);
        else
            ints.reserve(rows);
        break;
    case Kind::Text: spans.reserve(rows); break;
    case Kind::Bin: blobs.reserve(rows); break;
    }
}

std::size_t Column::memoryUsage() const
{
    std::size_t bytes = sizeof(Column) + nulls.capacity() * sizeof(std::uint64_t) + ints.capacity() * sizeof(qint64)
        + reals.capacity() * sizeof(double) + wide.capacity() * sizeof(Int128) + chars.capacity() * sizeof(char16_t)
        + spans.capacity() * sizeof(TextSpan) + blobs.capacity() * sizeof(QByteArray);
    for (const QByteArray &b : blobs)
        bytes += std::size_t(b.capacity());
    return bytes;
}

// ---- sorting ----

namespace {

int compareRows(const Column &c, int a, int b)
{
    const bool na = c.isNull(a);
    const bool nb = c.isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const std::size_t x = std::size_t(a);
    const std::size_t y = std::size_t(b);
    switch (c.kind) {
    case Kind::Bool:
    case Kind::Int: return c.ints[x] < c.ints[y] ? -1 : (c.ints[y] < c.ints[x] ? 1 : 0);
    case Kind::Real: return c.reals[x] < c.reals[y] ? -1 : (c.reals[y] < c.reals[x] ? 1 : 0);
    case Kind::Dec: {
        const Int128 u = c.decUnits(a);
        const Int128 v = c.decUnits(b);
        return u < v ? -1 : (v < u ? 1 : 0);
    }
    case Kind::Text: return compareCodePoints(c.text(a), c.text(b));
    case Kind::Bin: {
        const int r = c.blobs[x].compare(c.blobs[y]);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
    return 0;
}

bool hasNulls(const Column &c)
{
    return std::any_of(c.nulls.begin(), c.nulls.end(), [](std::uint64_t w) { return w != 0; });
}

// One key over a column without Nulls: the comparator touches the typed vector only.
template <typename Less>
void sortBy(std::vector<int> &rows, bool desc, Less less)
{
    if (desc)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);
}

} // namespace

} // namespace detail

using detail::Column;
using detail::Kind;

struct SortKey {
    int column = -1;
    bool desc = false;
};

// ---- filter ----

namespace {

enum class TokKind { End, Name, Number, String, Date, Op, LParen, RParen, And, Or, Like, Null };

struct Token {
    TokKind kind = TokKind::End;
    QString text;
    int pos = 0; // 1-based
};

[[noreturn]] void filterError(const QString &criteria, int pos, const QString &what)
{
    throw DataError(QStringLiteral("Filter \"%1\": %2 at position %3").arg(criteria, what).arg(pos));
}

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$'; }

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        t.pos = i + 1;
        if (i >= n) {
            out.push_back(t);
            break;
        }
        const QChar c = s[i];
        if (c == u'(') {
            t.kind = TokKind::LParen;
            ++i;
        } else if (c == u')') {
            t.kind = TokKind::RParen;
            ++i;
        } else if (c == u'=' ) {
            t.kind = TokKind::Op;
            t.text = QStringLiteral("=");
            ++i;
        } else if (c == u'<' || c == u'>') {
            t.kind = TokKind::Op;
            t.text = c;
            ++i;
            if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                t.text += s[i];
                ++i;
            }
        } else if (c == u'\'') {
            t.kind = TokKind::String;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s[i++];
            }
            if (!closed)
                filterError(s, t.pos, QStringLiteral("unterminated text"));
        } else if (c == u'#') {
            t.kind = TokKind::Date;
            const int close = int(s.indexOf(u'#', i + 1));
            if (close < 0)
                filterError(s, t.pos, QStringLiteral("unterminated date"));
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'[') {
            t.kind = TokKind::Name;
            const int close = int(s.indexOf(u']', i + 1));
            if (close < 0)
                filterError(s, t.pos, QStringLiteral("unterminated field name"));
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.'))) {
            t.kind = TokKind::Number;
            const int start = i;
            ++i;
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                ++i;
                if (i < n && (s[i] == u'-' || s[i] == u'+'))
                    ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            t.text = s.mid(start, i - start);
            if (i < n && isNameChar(s[i]))
                filterError(s, i + 1, QStringLiteral("unexpected character '%1'").arg(s[i]));
        } else if (isNameStart(c)) {
            const int start = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            t.text = s.mid(start, i - start);
            if (t.text.compare(u"AND", Qt::CaseInsensitive) == 0)
                t.kind = TokKind::And;
            else if (t.text.compare(u"OR", Qt::CaseInsensitive) == 0)
                t.kind = TokKind::Or;
            else if (t.text.compare(u"LIKE", Qt::CaseInsensitive) == 0)
                t.kind = TokKind::Like;
            else if (t.text.compare(u"NULL", Qt::CaseInsensitive) == 0)
                t.kind = TokKind::Null;
            else
                t.kind = TokKind::Name;
        } else {
            filterError(s, t.pos, QStringLiteral("unexpected character '%1'").arg(c));
        }
        out.push_back(t);
    }
    return out;
}

// #date# literals read as texts convert to dates: ISO forms and m/d/yyyy.
std::optional<double> parseDateLiteral(const QString &text)
{
    try {
        return Variant(text).toDateTime();
    } catch (const DataError &) {
        return std::nullopt;
    }
}

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge, Like };
enum class LikeMode { Exact, Prefix, Suffix, Contains };

} // namespace

struct FilterNode {
    enum Kind { And, Or, Compare } kind = Compare;
    std::unique_ptr<FilterNode> left, right;
    int column = -1;
    CmpOp op = CmpOp::Eq;
    bool nullTest = false; // "= Null" / "<> Null"
    Decimal dec;
    double real = 0;
    bool boolean = false;
    QString text;
    LikeMode like = LikeMode::Exact;
};

namespace {

class FilterParser {
public:
    FilterParser(const QString &criteria, const QList<FieldInfo> &fields, const std::vector<Column> &columns)
        : m_s(criteria), m_fields(fields), m_columns(columns), m_tokens(tokenize(criteria)) {}

    std::unique_ptr<FilterNode> parse()
    {
        auto n = parseOr();
        if (peek().kind != TokKind::End)
            filterError(m_s, peek().pos, QStringLiteral("unexpected '%1'").arg(tokenText(peek())));
        return n;
    }

private:
    const Token &peek() const { return m_tokens[m_at]; }
    const Token &take() { return m_tokens[m_at++]; }

    QString tokenText(const Token &t) const
    {
        switch (t.kind) {
        case TokKind::End: return QStringLiteral("end");
        case TokKind::LParen: return QStringLiteral("(");
        case TokKind::RParen: return QStringLiteral(")");
        case TokKind::String: return u'\'' + t.text + u'\'';
        case TokKind::Date: return u'#' + t.text + u'#';
        default: return t.text;
        }
    }

    // AND binds tighter than OR, as ADO's groups of ANDed clauses joined by OR.
    std::unique_ptr<FilterNode> parseOr()
    {
        auto left = parseAnd();
        while (peek().kind == TokKind::Or) {
            take();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::Or;
            n->left = std::move(left);
            n->right = parseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<FilterNode> parseAnd()
    {
        auto left = parsePrimary();
        while (peek().kind == TokKind::And) {
            take();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::And;
            n->left = std::move(left);
            n->right = parsePrimary();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<FilterNode> parsePrimary()
    {
        if (peek().kind == TokKind::LParen) {
            take();
            auto n = parseOr();
            if (peek().kind != TokKind::RParen)
                filterError(m_s, peek().pos, QStringLiteral("')' expected"));
            take();
            return n;
        }
        return parseComparison();
    }

    std::unique_ptr<FilterNode> parseComparison()
    {
        const Token &name = take();
        if (name.kind != TokKind::Name)
            filterError(m_s, name.pos, QStringLiteral("field name expected, found '%1'").arg(tokenText(name)));
        auto n = std::make_unique<FilterNode>();
        n->column = -1;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name.compare(name.text, Qt::CaseInsensitive) == 0) {
                n->column = i;
                break;
            }
        }
        if (n->column < 0)
            filterError(m_s, name.pos, QStringLiteral("unknown field '%1'").arg(name.text));
        const Token &op = take();
        if (op.kind == TokKind::Like) {
            n->op = CmpOp::Like;
        } else if (op.kind == TokKind::Op) {
            static const std::pair<const char16_t *, CmpOp> ops[] = {
                {u"=", CmpOp::Eq}, {u"<>", CmpOp::Ne}, {u"<", CmpOp::Lt},
                {u">", CmpOp::Gt}, {u"<=", CmpOp::Le}, {u">=", CmpOp::Ge},
            };
            bool found = false;
            for (const auto &[text, o] : ops) {
                if (op.text == QStringView(text)) {
                    n->op = o;
                    found = true;
                }
            }
            if (!found)
                filterError(m_s, op.pos, QStringLiteral("unknown operator '%1'").arg(op.text));
        } else {
            filterError(m_s, op.pos, QStringLiteral("operator expected, found '%1'").arg(tokenText(op)));
        }
        const Token &value = take();
        bind(*n, value);
        return n;
    }

    void bind(FilterNode &n, const Token &value)
    {
        const FieldInfo &f = m_fields[n.column];
        const Column &c = m_columns[std::size_t(n.column)];
        switch (value.kind) {
        case TokKind::Null:
            if (n.op != CmpOp::Eq && n.op != CmpOp::Ne)
                filterError(m_s, value.pos, QStringLiteral("Null can only be compared with = or <>"));
            n.nullTest = true;
            return;
        case TokKind::Number:
        case TokKind::String:
        case TokKind::Date: break;
        default: filterError(m_s, value.pos, QStringLiteral("value expected, found '%1'").arg(tokenText(value)));
        }
        const QString &t = value.text;
        if (n.op == CmpOp::Like) {
            if (c.kind != Kind::Text || value.kind != TokKind::String)
                filterError(m_s, value.pos, QStringLiteral("LIKE needs a text field and a 'text' pattern"));
            QString p = t;
            const bool lead = !p.isEmpty() && (p.front() == u'*' || p.front() == u'%');
            if (lead)
                p.remove(0, 1);
            const bool trail = !p.isEmpty() && (p.back() == u'*' || p.back() == u'%');
            if (trail)
                p.chop(1);
            if (p.contains(u'*') || p.contains(u'%'))
                filterError(m_s, value.pos, QStringLiteral("a wildcard is allowed only at the start or the end of a pattern"));
            n.text = p;
            n.like = lead && trail ? LikeMode::Contains : lead ? LikeMode::Suffix : trail ? LikeMode::Prefix : LikeMode::Exact;
            return;
        }
        const QString notFor = QStringLiteral("%1 does not convert for field '%2'").arg(tokenText(value), f.name);
        switch (c.kind) {
        case Kind::Int:
        case Kind::Dec: {
            if (value.kind == TokKind::Date)
                filterError(m_s, value.pos, notFor);
            auto d = Decimal::fromString(t);
            if (!d)
                filterError(m_s, value.pos, notFor);
            n.dec = *d;
            break;
        }
        case Kind::Real: {
            const bool isDate = f.type == FieldType::Date || f.type == FieldType::Time || f.type == FieldType::DateTime;
            std::optional<double> v;
            if (value.kind == TokKind::Date || (value.kind == TokKind::String && isDate))
                v = parseDateLiteral(t);
            if (!v && value.kind != TokKind::Date) {
                bool ok = false;
                const double d = t.trimmed().toDouble(&ok); // C locale
                if (ok)
                    v = d;
            }
            if (!v)
                filterError(m_s, value.pos, notFor);
            n.real = *v;
            break;
        }
        case Kind::Bool: {
            try {
                n.boolean = Variant(t).toBool();
            } catch (const DataError &) {
                filterError(m_s, value.pos, notFor);
            }
            break;
        }
        case Kind::Text: n.text = t; break;
        case Kind::Bin: filterError(m_s, value.pos, QStringLiteral("field '%1' cannot be compared").arg(f.name));
        }
    }

    const QString &m_s;
    const QList<FieldInfo> &m_fields;
    const std::vector<Column> &m_columns;
    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
};

bool evaluate(const FilterNode &n, const std::vector<Column> &columns, int row)
{
    switch (n.kind) {
    case FilterNode::And: return evaluate(*n.left, columns, row) && evaluate(*n.right, columns, row);
    case FilterNode::Or: return evaluate(*n.left, columns, row) || evaluate(*n.right, columns, row);
    case FilterNode::Compare: break;
    }
    const Column &c = columns[std::size_t(n.column)];
    const bool isNull = c.isNull(row);
    if (n.nullTest)
        return n.op == CmpOp::Eq ? isNull : !isNull;
    if (isNull)
        return false;
    int r = 0;
    switch (c.kind) {
    case Kind::Bool: r = int(c.ints[std::size_t(row)] != 0) - int(n.boolean); break;
    case Kind::Int: r = Decimal(c.ints[std::size_t(row)], 0).compare(n.dec); break;
    case Kind::Dec: r = Decimal(c.decUnits(row), c.scale).compare(n.dec); break;
    case Kind::Real: {
        const double v = c.reals[std::size_t(row)];
        r = v < n.real ? -1 : (v > n.real ? 1 : 0);
        break;
    }
    case Kind::Text: {
        // Criteria compare texts without regard to case, as ADO's filter does.
        const QStringView t = c.text(row);
        if (n.op == CmpOp::Like) {
            switch (n.like) {
            case LikeMode::Exact: return t.compare(n.text, Qt::CaseInsensitive) == 0;
            case LikeMode::Prefix: return t.startsWith(n.text, Qt::CaseInsensitive);
            case LikeMode::Suffix: return t.endsWith(n.text, Qt::CaseInsensitive);
            case LikeMode::Contains: return t.contains(n.text, Qt::CaseInsensitive);
            }
        }
        r = t.compare(n.text, Qt::CaseInsensitive);
        break;
    }
    case Kind::Bin: return false;
    }
    switch (n.op) {
    case CmpOp::Eq: return r == 0;
    case CmpOp::Ne: return r != 0;
    case CmpOp::Lt: return r < 0;
    case CmpOp::Gt: return r > 0;
    case CmpOp::Le: return r <= 0;
    case CmpOp::Ge: return r >= 0;
    case CmpOp::Like: return r == 0;
    }
    return false;
}

} // namespace

// ---- storage ----

Recordset::Storage::Storage(const QList<FieldInfo> &f) : fields(f)
{
    columns.resize(std::size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        Column &c = columns[std::size_t(i)];
        c.type = fields[i].type;
        c.kind = detail::kindOf(c.type);
        c.scale = detail::kindOf(c.type) == Kind::Dec ? detail::storageScale(fields[i]) : 0;
        if (c.kind == Kind::Dec)
            fields[i].scale = c.scale;
    }
}

void Recordset::Storage::commitRow()
{
    ++rows;
    ++live;
    deleted.push_back(0);
    ++generation;
}

// ---- view ----

struct Recordset::View {
    std::vector<int> rows;
    int cursor = 0; // index into rows; -1 is BOF, rows.size() is EOF
    QString sortText;
    std::vector<SortKey> sortKeys;
    QString filterText;
    std::unique_ptr<FilterNode> filter;
    LockType lock = LockType::Optimistic;
    quint64 generation = 0;
    int knownRows = 0;

    int size() const { return int(rows.size()); }
    bool onRow() const { return cursor >= 0 && cursor < size(); }
};

const std::vector<int> &detail::viewRows(const Recordset::View &v) { return v.rows; }

namespace {

void sortRows(std::vector<int> &rows, const std::vector<SortKey> &keys, const std::vector<Column> &columns)
{
    std::sort(rows.begin(), rows.end()); // ties keep storage order
    if (keys.empty())
        return;
    if (keys.size() == 1 && !detail::hasNulls(columns[std::size_t(keys[0].column)])) {
        const Column &c = columns[std::size_t(keys[0].column)];
        const bool desc = keys[0].desc;
        switch (c.kind) {
        case Kind::Text: {
            // Most comparisons end within the first eight characters: compare those as two
            // integers in code-point order and read the texts only on a tie.
            struct Keyed {
                quint64 head, next;
                int row;
            };
            auto prefix = [](QStringView t, qsizetype from) {
                quint64 key = 0;
                for (qsizetype i = from; i < from + 4; ++i) {
                    quint64 u = 0;
                    if (i < t.size()) {
                        u = t[i].unicode();
                        u = u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u;
                    }
                    key = (key << 16) | u;
                }
                return key;
            };
            std::vector<Keyed> keyed(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const QStringView t = c.text(rows[i]);
                keyed[i] = {prefix(t, 0), prefix(t, 4), rows[i]};
            }
            auto less = [&c](const Keyed &a, const Keyed &b) {
                if (a.head != b.head)
                    return a.head < b.head;
                if (a.next != b.next)
                    return a.next < b.next;
                return compareCodePoints(c.text(a.row), c.text(b.row)) < 0;
            };
            if (desc)
                std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) { return less(b, a); });
            else
                std::stable_sort(keyed.begin(), keyed.end(), less);
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = keyed[i].row;
            return;
        }
        case Kind::Int:
        case Kind::Bool:
            detail::sortBy(rows, desc, [p = c.ints.data()](int a, int b) { return p[a] < p[b]; });
            return;
        case Kind::Real:
            detail::sortBy(rows, desc, [p = c.reals.data()](int a, int b) { return p[a] < p[b]; });
            return;
        case Kind::Dec:
            if (!c.isWide) {
                detail::sortBy(rows, desc, [p = c.ints.data()](int a, int b) { return p[a] < p[b]; });
                return;
            }
            break;
        case Kind::Bin: break;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const SortKey &k : keys) {
            const int r = detail::compareRows(columns[std::size_t(k.column)], a, b);
            if (r != 0)
                return k.desc ? r > 0 : r < 0;
        }
        return false;
    });
}

std::vector<SortKey> parseSort(const QString &sort, const QList<FieldInfo> &fields)
{
    std::vector<SortKey> keys;
    const QString trimmed = sort.trimmed();
    if (trimmed.isEmpty())
        return keys;
    const QStringList parts = trimmed.split(u',');
    for (const QString &raw : parts) {
        QString part = raw.trimmed();
        SortKey k;
        if (part.endsWith(u" DESC", Qt::CaseInsensitive) || part.compare(u"DESC", Qt::CaseInsensitive) == 0) {
            k.desc = true;
            part.chop(4);
        } else if (part.endsWith(u" ASC", Qt::CaseInsensitive)) {
            part.chop(3);
        }
        part = part.trimmed();
        if (part.startsWith(u'[') && part.endsWith(u']') && part.size() >= 2)
            part = part.mid(1, part.size() - 2);
        if (part.isEmpty())
            throw DataError(QStringLiteral("Sort \"%1\": field name expected").arg(sort));
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(part, Qt::CaseInsensitive) == 0) {
                k.column = i;
                break;
            }
        }
        if (k.column < 0)
            throw DataError(QStringLiteral("Sort \"%1\": unknown field '%2'").arg(sort, part));
        keys.push_back(k);
    }
    return keys;
}

} // namespace

// ---- Recordset ----

Recordset::Recordset(const QList<FieldInfo> &fields)
    : m_storage(std::make_shared<Storage>(fields)), m_view(std::make_unique<View>())
{
    m_view->generation = m_storage->generation;
}

Recordset::Recordset(std::shared_ptr<Storage> storage) : m_storage(std::move(storage)), m_view(std::make_unique<View>())
{
    View &v = *m_view;
    v.rows.reserve(std::size_t(m_storage->live));
    for (int r = 0; r < m_storage->rows; ++r) {
        if (!m_storage->deleted[std::size_t(r)])
            v.rows.push_back(r);
    }
    v.generation = m_storage->generation;
    v.knownRows = m_storage->rows;
    v.cursor = 0;
}

Recordset::~Recordset() = default;

namespace {

// Brings a view up to rows that a clone appended or deleted.
void syncView(Recordset::View &v, const Recordset::Storage &s)
{
    if (v.generation == s.generation)
        return;
    const int oldSize = v.size();
    const int oldCursor = v.cursor;
    int newCursor = -1;
    std::vector<int> kept;
    kept.reserve(v.rows.size());
    for (int i = 0; i < oldSize; ++i) {
        if (i == oldCursor)
            newCursor = int(kept.size()); // the current row, or the next one when it went
        if (!s.deleted[std::size_t(v.rows[std::size_t(i)])])
            kept.push_back(v.rows[std::size_t(i)]);
    }
    const bool wasEof = oldCursor >= oldSize;
    const bool wasBof = oldCursor < 0;
    for (int r = v.knownRows; r < s.rows; ++r) {
        if (s.deleted[std::size_t(r)])
            continue;
        if (v.filter && !evaluate(*v.filter, s.columns, r))
            continue;
        kept.push_back(r);
    }
    const int keptBefore = newCursor;
    v.rows.swap(kept);
    if (wasBof)
        v.cursor = -1;
    else if (wasEof)
        v.cursor = int(v.rows.size());
    else
        v.cursor = keptBefore;
    v.knownRows = s.rows;
    v.generation = s.generation;
}

} // namespace

int Recordset::fieldCount() const { return int(m_storage->fields.size()); }

const FieldInfo &Recordset::fieldInfo(int column) const
{
    if (column < 0 || column >= fieldCount())
        throw DataError(QStringLiteral("Field index %1 out of range").arg(column));
    return m_storage->fields[column];
}

QList<FieldInfo> Recordset::fields() const { return m_storage->fields; }

int Recordset::fieldIndex(QStringView name) const
{
    const QList<FieldInfo> &f = m_storage->fields;
    for (int i = 0; i < f.size(); ++i) {
        if (QStringView(f[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

RecordsetField Recordset::field(int column) const
{
    fieldInfo(column);
    return RecordsetField(this, column);
}

RecordsetField Recordset::field(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return RecordsetField(this, i);
}

int Recordset::recordCount() const
{
    syncView(*m_view, *m_storage);
    return m_view->size();
}

bool Recordset::eof() const
{
    syncView(*m_view, *m_storage);
    return m_view->rows.empty() || m_view->cursor >= m_view->size();
}

bool Recordset::bof() const
{
    syncView(*m_view, *m_storage);
    return m_view->rows.empty() || m_view->cursor < 0;
}

void Recordset::moveFirst()
{
    syncView(*m_view, *m_storage);
    m_view->cursor = 0;
}

void Recordset::moveLast()
{
    syncView(*m_view, *m_storage);
    m_view->cursor = m_view->size() - 1;
    if (m_view->rows.empty())
        m_view->cursor = 0;
}

void Recordset::moveNext()
{
    syncView(*m_view, *m_storage);
    if (m_view->cursor < m_view->size())
        ++m_view->cursor;
}

void Recordset::movePrevious()
{
    syncView(*m_view, *m_storage);
    if (m_view->cursor >= 0)
        --m_view->cursor;
    if (m_view->rows.empty())
        m_view->cursor = 0;
}

int Recordset::absolutePosition() const
{
    syncView(*m_view, *m_storage);
    const View &v = *m_view;
    if (v.rows.empty())
        return adPosUnknown;
    if (v.cursor < 0)
        return adPosBOF;
    if (v.cursor >= v.size())
        return adPosEOF;
    return v.cursor + 1;
}

bool Recordset::setAbsolutePosition(int pos)
{
    syncView(*m_view, *m_storage);
    if (pos < 1 || pos > m_view->size())
        return false;
    m_view->cursor = pos - 1;
    return true;
}

Bookmark Recordset::bookmark() const
{
    syncView(*m_view, *m_storage);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("No current record"));
    return m_view->rows[std::size_t(m_view->cursor)];
}

bool Recordset::setBookmark(Bookmark b)
{
    const int pos = positionOfBookmark(b);
    if (pos < 1)
        return false;
    m_view->cursor = pos - 1;
    return true;
}

int Recordset::positionOfBookmark(Bookmark b) const
{
    syncView(*m_view, *m_storage);
    const auto &rows = m_view->rows;
    const auto it = std::find(rows.begin(), rows.end(), b);
    return it == rows.end() ? adPosUnknown : int(it - rows.begin()) + 1;
}

Variant Recordset::value(int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("Field '%1': no current record").arg(m_storage->fields[column].name));
    return m_storage->columns[std::size_t(column)].value(m_view->rows[std::size_t(m_view->cursor)]);
}

Variant Recordset::value(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

Variant Recordset::valueAt(int position, int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    return m_storage->columns[std::size_t(column)].value(m_view->rows[std::size_t(position - 1)]);
}

std::pair<Variant, Variant> Recordset::columnRange(int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    const detail::Column &c = m_storage->columns[std::size_t(column)];
    // Numbers are compared in their storage form; other kinds through Variant ordering.
    int lo = -1, hi = -1;
    for (const int row : m_view->rows) {
        if (c.isNull(row))
            continue;
        if (lo < 0) {
            lo = hi = row;
            continue;
        }
        switch (c.kind) {
        case detail::Kind::Bool:
        case detail::Kind::Int:
            if (c.ints[std::size_t(row)] < c.ints[std::size_t(lo)]) lo = row;
            if (c.ints[std::size_t(row)] > c.ints[std::size_t(hi)]) hi = row;
            break;
        case detail::Kind::Dec:
            if (c.decUnits(row) < c.decUnits(lo)) lo = row;
            if (c.decUnits(row) > c.decUnits(hi)) hi = row;
            break;
        case detail::Kind::Real:
            if (c.reals[std::size_t(row)] < c.reals[std::size_t(lo)]) lo = row;
            if (c.reals[std::size_t(row)] > c.reals[std::size_t(hi)]) hi = row;
            break;
        default: {
            const Variant v = c.value(row);
            if (Variant::compare(v, c.value(lo)) < 0) lo = row;
            if (Variant::compare(v, c.value(hi)) > 0) hi = row;
        }
        }
    }
    if (lo < 0)
        return {Variant::null(), Variant::null()};
    return {c.value(lo), c.value(hi)};
}

bool Recordset::isNullAt(int position, int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    return m_storage->columns[std::size_t(column)].isNull(m_view->rows[std::size_t(position - 1)]);
}

namespace {

void checkWritable(const Recordset::View &v)
{
    if (v.lock == LockType::ReadOnly)
        throw DataError(QStringLiteral("The record set is read-only"));
}

} // namespace

void Recordset::appendRow(const QList<Variant> &values)
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    Storage &s = *m_storage;
    if (values.size() > s.fields.size())
        throw DataError(QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(s.fields.size()));
    // Convert everything first so that a bad value leaves the storage untouched.
    std::vector<detail::Cell> cells;
    cells.reserve(std::size_t(s.fields.size()));
    for (int i = 0; i < s.fields.size(); ++i)
        cells.push_back(i < values.size() ? detail::convertCell(s.fields[i], values[i]) : detail::Cell());
    for (std::size_t i = 0; i < cells.size(); ++i)
        s.columns[i].push(cells[i]);
    s.commitRow();
    View &v = *m_view;
    v.rows.push_back(s.rows - 1);
    v.cursor = v.size() - 1;
    v.knownRows = s.rows;
    v.generation = s.generation;
}

void Recordset::setValue(int column, const Variant &value)
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    const FieldInfo &f = fieldInfo(column);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("Field '%1': no current record").arg(f.name));
    const detail::Cell c = detail::convertCell(f, value);
    m_storage->columns[std::size_t(column)].set(m_view->rows[std::size_t(m_view->cursor)], c);
}

void Recordset::setValue(QStringView name, const Variant &v)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    setValue(i, v);
}

void Recordset::deleteCurrent()
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("No current record"));
    Storage &s = *m_storage;
    const int row = m_view->rows[std::size_t(m_view->cursor)];
    s.deleted[std::size_t(row)] = 1;
    --s.live;
    ++s.generation;
    syncView(*m_view, s); // the cursor lands on the next row
}

void Recordset::reserve(int rows)
{
    for (Column &c : m_storage->columns)
        c.reserve(std::size_t(std::max(rows, 0)));
    m_storage->deleted.reserve(std::size_t(std::max(rows, 0)));
}

QString Recordset::sort() const { return m_view->sortText; }

void Recordset::setSort(const QString &sort)
{
    syncView(*m_view, *m_storage);
    std::vector<SortKey> keys = parseSort(sort, m_storage->fields); // throws before any change
    View &v = *m_view;
    sortRows(v.rows, keys, m_storage->columns);
    v.sortKeys = std::move(keys);
    v.sortText = sort.trimmed();
    v.cursor = 0;
}

QString Recordset::filter() const { return m_view->filterText; }

void Recordset::setFilter(const QString &criteria)
{
    syncView(*m_view, *m_storage);
    const Storage &s = *m_storage;
    std::unique_ptr<FilterNode> node;
    if (!criteria.trimmed().isEmpty())
        node = FilterParser(criteria, s.fields, s.columns).parse(); // throws before any change
    std::vector<int> rows;
    rows.reserve(std::size_t(s.live));
    for (int r = 0; r < s.rows; ++r) {
        if (!s.deleted[std::size_t(r)] && (!node || evaluate(*node, s.columns, r)))
            rows.push_back(r);
    }
    View &v = *m_view;
    sortRows(rows, v.sortKeys, s.columns);
    v.rows.swap(rows);
    v.filter = std::move(node);
    v.filterText = v.filter ? criteria.trimmed() : QString();
    v.cursor = 0;
}

RecordsetPtr Recordset::clone(LockType lock) const
{
    syncView(*m_view, *m_storage);
    RecordsetPtr c(new Recordset(m_storage));
    View &cv = *c->m_view;
    cv.lock = lock;
    cv.sortKeys = m_view->sortKeys;
    cv.sortText = m_view->sortText;
    if (!m_view->filter)
        cv.rows = m_view->rows; // already in this sort order
    else
        sortRows(cv.rows, cv.sortKeys, m_storage->columns);
    cv.cursor = 0;
    return c;
}

LockType Recordset::lockType() const { return m_view->lock; }

int Recordset::storageRowCount() const { return m_storage->live; }

std::size_t Recordset::memoryUsage() const
{
    std::size_t bytes = sizeof(Recordset) + sizeof(Storage) + sizeof(View);
    for (const Column &c : m_storage->columns)
        bytes += c.memoryUsage();
    bytes += m_storage->deleted.capacity();
    bytes += m_view->rows.capacity() * sizeof(int);
    return bytes;
}

// ---- RecordsetField ----

QString RecordsetField::name() const { return info().name; }
FieldType RecordsetField::type() const { return info().type; }
int RecordsetField::numericScale() const { return info().scale; }
int RecordsetField::precision() const { return info().precision; }
bool RecordsetField::hidden() const { return info().hidden; }
const FieldInfo &RecordsetField::info() const { return m_rs->fieldInfo(m_column); }
Variant RecordsetField::value() const { return m_rs->value(m_column); }

} // namespace plat
