// Reading rowset XML into a record set: one pass over the text, rows straight into the
// columns, no document tree for the rows (only for the small schema part).

#include "platform/data/RowsetFields_p.h"
#include "platform/data/RowsetXml.h"
#include "platform/data/RowsetXml_p.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#if defined(FUND_HAVE_MALLOC_TRIM)
#include <malloc.h>
#endif

namespace plat {

namespace {

using namespace detail;

// A column of unknown scale ends at the largest scale its values have, and every value is
// kept at that one scale; its precision then grows to the digits that this needs (1.5 and
// 123.25 in a column of precision 4 are 1.50 and 123.25, five digits), so that the column
// says what it holds and its written text reads back. Each value was checked against the
// declared precision as it stood.
void keepAtOneScale(FieldInfo &f, const Column &c)
{
    f.scale = c.scale;
    if (f.precision <= 0 || f.precision >= 38)
        return;
    for (int row = 0, rows = int(c.size()); row < rows; ++row) {
        if (c.isNull(row))
            continue;
        while (f.precision < 38 && !withinPrecision(c.decUnits(row), f.precision))
            ++f.precision;
    }
}

// ---- the reader ----

enum class RowKind { Current, Inserted, Original, Changes, Deleted };

// Reads one rowset document from text of either UTF-8 bytes or UTF-16 units, and is meant for a
// single call of read(). That walks the tags and builds nodes until rs:data comes. startData()
// then turns the schema nodes into columns and name lookups, and readData() follows the rows and
// their pending-change wrappers, handing each row tag to readRow(). The current tag sits in m_tag,
// which the next call of next() overwrites, so a method must take what it needs from the tag
// before moving on. The first failure lands in m_error and ends the load.
template <typename Ch>
class Reader {
public:
    using View = std::basic_string_view<Ch>;

    Reader(const Ch *begin, const Ch *end) : m_scan(begin, end), m_begin(begin), m_end(end) {}
    RecordsetPtr read(QString &error);

private:
    // Keeps the first message, since a later one would describe a consequence and not the cause.
    // Returns false so that callers can write `return fail(...)`.
    bool fail(const QString &e)
    {
        if (m_error.isEmpty())
            m_error = e;
        return false;
    }
    bool scanFailed()
    {
        return fail(QStringLiteral("Not an XML document: %1 at offset %2").arg(m_scan.error()).arg(m_scan.errorOffset()));
    }
    // False means either the end of the text or a scan error; m_error tells them apart, because it
    // is set here only when the scanner has failed.
    bool next()
    {
        if (m_scan.next(m_tag))
            return true;
        if (m_scan.failed())
            scanFailed();
        return false;
    }
    bool startData();
    bool readData(Node *data);
    bool readRow(const Node *scope, RowKind kind);
    bool skipElement();
    bool isRowTag(const Node *scope);
    // The decoded value as a string for error messages; it works from the attribute itself, so it
    // also shows characters that the narrowed copy in readRow() has replaced.
    QString valueText(const XmlAttribute<Ch> &a) const;
    void reserveRows();

    XmlScanner<Ch> m_scan;
    XmlTag<Ch> m_tag;
    const Ch *m_begin;
    const Ch *m_end;
    QString m_error;
    std::unique_ptr<Node> m_root;
    Schema m_schema;
    std::shared_ptr<Recordset::Storage> m_storage;
    // The keys are views into the strings of m_names, so that vector must not be resized or its
    // strings changed once startData() has filled this map.
    std::unordered_map<View, std::size_t> m_byName;
    std::vector<std::basic_string<Ch>> m_names; // xml names in Ch, by column
    // By column, the number of the last row that gave it a value. Comparing with m_row tells
    // whether the current row has set the column, with no clearing between rows.
    std::vector<int> m_setInRow;
    int m_row = 0;         // rows of the document read so far, for messages
    // Storage index of the rs:original row still waiting for its changed row, or -1 when none is
    // waiting.
    int m_lastOriginal = -1;
    qint64 m_dataStart = 0; // offset of the first row
    // Keyed by node address, so an entry has to go before its node does: a later node could get
    // the same address.
    std::unordered_map<const Node *, std::basic_string<Ch>> m_rowTags; // row tag resolved per scope
    std::basic_string<Ch> m_scratch;
    std::string m_narrow;
};

template <typename Ch>
QString Reader<Ch>::valueText(const XmlAttribute<Ch> &a) const
{
    std::basic_string<Ch> v;
    appendValue(a, v);
    if constexpr (sizeof(Ch) == 1)
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    else
        return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

template <typename Ch>
bool Reader<Ch>::isRowTag(const Node *scope)
{
    // Resolving prefixes for each row would be slow, so the first row tag resolved in a scope is
    // remembered as text and later tags there are compared with it. A tag with namespace
    // declarations of its own may bind the prefix differently and is resolved afresh. Needs
    // m_schema.rowName, so startData() must have run.
    const View tag = m_tag.qname();
    if (!m_tag.declaresNamespaces) {
        const auto known = m_rowTags.find(scope);
        if (known != m_rowTags.end())
            return sameName(tag, View(known->second));
    }
    // Resolve through a node of the tag's own, so that its declarations count.
    const std::unique_ptr<Node> n = makeNode(m_tag, const_cast<Node *>(scope));
    if (!isElement(n.get(), NsRow, m_schema.rowName))
        return false;
    if (!m_tag.declaresNamespaces)
        m_rowTags.emplace(scope, std::basic_string<Ch>(tag));
    return true;
}

// Once a few hundred rows show their size, room for the rows the rest of the text holds.
template <typename Ch>
void Reader<Ch>::reserveRows()
{
    // Text consumed since the rows began, in bytes or UTF-16 units according to Ch. Zero would
    // make the division below meaningless.
    const qint64 used = m_scan.offset() - m_dataStart;
    if (used <= 0)
        return;
    const double perRow = double(used) / m_row;
    // For example, 256 rows in 51,200 units give 200 per row; with 2,000,000 units left that is
    // 10,000 rows, 10,200 with the 2% margin, and 10,456 with the rows already counted.
    const std::size_t expected = std::size_t(double(m_end - m_begin - m_scan.offset()) / perRow * 1.02) + std::size_t(m_row);
    for (Column &c : m_storage->columns) {
        c.reserve(expected);
        // Text columns also keep their characters in one buffer, which is scaled up by the same
        // ratio plus a sixteenth: 5,120 characters so far and 10,456 expected rows reserve
        // 222,190.
        if (c.kind == Kind::Text)
            c.chars.reserve(c.chars.size() * expected / std::size_t(m_row) * 17 / 16);
    }
    m_storage->deleted.reserve(expected);
}

template <typename Ch>
bool Reader<Ch>::readRow(const Node *scope, RowKind kind)
{
    ++m_row;
    if (m_row == 256 && m_end - m_begin > (1 << 20))
        reserveRows();
    Recordset::Storage &storage = *m_storage;
    const std::size_t nf = m_schema.fields.size();
    std::size_t guess = 0;
    std::vector<std::size_t> forceNull;
    for (const XmlAttribute<Ch> &a : m_tag.attributes()) {
        const View an = a.qname();
        std::size_t col;
        if (guess < nf && sameName(View(m_names[guess]), an)) {
            col = guess;
        } else {
            const auto it = m_byName.find(an);
            if (it == m_byName.end()) {
                // rs:forcenull names the columns an update sets to Null.
                if (kind == RowKind::Changes && an.find(Ch(':')) != View::npos) {
                    const std::unique_ptr<Node> n = makeNode(m_tag, const_cast<Node *>(scope));
                    if (const std::string *names = attributeNs(n.get(), NsRowset, "forcenull")) {
                        std::string_view rest(*names);
                        while (!(rest = trimmed(rest)).empty()) {
                            const std::size_t stop = std::min(rest.find(' '), rest.size());
                            for (std::size_t i = 0; i < nf; ++i)
                                if (m_schema.fields[i].xmlName == rest.substr(0, stop))
                                    forceNull.push_back(i);
                            rest.remove_prefix(stop);
                        }
                    }
                }
                continue; // namespace declarations and markers of pending changes
            }
            col = it->second;
        }
        guess = col + 1;
        const SchemaField &sf = m_schema.fields[col];
        if (m_setInRow[col] == m_row)
            return fail(QStringLiteral("Field '%1', row %2: value given twice").arg(sf.info.name).arg(m_row));
        m_setInRow[col] = m_row;
        Column &c = storage.columns[col];
        // Texts, integers and decimals as writers put them go straight in; anything unusual
        // takes the general path, which also reports errors.
        if (sf.info.type == FieldType::Text) {
            if constexpr (sizeof(Ch) == 1) {
                if (a.plain) {
                    c.pushTextUtf8(a.value, std::size_t(a.valueEnd - a.value));
                } else {
                    m_scratch.clear();
                    appendValue(a, m_scratch);
                    c.pushTextUtf8(m_scratch.data(), m_scratch.size());
                }
            } else {
                if (a.plain) {
                    c.pushText(a.value, std::size_t(a.valueEnd - a.value));
                } else {
                    m_scratch.clear();
                    appendValue(a, m_scratch);
                    c.pushText(m_scratch.data(), m_scratch.size());
                }
            }
            continue;
        }
        std::string_view sv;
        if constexpr (sizeof(Ch) == 1) {
            if (a.plain) {
                sv = std::string_view(a.value, std::size_t(a.valueEnd - a.value));
            } else {
                m_scratch.clear();
                appendValue(a, m_scratch);
                sv = m_scratch;
            }
        } else {
            // Values of other types are ASCII; anything wider cannot parse and is refused.
            m_scratch.clear();
            appendValue(a, m_scratch);
            m_narrow.resize(m_scratch.size());
            for (std::size_t i = 0; i < m_scratch.size(); ++i)
                m_narrow[i] = m_scratch[i] < 0x80 ? char(m_scratch[i]) : '\x7F';
            sv = m_narrow;
        }
        if (c.kind == Kind::Int) {
            qint64 x = 0;
            if (fastInt(sv.data(), sv.data() + sv.size(), x) && integerInRange(sf.info.type, x)) {
                c.pushInt(x);
                continue;
            }
        } else if (c.kind == Kind::Dec && sf.info.type != FieldType::UInt64 && !sf.unknownScale) {
            Int128 u = 0;
            if (fastDecimal(sv.data(), sv.data() + sv.size(), c.scale, u) && (!sf.limit || (u < sf.limit && -u < sf.limit))
                && (sf.info.type != FieldType::Currency || currencyInRange(u))) {
                c.pushDec(u);
                continue;
            }
        }
        const QString why = pushValue(sf, c, sv);
        if (!why.isEmpty())
            return fail(QStringLiteral("Field '%1', row %2: '%3' %4").arg(sf.info.name).arg(m_row).arg(valueText(a), why));
    }
    if (kind == RowKind::Changes) {
        // The original overlaid with the changes: what the change row leaves out stays.
        for (const std::size_t i : forceNull) {
            if (m_setInRow[i] != m_row) {
                storage.columns[i].pushNull();
                m_setInRow[i] = m_row;
            }
        }
        for (std::size_t i = 0; i < nf; ++i) {
            if (m_setInRow[i] != m_row)
                storage.columns[i].pushCopy(m_lastOriginal);
        }
    } else {
        for (std::size_t i = 0; i < nf; ++i) {
            if (m_setInRow[i] != m_row)
                storage.columns[i].pushNull(); // an absent attribute is Null
        }
    }
    using State = Recordset::Storage::RowState;
    switch (kind) {
    case RowKind::Current: storage.commitRow(); break;
    case RowKind::Inserted:
        storage.commitRow();
        storage.setState(storage.rows - 1, State::Inserted);
        break;
    case RowKind::Original:
        storage.commitHiddenRow();
        m_lastOriginal = storage.rows - 1;
        break;
    case RowKind::Changes:
        storage.commitRow();
        storage.setState(storage.rows - 1, State::Updated);
        storage.originals.emplace(storage.rows - 1, m_lastOriginal);
        m_lastOriginal = -1;
        break;
    case RowKind::Deleted:
        storage.commitHiddenRow();
        storage.deletions.push_back(storage.rows - 1);
        break;
    }
    if (!m_tag.empty) {
        // A row holds no elements: nested rows belong to hierarchical record sets.
        const int depth = m_scan.depth();
        while (next()) {
            if (!m_tag.end)
                return fail(QStringLiteral("Row %1 holds nested elements (a hierarchical record set), which cannot be loaded").arg(m_row));
            if (m_scan.depth() < depth)
                return true;
        }
        return false;
    }
    return true;
}

// Skips the element whose start tag was read last, contents and all.
template <typename Ch>
bool Reader<Ch>::skipElement()
{
    if (m_tag.empty)
        return true;
    // This depth includes the element itself. If it is 3, a child's end tag returns to 3 and the
    // loop goes on, while the element's own end tag gives 2 and stops it.
    const int depth = m_scan.depth();
    while (next()) {
        if (m_tag.end && m_scan.depth() < depth)
            return true;
    }
    return false;
}

// The rows inside rs:data (its start tag read), up to and with its end tag.
template <typename Ch>
bool Reader<Ch>::readData(Node *data)
{
    // Called with the start tag of a non-empty rs:data just read, since an empty one has no end
    // tag to wait for.
    m_dataStart = m_scan.offset();
    const int dataDepth = m_scan.depth();
    // Elements between rs:data and a row (rs:insert, rs:update, rs:original, rs:delete).
    std::vector<std::unique_ptr<Node>> open;
    // Runs parallel to open: both are pushed and popped together, and kinds.back() decides how a
    // row found now is stored.
    std::vector<RowKind> kinds;
    auto scope = [&]() -> const Node * { return open.empty() ? data : open.back().get(); };
    auto kind = [&]() { return kinds.empty() ? RowKind::Current : kinds.back(); };
    auto inUpdate = [&]() { return !kinds.empty() && kinds.back() == RowKind::Changes; };
    while (next()) {
        // Rows and skipped elements consume their own end tags, so an end tag seen here closes
        // either rs:data or the innermost wrapper, and open is not empty below.
        if (m_tag.end) {
            if (m_scan.depth() < dataDepth)
                return true;
            // True only when rs:update itself closes: at the end of rs:original the innermost kind
            // is still Original, and waiting for the changed row is normal there.
            if (inUpdate() && m_lastOriginal >= 0)
                return fail(QStringLiteral("Row %1: an rs:original without the changed row after it").arg(m_row));
            m_rowTags.erase(open.back().get());
            open.pop_back();
            kinds.pop_back();
            continue;
        }
        if (isRowTag(scope())) {
            RowKind k = kind();
            // The row is not counted until readRow(), hence m_row + 1 in these messages.
            if (k == RowKind::Changes && m_lastOriginal < 0)
                return fail(QStringLiteral("Row %1: a changed row without its rs:original").arg(m_row + 1));
            if (k == RowKind::Original && m_lastOriginal >= 0)
                return fail(QStringLiteral("Row %1: an rs:original with more than one row").arg(m_row + 1));
            if (!readRow(scope(), k))
                return false;
            continue;
        }
        std::unique_ptr<Node> n = makeNode(m_tag, const_cast<Node *>(scope()));
        std::optional<RowKind> wrapper;
        // Insert, update and delete count only directly under rs:data, and original only directly
        // inside an update. Elsewhere they are skipped with their contents, like unknown elements.
        if (isElement(n.get(), NsRowset, "insert") && open.empty())
            wrapper = RowKind::Inserted;
        else if (isElement(n.get(), NsRowset, "update") && open.empty())
            wrapper = RowKind::Changes;
        else if (isElement(n.get(), NsRowset, "delete") && open.empty())
            wrapper = RowKind::Deleted;
        else if (isElement(n.get(), NsRowset, "original") && inUpdate())
            wrapper = RowKind::Original;
        if (!wrapper) {
            // Anything else the format does not define is ignored, as ADO does.
            if (!skipElement())
                return false;
            continue;
        }
        if (*wrapper == RowKind::Original && m_lastOriginal >= 0)
            return fail(QStringLiteral("Row %1: two rs:original without the changed row between them").arg(m_row));
        // An empty wrapper brings no end tag, so pushing it would leave it open for the rows that
        // follow.
        if (m_tag.empty)
            continue;
        open.push_back(std::move(n));
        kinds.push_back(*wrapper);
    }
    return false;
}

template <typename Ch>
bool Reader<Ch>::startData()
{
    // Runs once, at rs:data or at the end of a document without it. It sees what the root holds by
    // then, so the schema has to stand before the rows.
    QString error;
    if (!readSchema(m_root.get(), m_schema, error))
        return fail(error);
    QList<FieldInfo> infos;
    infos.reserve(qsizetype(m_schema.fields.size()));
    for (const SchemaField &f : m_schema.fields)
        infos.append(f.info);
    m_storage = std::make_shared<Recordset::Storage>(infos);
    const std::size_t nf = m_schema.fields.size();
    m_names.resize(nf);
    for (std::size_t i = 0; i < nf; ++i) {
        if constexpr (sizeof(Ch) == 1) {
            m_names[i] = m_schema.fields[i].xmlName;
        } else {
            // Field names are kept in UTF-8; converting them once here lets row attributes be
            // compared in the units of the text.
            const QString n = fromUtf8(m_schema.fields[i].xmlName);
            m_names[i].assign(reinterpret_cast<const char16_t *>(n.utf16()), std::size_t(n.size()));
        }
    }
    for (std::size_t i = 0; i < nf; ++i)
        m_byName.emplace(View(m_names[i]), i);
    // Rows count from 1, so -1 matches none.
    m_setInRow.assign(nf, -1);
    return true;
}

template <typename Ch>
RecordsetPtr Reader<Ch>::read(QString &error)
{
    std::vector<Node *> open; // the elements around the current tag
    bool sawData = false;
    while (next()) {
        if (m_tag.end) {
            open.pop_back();
            continue;
        }
        Node *parent = open.empty() ? nullptr : open.back();
        std::unique_ptr<Node> node = makeNode(m_tag, parent);
        Node *n = node.get();
        if (!parent)
            m_root = std::move(node);
        else
            parent->children.push_back(std::move(node));
        if (open.size() == 1 && isElement(n, NsRowset, "data")) {
            if (sawData) {
                fail(QStringLiteral("Not a rowset document: a second rs:data"));
                break;
            }
            sawData = true;
            if (!startData() || (!m_tag.empty && !readData(n)))
                break;
            continue;
        }
        if (!m_tag.empty)
            open.push_back(n);
    }
    if (m_error.isEmpty() && !m_storage)
        startData(); // a schema without rows
    if (!m_error.isEmpty()) {
        error = m_error;
        return nullptr;
    }
    for (std::size_t i = 0; i < m_schema.fields.size(); ++i) {
        Column &c = m_storage->columns[i];
        if (m_schema.fields[i].unknownScale)
            keepAtOneScale(m_storage->fields[qsizetype(i)], c);
    }
    return RowsetXmlAccess::adopt(std::move(m_storage));
}

template <typename Ch>
RecordsetPtr readText(const Ch *begin, const Ch *end, QString *errorOut)
{
    QString error;
    RecordsetPtr rs;
    // Exceptions from parsing or from running out of memory become an ordinary refusal with a
    // message. *errorOut is written only when there is no record set.
    try {
        rs = Reader<Ch>(begin, end).read(error);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!rs && errorOut)
        *errorOut = error;
    return rs;
}

// The encoding an XML declaration names; empty when there is none.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Works on raw bytes, before any decoding, so it finds a declaration only in encodings that
    // write these characters as ASCII does. For encoding="windows-1251" it gives windows-1251; an
    // unclosed quote or a misplaced character gives an empty result.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype close = bytes.indexOf("?>");
    if (close < 0)
        return {};
    const QByteArray decl = bytes.left(close);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype p = at + 8;
    while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\r' || decl[p] == '\n'))
        ++p;
    if (p >= decl.size() || decl[p] != '=')
        return {};
    ++p;
    while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\r' || decl[p] == '\n'))
        ++p;
    if (p >= decl.size() || (decl[p] != '\'' && decl[p] != '"'))
        return {};
    const qsizetype end = decl.indexOf(decl[p], p + 1);
    return end < 0 ? QByteArray() : decl.mid(p + 1, end - p - 1);
}

// What a large load no longer needs goes back to the system, where the C library can.
void giveBackFreeMemory()
{
#if defined(FUND_HAVE_MALLOC_TRIM)
    malloc_trim(0);
#endif
}

// Offset of the first byte that is not valid UTF-8 (asked only once the text is known bad).
qsizetype invalidUtf8At(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        // The lead byte fixes the sequence length, and 0 marks a byte that cannot lead. In the
        // bytes 61 62 C3 the last one asks for two bytes with one left, so the result is 2.
        const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > n || !QByteArrayView(bytes.constData() + i, len).isValidUtf8())
            return i;
        i += len;
    }
    return n;
}

} // namespace

RecordsetPtr readRowsetXml(const QByteArray &bytes, QString *error)
{
    // The scanner stops at the 0 that follows every text Qt allocates. A text Qt does not
    // own (fromRawData, whose capacity reads 0) may end where readable memory ends: it is
    // read from a copy.
    if (bytes.capacity() < bytes.size())
        return readRowsetXml(QByteArray(bytes.constData(), bytes.size()), error);
    auto fail = [error](const QString &e) -> RecordsetPtr {
        if (error)
            *error = e;
        return nullptr;
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16);
        const QString text = utf16.decode(bytes);
        if (utf16.hasError())
            return fail(QStringLiteral("Not an XML document: the text is not valid UTF-16"));
        return readRowsetXml(text, error);
    }
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray encoding = bom ? QByteArray() : declaredEncoding(bytes);
    const QByteArray lower = encoding.toLower();
    if (!encoding.isEmpty() && lower != "utf-8" && lower != "utf8") {
        QStringDecoder decoder(encoding.constData());
        if (!decoder.isValid())
            return fail(QStringLiteral("Not an XML document: encoding '%1' is not supported").arg(QString::fromLatin1(encoding)));
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return fail(QStringLiteral("Not an XML document: the text is not valid %1").arg(QString::fromLatin1(encoding)));
        return readRowsetXml(text, error);
    }
    if (!QByteArrayView(bytes).isValidUtf8())
        return fail(QStringLiteral("Not an XML document: invalid UTF-8 at offset %1").arg(invalidUtf8At(bytes)));
    RecordsetPtr rs = readText(bytes.constData() + bom, bytes.constData() + bytes.size(), error);
    if (bytes.size() > (64 << 20))
        giveBackFreeMemory();
    return rs;
}

RecordsetPtr readRowsetXml(const QString &text, QString *error)
{
    // As for bytes (utf16() would copy such a text too, but on its own terms).
    if (text.capacity() < text.size())
        return readRowsetXml(QString(text.constData(), text.size()), error);
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    if (!text.isEmpty() && *begin == 0xFEFF)
        ++begin;
    RecordsetPtr rs = readText(begin, reinterpret_cast<const char16_t *>(text.utf16()) + text.size(), error);
    if (text.size() > (32 << 20))
        giveBackFreeMemory();
    return rs;
}

} // namespace plat
