// The filter language of the record set: ADO criteria parsed into a tree and evaluated
// against the typed columns, one row at a time.

#include "platform/data/RecordsetFilter_p.h"

#include <algorithm>
#include <optional>

namespace plat::detail {

namespace {

// Kinds of token the parser tells apart. End closes every token list, so peek always has something
// to look at, and running out of text shows up as an ordinary wrong token with a position.
enum class TokKind { End, Name, Number, String, Date, Op, LParen, RParen, And, Or, Like, Null };

struct Token {
    TokKind kind = TokKind::End;
    // Content without its delimiters: 'O''Brien' is held as O'Brien, #2024-01-31# without the
    // hashes, [Unit Price] without the brackets. Stays empty for End and parentheses.
    QString text;
    int pos = 0; // 1-based
};

// Never returns, and callers lean on that: bind dereferences an optional straight after the check
// that ends here.
[[noreturn]] void filterError(const QString &criteria, int pos, const QString &what)
{
    throw DataError(QStringLiteral("Filter \"%1\": %2 at position %3").arg(criteria, what).arg(pos));
}

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
// A dot or dollar sign inside a word belongs to it, so a.b is one field name without brackets.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$'; }

// Splits the whole criteria before any parsing, so a malformed token late in the text is reported
// ahead of a grammar error earlier in it. Throws DataError through filterError.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        // Taken after the blanks are skipped, so a message points at the token itself. The End
        // token gets length + 1, just behind the text.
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
            // Joins only <=, >= and <>. Other pairs stay two tokens: => gives = and then >, which
            // bind refuses as a value.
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
                    // A doubled quote stands for one quote and must be tested before the closing
                    // quote. In 'a''b' the first inner quote sees another behind it, adds one
                    // quote and skips both; the last quote has none behind it and closes the text.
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
            // The content is not checked here; bind converts it once the field is known.
            t.kind = TokKind::Date;
            const int close = int(s.indexOf(u'#', i + 1));
            if (close < 0)
                filterError(s, t.pos, QStringLiteral("unterminated date"));
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'[') {
            // Everything up to the next ] is the name, blanks included. The keyword test is
            // bypassed, so a field called Like or Order Date can be reached as [Like] or [Order
            // Date].
            t.kind = TokKind::Name;
            const int close = int(s.indexOf(u']', i + 1));
            if (close < 0)
                filterError(s, t.pos, QStringLiteral("unterminated field name"));
            t.text = s.mid(i + 1, close - i - 1);
            // A sign is part of the number only when a digit or dot follows directly, as in
            // Qty>-5. There is no arithmetic in the language, so a lone sign ends up as an
            // unexpected character.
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
            // Stops a number from running into a word: 12abc fails at position 3 instead of
            // becoming the number 12 and the name abc.
            if (i < n && isNameChar(s[i]))
                filterError(s, i + 1, QStringLiteral("unexpected character '%1'").arg(s[i]));
        } else if (isNameStart(c)) {
            const int start = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            t.text = s.mid(start, i - start);
            // Keywords are compared with the complete word, so a field named Order is not read as
            // OR followed by der.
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
    // Turns the conversion's exception into an empty result, so that bind can report the failure
    // with the literal's position or try another reading.
    try {
        return Variant(text).toDateTime();
    } catch (const DataError &) {
        return std::nullopt;
    }
}

} // namespace

namespace {

// Recursive descent over the token list: parseOr, parseAnd and parsePrimary each handle one level
// of binding, and parseComparison makes the leaves. Field names and literals are resolved while
// parsing, so evaluation does no lookup or conversion of criteria text. An instance serves one
// parse.
class FilterParser {
public:
    FilterParser(const QString &criteria, const QList<FieldInfo> &fields, const std::vector<Column> &columns)
        : m_s(criteria), m_fields(fields), m_columns(columns), m_tokens(tokenize(criteria)) {}

    std::unique_ptr<FilterNode> parse()
    {
        auto n = parseOr();
        // parseOr stops at the first token it cannot use. Without this test, a=1 b=2 would quietly
        // become a=1.
        if (peek().kind != TokKind::End)
            filterError(m_s, peek().pos, QStringLiteral("unexpected '%1'").arg(tokenText(peek())));
        return n;
    }

private:
    const Token &peek() const { return m_tokens[m_at]; }
    // Moves past the token without a bounds check. This holds because taking End leads to
    // filterError in parseComparison or bind before anything peeks again. The returned reference
    // stays valid since the list is not changed after construction.
    const Token &take() { return m_tokens[m_at++]; }

    // Puts the delimiters back for error messages, so a text 'x' can be told from a name x.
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

    // AND binds tighter than OR, as ADO's groups of ANDed clauses joined by OR. A run of
    // clauses is one node with a list, so that long criteria cost no depth.
    std::unique_ptr<FilterNode> parseOr()
    {
        return parseList(TokKind::Or, FilterNode::Or, [this] { return parseAnd(); });
    }

    std::unique_ptr<FilterNode> parseAnd()
    {
        return parseList(TokKind::And, FilterNode::And, [this] { return parsePrimary(); });
    }

    template <typename Part>
    std::unique_ptr<FilterNode> parseList(TokKind joiner, FilterNode::Kind kind, Part part)
    {
        auto first = part();
        // A single clause is returned as it is, without a list node around it. For a=1 OR b=2 AND
        // c=3 the result is an Or of two parts: a=1 and an And holding the other two.
        if (peek().kind != joiner)
            return first;
        auto n = std::make_unique<FilterNode>();
        n->kind = kind;
        n->parts.push_back(std::move(first));
        while (peek().kind == joiner) {
            take();
            n->parts.push_back(part());
        }
        return n;
    }

    std::unique_ptr<FilterNode> parsePrimary()
    {
        if (peek().kind == TokKind::LParen) {
            // Parentheses nest by recursion: bounded, so that no text can exhaust the stack.
            if (++m_depth > MaxDepth)
                filterError(m_s, peek().pos, QStringLiteral("parentheses nested deeper than %1").arg(MaxDepth));
            take();
            auto n = parseOr();
            if (peek().kind != TokKind::RParen)
                filterError(m_s, peek().pos, QStringLiteral("')' expected"));
            take();
            --m_depth;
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
        // The first field of that name wins when names repeat or differ only in case. The index
        // found is used for both the field list and the columns, which must therefore be in the
        // same order.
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

    // Checks the literal against the field's column kind and stores it in the node member that
    // evaluate reads for that kind. The two switches over the kind must be kept in step.
    void bind(FilterNode &n, const Token &value)
    {
        const FieldInfo &f = m_fields[n.column];
        const Column &c = m_columns[std::size_t(n.column)];
        switch (value.kind) {
        // Handled before the kinds, so a Null test works on every field, binary ones included.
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
            // Strips one wildcard at each end and keeps the mode: 'ab*' is Prefix ab, '*ab' Suffix
            // ab, '*ab*' Contains ab. A lone '*' is used up as the leading one and leaves Suffix
            // with empty text, which every non-null value satisfies.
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
            // Quoted numbers are accepted too: Qty = '5' means the same as Qty = 5. The literal is
            // kept as a Decimal even for integer fields, so Qty > 2.5 does not lose its fraction.
            auto d = Decimal::fromString(t);
            if (!d)
                filterError(m_s, value.pos, notFor);
            n.dec = *d;
            break;
        }
        case Kind::Real: {
            const bool isDate = f.type == FieldType::Date || f.type == FieldType::Time || f.type == FieldType::DateTime;
            std::optional<double> v;
            // Quoted text is tried as a date only on date fields; a #date# is tried on any
            // real-valued field and compares as a day number.
            if (value.kind == TokKind::Date || (value.kind == TokKind::String && isDate))
                v = parseDateLiteral(t);
            // Plain numbers, and quoted text that is no date, are read as a number, so a date
            // field can be compared with a day number directly. A #date# that fails has no such
            // second chance.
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
        // Any literal is taken as text here, numbers included: Code < 10 compares characters, so
        // the value 9 is not below 10.
        case Kind::Text: n.text = t; break;
        case Kind::Bin: filterError(m_s, value.pos, QStringLiteral("field '%1' cannot be compared").arg(f.name));
        }
    }

    const QString &m_s;
    const QList<FieldInfo> &m_fields;
    const std::vector<Column> &m_columns;
    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
    static constexpr int MaxDepth = 100;
    int m_depth = 0;
};

} // namespace

// Tests one row; row is a storage index, not a view position. The columns must have the order and
// kinds the tree was parsed with, as a node holds only a column index and a literal for that kind.
// And and Or stop at the first part that decides the result.
bool evaluate(const FilterNode &n, const std::vector<Column> &columns, int row)
{
    switch (n.kind) {
    case FilterNode::And:
        return std::all_of(n.parts.begin(), n.parts.end(), [&](const auto &p) { return evaluate(*p, columns, row); });
    case FilterNode::Or:
        return std::any_of(n.parts.begin(), n.parts.end(), [&](const auto &p) { return evaluate(*p, columns, row); });
    case FilterNode::Compare: break;
    }
    const Column &c = columns[std::size_t(n.column)];
    const bool isNull = c.isNull(row);
    // Must precede the general Null rule below, which would make "= Null" false for exactly the
    // rows it looks for.
    if (n.nullTest)
        return n.op == CmpOp::Eq ? isNull : !isNull;
    if (isNull)
        return false;
    int r = 0;
    switch (c.kind) {
    // False orders before true: a true value against a false literal gives 1.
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
        // Each mode returns its answer directly, so r is left to the ordinary operators.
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

// Criteria must hold at least one comparison: blank text yields only the End token and throws, so
// clearing a filter is the caller's case. On any error no tree is returned.
std::unique_ptr<FilterNode> parseFilter(const QString &criteria, const QList<FieldInfo> &fields,
                                        const std::vector<Column> &columns)
{
    return FilterParser(criteria, fields, columns).parse();
}

} // namespace plat::detail
