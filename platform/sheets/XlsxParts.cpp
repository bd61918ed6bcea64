/*
 * Streams the XML parts of an xlsx workbook through expat and turns them into relationships, a
 * sheet list, shared strings and rows of cells. The caller pushes bytes into XmlPart::feed; expat
 * calls back through Callbacks, which hands elements and text to the overrides of the part being
 * read. An error or an early stop is recorded in the part during a callback and acted on once
 * XML_Parse returns. Shared strings have to be read before a worksheet, whose cells refer to them
 * by index. A worksheet gathers its cells until the row closes, then passes the row to the sink,
 * so it holds one row at a time.
 */
#include "platform/sheets/XlsxParts_p.h"

#include <expat.h>

#include <charconv>
#include <cstring>

namespace plat::sheets {

namespace {

// Excel's rows per sheet.
constexpr qint64 kExcelRows = 1048576;

// A name without its prefix ("x:row" is "row"): workbooks are written with and without
// prefixes for the same namespaces, and their local names alone tell the parts' elements.
std::string_view localName(const char *name)
{
    const char *local = name;
    for (const char *p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

// UTF-8 onto the end of a QString; ASCII (numbers, most codes) without a decoder.
void appendUtf8(QString &out, std::string_view s)
{
    bool ascii = true;
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        out.append(QString::fromUtf8(s.data(), qsizetype(s.size())));
        return;
    }
    // The old length is taken before the resize, as it is where the new characters start: "42"
    // onto "ab" writes at 2 and 3.
    const qsizetype at = out.size();
    out.resize(at + qsizetype(s.size()));
    QChar *p = out.data() + at;
    for (const char c : s)
        *p++ = QLatin1Char(c);
}

bool isTrue(const char *v)
{
    // An absent attribute arrives as null and counts as false, like any spelling other than these
    // two.
    return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

// "C12": column 2 (0-based) and row 12; false for anything else.
bool parseReference(std::string_view ref, int &column, qint64 &row)
{
    std::size_t i = 0;
    qint64 c = 0;
    // Letters are digits of base 26 without a zero: "AB" is 1 * 26 + 2 = 28, so column 27. Up to
    // four are read so that a too long name such as "AAAA" (18279) goes over the 16384 limit and
    // is refused.
    while (i < ref.size() && i < 4 && ref[i] >= 'A' && ref[i] <= 'Z')
        c = c * 26 + (ref[i++] - 'A' + 1);
    if (i == 0 || c > 16384)
        return false;
    column = int(c - 1);
    if (i == ref.size()) {
        // A reference of letters alone is accepted; row 0 tells the caller that no row was given.
        row = 0;
        return true;
    }
    const auto r = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    return r.ec == std::errc() && r.ptr == ref.data() + ref.size() && row > 0;
}

} // namespace

// --- the expat parser ------------------------------------------------------------------

struct XmlPart::Callbacks {
    static XmlPart *part(void *data) { return static_cast<XmlPart *>(data); }

    // Every handler but doctype runs through here, because a C++ exception must not unwind through
    // expat's C frames. It is kept in m_error, and feed rethrows it. Expat may still deliver some
    // callbacks after XML_StopParser, such as the end of an empty element, so the first check
    // drops them before they reach a part in a half-finished state.
    template <typename F>
    static void guarded(void *data, F &&f)
    {
        XmlPart *p = part(data);
        if (p->m_error || p->m_stopped)
            return;
        try {
            f(p);
        } catch (...) {
            p->m_error = std::current_exception();
            XML_StopParser(static_cast<XML_Parser>(p->m_parser), XML_FALSE);
        }
    }
    static void start(void *data, const XML_Char *name, const XML_Char **atts)
    {
        guarded(data, [&](XmlPart *p) { p->startElement(localName(name), atts); });
    }
    static void end(void *data, const XML_Char *name)
    {
        guarded(data, [&](XmlPart *p) { p->endElement(localName(name)); });
    }
    static void text(void *data, const XML_Char *s, int len)
    {
        guarded(data, [&](XmlPart *p) { p->characters(std::string_view(s, std::size_t(len))); });
    }
    static void doctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        part(data)->fail(QStringLiteral("工作簿的部件 %1 含有文档类型声明（DTD），拒绝读取").arg(part(data)->m_part));
    }
};

XmlPart::XmlPart(const QString &partName) : m_parser(XML_ParserCreate(nullptr)), m_part(partName)
{
    // Throwing here skips the destructor, which is fine as there is no parser to free yet.
    if (!m_parser)
        throw std::bad_alloc();
    auto *p = static_cast<XML_Parser>(m_parser);
    // Expat keeps this address for its callbacks, so the object must stay where it was built.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(p, &Callbacks::text);
    // Entities are declared in a document type, so refusing it at its start keeps a part from
    // defining its own.
    XML_SetStartDoctypeDeclHandler(p, &Callbacks::doctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlPart::~XmlPart()
{
    XML_ParserFree(static_cast<XML_Parser>(m_parser));
}

// Records the error and returns; nothing is thrown until feed regains control, so a handler has to
// return right after calling it. The first error wins, as later ones may only follow from it.
void XmlPart::fail(const QString &message, qint64 row, int column)
{
    if (!m_error)
        m_error = std::make_exception_ptr(SheetError(message, row, column));
    XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
}

// Ends the parse early without an error: feed then returns false, on this call and on later ones.
void XmlPart::stop()
{
    m_stopped = true;
    XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
}

bool XmlPart::feed(const char *data, qsizetype size, bool last)
{
    auto *p = static_cast<XML_Parser>(m_parser);
    if (m_stopped)
        return false;
    // An empty last chunk still has to reach expat, which only then reports a document that was
    // cut short. Hence the loop runs on size 0 when last is set, and the break after the final
    // call ends it.
    while (size > 0 || last) {
        // expat takes an int's worth at a time.
        const int n = int(qMin<qsizetype>(size, 1 << 30));
        const bool final = last && n == size;
        const XML_Status s = XML_Parse(p, data, n, final ? XML_TRUE : XML_FALSE);
        // The recorded error goes before the status: stopping the parser also makes XML_Parse
        // report a failure, and that would hide the real cause behind a message about invalid XML.
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_stopped)
            return false;
        if (s != XML_STATUS_OK)
            throw SheetError(QStringLiteral("工作簿的部件 %1 不是有效的 XML（第 %2 行：%3）")
                                 .arg(m_part)
                                 .arg(qint64(XML_GetCurrentLineNumber(p)))
                                 .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p)))));
        data += n;
        size -= n;
        if (final)
            break;
    }
    return true;
}

// Expat passes names and values in turn, ended by a null. Prefixes are ignored, so "id" finds
// "r:id" but not "sheetId". The result is null when the attribute is absent.
const char *XmlPart::attribute(const char **attributes, std::string_view name)
{
    for (const char **a = attributes; *a; a += 2)
        if (localName(a[0]) == name)
            return a[1];
    return nullptr;
}

// Replaces each _xHHHH_ at or after from with the UTF-16 unit it names, so "_x000D_" becomes a
// carriage return. Text before from is kept as it is, so offsets into it stay valid.
void unescapeOoxml(QString &text, qsizetype from)
{
    qsizetype at = text.indexOf(u"_x", from);
    if (at < 0)
        return;
    QString out = text.left(at);
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    for (qsizetype i = at; i < text.size();) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && hex(text[i + 2]) && hex(text[i + 3])
            && hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == u'_') {
            // The result is not scanned again, which is how a literal escape survives:
            // "_x005F_x000D_" gives "_" for the first seven characters, and the rest, "x000D_", is
            // copied as it stands.
            out += QChar(char16_t(QStringView(text).mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
        } else {
            out += text[i++];
        }
    }
    text = out;
}

// --- relationships and the workbook ----------------------------------------------------

void RelationshipsPart::startElement(std::string_view name, const char **attributes)
{
    if (name != "Relationship")
        return;
    const char *id = attribute(attributes, "Id");
    const char *target = attribute(attributes, "Target");
    // An entry without an id or a target is passed over; a missing Type only leaves that string
    // null.
    if (id && target)
        byId.insert(QString::fromUtf8(id), {QString::fromUtf8(attribute(attributes, "Type")), QString::fromUtf8(target)});
}

void WorkbookPart::startElement(std::string_view name, const char **attributes)
{
    if (name == "workbookPr") {
        date1904 = isTrue(attribute(attributes, "date1904"));
    } else if (name == "sheet") {
        const char *state = attribute(attributes, "state");
        // The last field is true for any state but "visible", so "hidden" and "veryHidden" are
        // alike; a sheet without the attribute counts as visible.
        sheets.push_back({QString::fromUtf8(attribute(attributes, "name")), QString::fromUtf8(attribute(attributes, "id")),
                          state && std::string_view(state) != "visible"});
    }
}

// --- shared strings --------------------------------------------------------------------

SharedStringsPart::SharedStringsPart(const QString &partName, SharedStrings &into, const SheetLimits &limits)
    : XmlPart(partName), m_into(into), m_limits(limits)
{
}

void SharedStringsPart::startElement(std::string_view name, const char **)
{
    if (name == "si") {
        m_inItem = true;
        m_utf8.clear();
    } else if (name == "rPh") {
        // Phonetic runs hold reading aids in t elements of their own; while the depth is above
        // zero, characters leaves their text out.
        ++m_phonetic;
    } else if (name == "t" && m_inItem) {
        m_inText = true;
    }
}

void SharedStringsPart::endElement(std::string_view name)
{
    if (name == "t") {
        m_inText = false;
    } else if (name == "rPh") {
        --m_phonetic;
    } else if (name == "si" && m_inItem) {
        m_inItem = false;
        const qsizetype from = m_into.text.size();
        // The item is decoded only now, since its text may come in several calls and from several
        // formatted runs, which are joined into one string.
        appendUtf8(m_into.text, m_utf8);
        unescapeOoxml(m_into.text, from);
        if (m_into.text.size() - from > m_limits.maxCellChars)
            return fail(QStringLiteral("共享字符串第 %1 项超过 %2 个字符").arg(m_into.ends.size() + 1).arg(m_limits.maxCellChars));
        // Every si adds one end, even an empty one, because cells count items by position. An item
        // runs from the previous end to its own: ends 3, 3, 8 mean lengths 3, 0 and 5.
        m_into.ends.push_back(m_into.text.size());
    }
}

void SharedStringsPart::characters(std::string_view s)
{
    if (m_inText && m_phonetic == 0)
        m_utf8.append(s);
}

// --- a worksheet -----------------------------------------------------------------------

WorksheetPart::WorksheetPart(const QString &partName, const SharedStrings &strings, const SheetLimits &limits,
                             const SheetRowSink &sink)
    : XmlPart(partName), m_strings(strings), m_limits(limits), m_sink(sink), m_maxRows(qMin(kExcelRows, limits.maxRows))
{
}

void WorksheetPart::startElement(std::string_view name, const char **attributes)
{
    if (name == "sheetData") {
        m_inData = true;
    } else if (!m_inData) {
        return;
    } else if (name == "row") {
        // A row without a number follows the one before it. Numbers may skip ahead but must rise:
        // after row 3, a bare row is 4, "7" leaves a gap and another "3" is refused.
        qint64 r = m_row + 1;
        if (const char *ref = attribute(attributes, "r")) {
            const auto res = std::from_chars(ref, ref + std::strlen(ref), r);
            if (res.ec != std::errc() || *res.ptr != '\0' || r <= 0)
                return fail(QStringLiteral("工作表的行号“%1”无效").arg(QString::fromUtf8(ref)));
        }
        if (r <= m_row)
            return fail(QStringLiteral("工作表的第 %1 行出现在第 %2 行之后，工作簿可能已损坏").arg(r).arg(m_row), r);
        if (r > m_maxRows)
            return fail(QStringLiteral("工作表超过 %1 行").arg(m_maxRows), r);
        m_row = r;
        // One before the first column, so that a first cell without a reference lands in column 0.
        m_column = -1;
        m_inRow = true;
        m_rowText.resize(0);
        m_pending.clear();
    } else if (name == "c" && m_inRow) {
        int column = m_column + 1;
        if (const char *ref = attribute(attributes, "r")) {
            qint64 row = 0;
            if (!parseReference(ref, column, row) || (row != 0 && row != m_row))
                return fail(QStringLiteral("第 %1 行的单元格引用“%2”无效").arg(m_row).arg(QString::fromUtf8(ref)), m_row);
        }
        // Strictly rising columns are what lets endRow take the last filled cell as the widest and
        // stop at the first one beyond it.
        if (column <= m_column)
            return fail(QStringLiteral("第 %1 行的 %2 列出现了两次，工作簿可能已损坏").arg(m_row).arg(columnName(column)), m_row,
                        column);
        if (column >= m_limits.maxColumns)
            return fail(QStringLiteral("第 %1 行超过 %2 列").arg(m_row).arg(m_limits.maxColumns), m_row, column);
        m_column = column;
        const char *t = attribute(attributes, "t");
        m_cellType = t ? t : "";
        m_value.clear();
        m_formula.clear();
        m_inline.clear();
        // These flags record that the element was there, which an empty buffer alone could not
        // tell.
        m_hasValue = m_hasFormula = false;
        m_inCell = true;
    } else if (!m_inCell) {
        return;
    } else if (name == "v") {
        m_into = Into::Value;
        m_hasValue = true;
    } else if (name == "f") {
        m_into = Into::Formula;
        m_hasFormula = true;
    } else if (name == "is") {
        m_inInline = true;
    } else if (name == "rPh") {
        ++m_phonetic;
    } else if (name == "t" && m_inInline) {
        m_into = Into::Inline;
    }
}

void WorksheetPart::characters(std::string_view s)
{
    switch (m_into) {
    case Into::None: return;
    case Into::Value: m_value.append(s); break;
    case Into::Formula: m_formula.append(s); break;
    case Into::Inline:
        if (m_phonetic == 0)
            m_inline.append(s);
        break;
    }
    // Bytes bound the characters they make.
    if (qsizetype(m_value.size() + m_formula.size() + m_inline.size()) > 4 * m_limits.maxCellChars)
        fail(QStringLiteral("第 %1 行 %2 列的内容超过 %3 个字符").arg(m_row).arg(columnName(m_column)).arg(m_limits.maxCellChars),
             m_row, m_column);
}

void WorksheetPart::endElement(std::string_view name)
{
    if (name == "sheetData") {
        m_inData = false;
    } else if (!m_inData) {
        return;
    } else if (name == "row" && m_inRow) {
        m_inRow = false;
        endRow();
    } else if (name == "c" && m_inCell) {
        m_inCell = false;
        endCell();
    } else if (name == "v" || name == "f" || name == "t") {
        // Whitespace between elements is dropped from here on, until the next v, f or inline t.
        m_into = Into::None;
    } else if (name == "is") {
        m_inInline = false;
    } else if (name == "rPh") {
        --m_phonetic;
    }
}

// Turns the buffers of the closed cell into a Pending. The order of the cases matters: a formula
// without a value is caught before the cell type is looked at, so a "str" formula is not taken for
// empty text. When a value is present, it is used and the formula is dropped. Numbers and booleans
// keep their written text; nothing is converted here.
void WorksheetPart::endCell()
{
    using Type = SheetCell::Type;
    Pending p{m_column, Type::Empty, m_rowText.size(), 0, {}};
    const std::string_view t = m_cellType;
    const std::string *text = &m_value;
    bool escaped = false;
    if (t == "inlineStr") {
        p.type = Type::Text;
        text = &m_inline;
        escaped = true;
    } else if (m_hasFormula && !m_hasValue) {
        p.type = Type::Formula; // Excel keeps no value of a formula saved without calculating
        text = &m_formula;
    } else if (t == "s") {
        std::size_t index = 0;
        const auto r = std::from_chars(m_value.data(), m_value.data() + m_value.size(), index);
        // The whole value must be a valid index, so an absent or empty v is refused too.
        if (r.ec != std::errc() || r.ptr != m_value.data() + m_value.size() || index >= m_strings.ends.size())
            return fail(QStringLiteral("%1%2 单元格引用了不存在的共享字符串").arg(columnName(m_column)).arg(m_row), m_row, m_column);
        p.shared = m_strings.at(index);
        p.type = p.shared.isEmpty() ? Type::Empty : Type::Text;
        // Shared text was unescaped and measured when it was read, so it skips the steps below and
        // is not added to m_rowText.
        m_pending.push_back(p);
        return;
    } else if (t == "str" || t == "d") {
        p.type = Type::Text;
        escaped = t == "str";
    } else if (t == "b") {
        p.type = Type::Boolean;
    } else if (t == "e") {
        p.type = Type::Error;
    } else if (t.empty() || t == "n") {
        p.type = m_value.empty() ? Type::Empty : Type::Number;
    } else {
        return fail(QStringLiteral("%1%2 单元格的类型“%3”无法识别").arg(columnName(m_column)).arg(m_row).arg(QString::fromUtf8(m_cellType)),
                    m_row, m_column);
    }
    appendUtf8(m_rowText, *text);
    if (escaped)
        unescapeOoxml(m_rowText, p.from);
    // Start and length are stored rather than a view, because m_rowText may move in memory as
    // later cells are added.
    p.size = m_rowText.size() - p.from;
    if (p.size > m_limits.maxCellChars)
        return fail(QStringLiteral("%1%2 单元格的内容超过 %3 个字符").arg(columnName(m_column)).arg(m_row).arg(m_limits.maxCellChars),
                    m_row, m_column);
    // Empty text counts as no cell, so it cannot widen the row.
    if (p.size == 0 && p.type == Type::Text)
        p.type = Type::Empty;
    m_pending.push_back(p);
}

void WorksheetPart::endRow()
{
    // Trailing empty cells are cut and a row with none filled never reaches the sink, which has to
    // go by the row number. With A and C filled and F empty, last is 2: three cells are passed, B
    // stays at its default and F ends the loop below.
    int last = -1;
    for (const Pending &p : m_pending)
        if (p.type != SheetCell::Type::Empty)
            last = p.column;
    if (last < 0)
        return;
    m_cells.assign(std::size_t(last + 1), SheetCell{});
    for (const Pending &p : m_pending) {
        if (p.column > last)
            break;
        SheetCell &c = m_cells[std::size_t(p.column)];
        c.type = p.type;
        // Views into m_rowText are taken only now that it has stopped growing. The next row reuses
        // both it and m_cells.
        c.text = p.shared.data() ? p.shared : QStringView(m_rowText).mid(p.from, p.size);
    }
    // A sink that returns false wants no more rows.
    if (!m_sink(SheetRow{m_row, m_cells}))
        stop();
}

} // namespace plat::sheets
