// Reading rowset XML into a record set.

#include "platform/data/PugiAttributeCursor_p.h"
#include "platform/data/RowsetValueText_p.h"
#include "platform/data/RowsetXml.h"
#include "platform/data/RowsetXml_p.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace plat {

namespace {

constexpr std::string_view NsSchema = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
constexpr std::string_view NsDataType = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr std::string_view NsRowset = "urn:schemas-microsoft-com:rowset";
constexpr std::string_view NsRow = "#RowsetSchema";

using namespace detail;

// Namespace names compare without regard to case.
bool sameUri(std::string_view a, std::string_view b) { return equalsNoCase(a, b); }

struct QName {
    std::string_view prefix; // empty when unprefixed
    std::string_view local;
};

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
    for (; node; node = node.parent()) {
        if (node.type() != pugi::node_element)
            continue;
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view n(a.name());
            if (prefix.empty() ? n == "xmlns" : (n.size() == prefix.size() + 6 && n.substr(0, 6) == "xmlns:" && n.substr(6) == prefix))
                return std::string_view(a.value());
        }
    }
    if (prefix == "xml")
        return std::string_view("http://www.w3.org/XML/1998/namespace");
    return std::nullopt;
}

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

pugi::xml_node childNs(pugi::xml_node parent, std::string_view ns, std::string_view local)
{
    for (pugi::xml_node c : parent.children()) {
        if (isElement(c, ns, local))
            return c;
    }
    return {};
}

// ---- schema ----

struct SchemaField {
    FieldInfo info;
    QByteArray xmlName; // attribute name in z:row
    bool base64 = false;
    int number = -1;
};

struct TypeAttrs {
    std::string_view type, dbtype;
    pugi::xml_attribute maxLength, precision, scale, maybeNull, hidden, fixedLength;
};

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
    if (auto a = attributeNs(n, NsRowset, "nullable"); a && !t.maybeNull)
        t.maybeNull = a;
    if (auto a = attributeNs(n, NsRowset, "hidden"))
        t.hidden = a;
    if (auto a = attributeNs(n, NsRowset, "fixedlength"))
        t.fixedLength = a;
}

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

// One pass for ASCII texts: widen while looking for the end.
void pushTextZ(Column &c, const char *s)
{
    const std::size_t start = c.chars.size();
    std::size_t n = 0;
    while (static_cast<unsigned char>(s[n]) - 1u < 0x7Fu) { // 1..0x7F
        c.chars.push_back(char16_t(s[n]));
        ++n;
    }
    if (s[n]) { // not ASCII after all: decode the whole value
        c.chars.resize(start);
        c.pushTextUtf8(s, n + std::strlen(s + n));
        return;
    }
    if (c.chars.size() >= 0xFFFFFFFFu)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    c.spans.push_back({std::uint32_t(start), std::uint32_t(n)});
    c.growBitmap(c.spans.size());
}

// Attribute names are short; an inline loop beats a call to strcmp.
inline bool sameName(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Text pools grow by doubling; once a few rows show their size, reserve for all of them.
void reserveText(Recordset::Storage &storage, std::size_t expectedRows, int rowsSeen)
{
    for (Column &c : storage.columns) {
        if (c.kind == Kind::Text)
            c.chars.reserve(c.chars.size() * expectedRows / std::size_t(rowsSeen) * 9 / 8);
    }
}

bool readField(pugi::xml_node at, SchemaField &out, QString &error)
{
    const pugi::xml_attribute name = attributeNs(at, {}, "name");
    if (!name || !*name.value()) {
        error = QStringLiteral("An s:AttributeType has no name");
        return false;
    }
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
    f.scale = f.type == FieldType::Currency ? 4 : (t.scale ? t.scale.as_int(0) : 0);
    if (f.scale < 0 || f.scale > Decimal::MaxScale || f.precision < 0 || f.precision > 38) {
        error = QStringLiteral("Field '%1': precision %2, scale %3 out of range").arg(f.name).arg(f.precision).arg(f.scale);
        return false;
    }
    f.maxLength = t.maxLength ? t.maxLength.as_int(-1) : -1;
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

bool readRows(pugi::xml_node data, const std::vector<SchemaField> &schema, std::string_view rowName,
              std::size_t expectedRows, Recordset::Storage &storage, QString &error)
{
    const std::size_t nf = schema.size();
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t i = 0; i < nf; ++i)
        byName.emplace(std::string_view(schema[i].xmlName.constData(), std::size_t(schema[i].xmlName.size())), i);
    std::vector<int> setInRow(nf, -1);
    bool rawAttributes = false;
    for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            rawAttributes = rawLayoutMatches(n);
            break;
        }
    }
    std::string_view knownRowTag; // a z:row tag already resolved to the row namespace
    int row = 0;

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

    auto readRow = [&](pugi::xml_node n) -> bool {
        ++row;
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
                Int128 x = 0;
                if (fastDecimal(v, 0, x) && integerInRange(sf.info.type, qint64(x))) {
                    c.pushInt(qint64(x));
                    continue;
                }
            } else if (c.kind == Kind::Dec && sf.info.type != FieldType::UInt64) {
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
                ok = parseInt(sv, x) && integerInRange(sf.info.type, x);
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
                ok = t.size() >= 10 && parseDatePart(t, x) && (t.size() == 10 || parseDateTime(t, x));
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
            if (row == 256 && expectedRows > 512)
                reserveText(storage, expectedRows, row);
            continue;
        }
        // Pending changes: inserted rows count, updated rows count as they are now,
        // deleted rows and the originals of updates do not.
        if (isElement(n, NsRowset, "insert") || isElement(n, NsRowset, "update")) {
            for (pugi::xml_node r : n.children()) {
                if (r.type() == pugi::node_element && isRow(r) && !readRow(r))
                    return false;
            }
        }
    }
    return true;
}

RecordsetPtr read(QByteArray bytes, QString *errorOut)
{
    QString error;
    auto fail = [&](const QString &e) -> RecordsetPtr {
        if (errorOut)
            *errorOut = e;
        return nullptr;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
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
    if (!schema && isElement(root, NsSchema, "Schema"))
        schema = root;
    if (!schema)
        return fail(QStringLiteral("Not a rowset document: no s:Schema"));
    const pugi::xml_node elementType = childNs(schema, NsSchema, "ElementType");
    if (!elementType)
        return fail(QStringLiteral("Not a rowset document: no s:ElementType"));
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
    auto nameOf = [](pugi::xml_node n) { return std::string_view(attributeNs(n, {}, "name").value()); };
    if (!refs.empty()) {
        for (pugi::xml_node r : refs) {
            const std::string_view type(attributeNs(r, {}, "type").value());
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
        for (pugi::xml_node c : local)
            if (!add(c))
                return fail(error);
    } else {
        for (pugi::xml_node c : local.empty() ? global : local)
            if (!add(c))
                return fail(error);
        // rs:number orders the fields when every one carries it.
        const bool numbered = std::all_of(fields.begin(), fields.end(), [](const SchemaField &f) { return f.number >= 0; });
        if (numbered)
            std::stable_sort(fields.begin(), fields.end(),
                             [](const SchemaField &a, const SchemaField &b) { return a.number < b.number; });
    }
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
        std::size_t expected = 0;
        for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
            ++expected;
        for (Column &c : storage->columns)
            c.reserve(expected);
        storage->deleted.reserve(expected);
        if (!readRows(data, fields, rowName, expected, *storage, error))
            return fail(error);
    }
    return RowsetXmlAccess::adopt(std::move(storage));
}

} // namespace

RecordsetPtr readRowsetXml(const QByteArray &utf8, QString *error)
{
    try {
        return read(utf8, error);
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

} // namespace plat
