/*
 * Resolves XML namespaces over a small element tree, reads the field declarations of a rowset
 * schema from it, and converts the text of single values into column storage. readSchema decides
 * which declarations count and in what order, and readField turns each into a SchemaField. Its
 * limit, unknownScale and base64 later steer pushValue, so the schema has to be read before the
 * first value is pushed. The schema functions report failure by false and an error text, pushValue
 * by a non-empty return string.
 */
#include "platform/data/RowsetFields_p.h"

#include "platform/data/RowsetXml.h"
#include "platform/data/RowsetXml_p.h"

#include <algorithm>
#include <cmath>

namespace plat::detail {

namespace {

// Namespace names compare without regard to case.
bool sameUri(std::string_view a, std::string_view b) { return equalsNoCase(a, b); }

// Both views point into the string that was split, so a QName must not outlive that string.
struct QName {
    std::string_view prefix; // empty when unprefixed
    std::string_view local;
};

// Cuts at the first colon: "rs:name" gives prefix "rs" and local "name", and "name" gives an empty
// prefix. A declaration such as "xmlns:rs" comes out with the prefix "xmlns", which attributeNs
// relies on to skip it.
QName splitName(std::string_view s)
{
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos)
        return {{}, s};
    return {s.substr(0, colon), s.substr(colon + 1)};
}

} // namespace

// The namespace bound to a prefix where `node` stands; nullopt when unbound.
std::optional<std::string_view> namespaceOf(const Node *node, std::string_view prefix)
{
    // Goes from the node outward, so the nearest declaration wins over one further out. The walk
    // ends at the node whose parent is null.
    for (; node; node = node->parent) {
        for (const auto &[n, v] : node->attributes) {
            // An empty prefix looks for the default declaration "xmlns". Otherwise the name must
            // be "xmlns:" (6 characters) plus the prefix: "rs" matches only the 8 characters
            // "xmlns:rs". The size test comes first because compare at position 6 would throw on a
            // shorter name.
            if (prefix.empty() ? n == "xmlns" : (n.size() == prefix.size() + 6 && n.compare(0, 6, "xmlns:") == 0 && n.compare(6, std::string::npos, prefix) == 0))
                return std::string_view(v);
        }
    }
    // XML binds this prefix by itself, so documents need not declare it.
    if (prefix == "xml")
        return std::string_view("http://www.w3.org/XML/1998/namespace");
    return std::nullopt;
}

// An element without a prefix takes the default namespace, unlike an attribute (see attributeNs).
// An unbound prefix never matches.
bool isElement(const Node *n, std::string_view ns, std::string_view local)
{
    const QName q = splitName(n->name);
    // The local name is compared first, since it spares most nodes the walk through their
    // ancestors.
    if (q.local != local)
        return false;
    const auto uri = namespaceOf(n, q.prefix);
    return uri && sameUri(*uri, ns);
}

// An attribute of `node` by namespace and local name (ns empty: unqualified); nullptr when
// it has none.
const std::string *attributeNs(const Node *node, std::string_view ns, std::string_view local)
{
    // The result points into the node's own attribute list, so it is valid only while the tree
    // lives and that list is not changed.
    for (const auto &[n, v] : node->attributes) {
        const QName q = splitName(n);
        if (q.local != local)
            continue;
        if (ns.empty()) {
            if (q.prefix.empty())
                return &v;
            continue;
        }
        // An attribute without a prefix is in no namespace, even where a default one is declared.
        // The "xmlns:" attributes are declarations, not data.
        if (q.prefix.empty() || q.prefix == "xmlns")
            continue;
        const auto uri = namespaceOf(node, q.prefix);
        if (uri && sameUri(*uri, ns))
            return &v;
    }
    return nullptr;
}

// Looks at direct children only and returns the first match in document order. The tree keeps
// ownership of the node.
const Node *childNs(const Node *parent, std::string_view ns, std::string_view local)
{
    for (const auto &c : parent->children) {
        if (isElement(c.get(), ns, local))
            return c.get();
    }
    return nullptr;
}

void appendUtf8(std::string &out, std::u16string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The increment inside the expression consumes the second half, and the
        // size test keeps that read within the string.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) // pairs were checked by the scanner
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        xml::appendCodePoint(out, c);
    }
}

namespace {

// Refers to strings owned by the Node tree, so it must not outlive it. A null pointer means the
// attribute is absent, which readField treats differently from one that is present but unreadable.
struct TypeAttrs {
    std::string_view type, dbtype;
    const std::string *maxLength = nullptr, *precision = nullptr, *scale = nullptr, *maybeNull = nullptr,
                      *hidden = nullptr, *fixedLength = nullptr;
};

// Overwrites only what the node really carries. Called for an outer node and then for an inner one
// with the same t, it therefore layers the inner attributes over the outer.
void collectTypeAttrs(const Node *n, TypeAttrs &t)
{
    if (auto a = attributeNs(n, NsDataType, "type"))
        t.type = *a;
    if (auto a = attributeNs(n, NsRowset, "dbtype"))
        t.dbtype = *a;
    if (auto a = attributeNs(n, NsDataType, "maxLength"))
        t.maxLength = a;
    if (auto a = attributeNs(n, NsRowset, "precision"))
        t.precision = a;
    if (auto a = attributeNs(n, NsRowset, "scale"))
        t.scale = a;
    if (auto a = attributeNs(n, NsRowset, "maybenull"))
        t.maybeNull = a;
    // A second spelling of the same flag, used only while nothing has set the flag, whether in
    // this call or in an earlier one with the same t.
    if (auto a = attributeNs(n, NsRowset, "nullable"); a && !t.maybeNull)
        t.maybeNull = a;
    if (auto a = attributeNs(n, NsRowset, "hidden"))
        t.hidden = a;
    if (auto a = attributeNs(n, NsRowset, "fixedlength"))
        t.fixedLength = a;
}

// Names are matched exactly, case included. nullopt means the type is unknown and the whole schema
// is refused, while a missing type simply means text.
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
    // "number" alone does not say how the value is kept, so the rowset's dbtype decides. Without
    // one it is a currency.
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

// A schema number ("18"); nullopt when it is not one.
std::optional<int> schemaNumber(const std::string &s)
{
    qint64 v = 0;
    // The upper bound keeps the later cast to int lossless. parseInt also takes surrounding white
    // space and a leading '+'.
    if (!parseInt(s, v) || v < 0 || v > 100000000)
        return std::nullopt;
    return int(v);
}

// The precision and scale the format writes for "unknown".
constexpr int UnknownDigits = 255;

// Fills out from one declaration. On false, error holds the message and out may be half filled, so
// the caller has to drop it.
bool readField(const Node *at, SchemaField &out, QString &error)
{
    const std::string *name = attributeNs(at, {}, "name");
    if (!name || name->empty()) {
        error = QStringLiteral("An s:AttributeType has no name");
        return false;
    }
    // The rows name their attributes by this raw name, while rs:name may replace only the name
    // that users see. Both are needed when they differ.
    out.xmlName = *name;
    out.info.name = fromUtf8(*name);
    if (auto real = attributeNs(at, NsRowset, "name"))
        out.info.name = fromUtf8(*real);
    // A number that cannot be read counts as absent and is no error. One such field is enough to
    // make readSchema keep the document order.
    if (auto num = attributeNs(at, NsRowset, "number"))
        out.number = schemaNumber(*num).value_or(-1);
    TypeAttrs t;
    collectTypeAttrs(at, t);
    if (const Node *dtype = childNs(at, NsSchema, "datatype"))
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
    // Gives the default for an absent attribute. For an unreadable one it sets error and returns
    // nullopt, so the caller only has to return false.
    auto number = [&](const std::string *a, const char *what, int dflt) -> std::optional<int> {
        if (!a)
            return dflt;
        const auto v = schemaNumber(*a);
        if (!v)
            error = QStringLiteral("Field '%1': %2 '%3' is not a number").arg(f.name, QLatin1StringView(what), fromUtf8(*a));
        return v;
    };
    const auto precision = number(t.precision, "rs:precision", defaultPrecision(f.type));
    const auto scale = number(t.scale, "rs:scale", 0);
    if (!precision || !scale)
        return false;
    // Any unsigned 32-bit length, its largest value being the format's "no limit" (long
    // texts and binaries).
    qint64 maxLength = naturalLength(f.type);
    if (t.maxLength) {
        qint64 v = -1;
        if (!parseInt(*t.maxLength, v) || v < 0 || v > qint64(std::numeric_limits<quint32>::max())) {
            error = QStringLiteral("Field '%1': dt:maxLength '%2' is not a length").arg(f.name, fromUtf8(*t.maxLength));
            return false;
        }
        // The largest unsigned 32-bit value, 4294967295, becomes -1 for "no limit". Any smaller
        // length is kept as it is.
        maxLength = v == qint64(std::numeric_limits<quint32>::max()) ? -1 : v;
    }
    const bool exact = f.type == FieldType::Decimal || f.type == FieldType::Numeric || f.type == FieldType::VarNumeric;
    f.precision = *precision > 0 ? *precision : defaultPrecision(f.type); // 0 says nothing
    f.scale = f.type == FieldType::Currency ? 4 : exact ? *scale : 0; // only exact numbers have a scale
    // Starts at scale 0, and pushValue raises the column's scale when a value brings more
    // decimals.
    if (exact && f.scale == UnknownDigits) {
        out.unknownScale = true;
        f.scale = 0; // grows with the values
    }
    // 255 passes as a precision for the exact kinds only. It then stays in f.precision and sets no
    // limit below.
    const bool precisionOk = f.precision <= 38 || (exact && f.precision == UnknownDigits);
    if (f.scale > Decimal::MaxScale || !precisionOk) {
        error = QStringLiteral("Field '%1': precision %2, scale %3 out of range").arg(f.name).arg(f.precision).arg(*scale);
        return false;
    }
    // Precision 5 gives the limit 100000, so units up to 99999 pass. Where no limit is computed,
    // as for precision 38 or 255, it stays 0 and pushValue skips the check.
    if (exact && f.precision > 0 && f.precision < 38) {
        out.limit = 1;
        for (int i = 0; i < f.precision; ++i)
            out.limit *= 10;
    }
    f.maxLength = maxLength;
    // Text that is not a boolean counts as the default, just like an absent attribute.
    auto flag = [](const std::string *a, bool dflt) {
        if (!a)
            return dflt;
        return parseBoolText(trimmed(*a)).value_or(dflt);
    };
    f.maybeNull = flag(t.maybeNull, true);
    f.hidden = flag(t.hidden, false);
    f.fixedLength = flag(t.fixedLength, false);
    return true;
}

} // namespace

// Finds the schema, sorts its declarations into local, global and references, reads the ones that
// count, and settles their order. On false, out may already hold some fields.
bool readSchema(const Node *root, Schema &out, QString &error)
{
    // A schema below the root is preferred. Only without one may the root itself be the schema.
    const Node *schema = childNs(root, NsSchema, "Schema");
    if (!schema && isElement(root, NsSchema, "Schema"))
        schema = root;
    if (!schema) {
        error = QStringLiteral("Not a rowset document: no s:Schema");
        return false;
    }
    const Node *elementType = childNs(schema, NsSchema, "ElementType");
    if (!elementType) {
        error = QStringLiteral("Not a rowset document: no s:ElementType");
        return false;
    }
    const std::string *rowNameAttr = attributeNs(elementType, {}, "name");
    out.rowName = rowNameAttr ? *rowNameAttr : std::string("row");

    // Local attribute types, global ones, and s:attribute references that fix the order.
    std::vector<const Node *> local, global, refs;
    for (const auto &c : elementType->children) {
        if (isElement(c.get(), NsSchema, "AttributeType")) {
            local.push_back(c.get());
        } else if (isElement(c.get(), NsSchema, "attribute")) {
            refs.push_back(c.get());
        } else if (isElement(c.get(), NsSchema, "ElementType")) {
            // A chapter: rows of a child record set nested in each row.
            const std::string *chapter = attributeNs(c.get(), {}, "name");
            error = QStringLiteral("Field '%1' is a chapter of a hierarchical record set, which cannot be loaded")
                        .arg(chapter ? fromUtf8(*chapter) : QString());
            return false;
        }
    }
    for (const auto &c : schema->children) {
        if (isElement(c.get(), NsSchema, "AttributeType"))
            global.push_back(c.get());
    }
    std::vector<const Node *> used;
    // Reads each declaration once, told apart by node address. Local types already added through a
    // reference are thus not added again by the later pass over all local ones.
    auto add = [&](const Node *at) -> bool {
        if (std::find(used.begin(), used.end(), at) != used.end())
            return true;
        SchemaField f;
        if (!readField(at, f, error))
            return false;
        used.push_back(at);
        out.fields.push_back(std::move(f));
        return true;
    };
    auto nameOf = [](const Node *n) {
        const std::string *a = attributeNs(n, {}, "name");
        return a ? std::string_view(*a) : std::string_view();
    };
    if (!refs.empty()) {
        // The references come first and set the order. A local type with the wanted name wins over
        // a global one, and among equals the first in the document wins.
        for (const Node *r : refs) {
            const std::string *typeAttr = attributeNs(r, {}, "type");
            const std::string_view type = typeAttr ? std::string_view(*typeAttr) : std::string_view();
            const Node *target = nullptr;
            for (const Node *c : local)
                if (!target && nameOf(c) == type)
                    target = c;
            for (const Node *c : global)
                if (!target && nameOf(c) == type)
                    target = c;
            if (!target) {
                error = QStringLiteral("s:attribute refers to unknown type '%1'").arg(fromUtf8(type));
                return false;
            }
            if (!add(target))
                return false;
        }
        // Local types that no reference named follow in document order. Global ones without a
        // reference are left out.
        for (const Node *c : local)
            if (!add(c))
                return false;
    } else {
        // Without references the global types count only if the element declares none itself.
        for (const Node *c : local.empty() ? global : local)
            if (!add(c))
                return false;
        // rs:number orders the fields when every one carries it.
        const bool numbered = std::all_of(out.fields.begin(), out.fields.end(), [](const SchemaField &f) { return f.number >= 0; });
        // Numbers 2, 1, 3 reorder the fields, but one missing number (-1) leaves them all in
        // document order. The sort is stable, so equal numbers keep their document order too.
        if (numbered)
            std::stable_sort(out.fields.begin(), out.fields.end(),
                             [](const SchemaField &a, const SchemaField &b) { return a.number < b.number; });
    }
    // The raw attribute name must be unique, since a row's attribute could otherwise belong to two
    // fields. Names given by rs:name are not compared.
    for (std::size_t i = 0; i < out.fields.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (out.fields[i].xmlName == out.fields[j].xmlName) {
                error = QStringLiteral("Field '%1' is declared twice").arg(out.fields[i].info.name);
                return false;
            }
        }
    }
    return true;
}

namespace {

QString typeLabel(FieldType t)
{
    const QString db = rowsetDbTypeName(t);
    return rowsetTypeName(t) + (db.isEmpty() ? QString() : u'/' + db);
}

// An optional sign and digits: an integer, perhaps too large for its column.
bool isIntegerText(std::string_view s)
{
    // Lets pushValue tell the two kinds of parse failure apart: "99999999999999999999" is a number
    // too large for 64 bits, while "12x" is no number.
    s = trimmed(s);
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// On success the column has gained exactly one entry, and on refusal none. Storage::commitRow
// expects an entry in every column, so a refused value must not simply be passed over. Null is
// never pushed here, and empty text is converted like any other.
QString pushValue(const SchemaField &sf, Column &c, std::string_view sv)
{
    const QString invalid = QStringLiteral("is not a valid %1 value").arg(typeLabel(sf.info.type));
    const QString outOfRange = QStringLiteral("is out of range for %1").arg(typeLabel(sf.info.type));
    switch (sf.info.type) {
    case FieldType::Boolean: {
        const auto b = parseBoolText(trimmed(sv));
        if (!b)
            return invalid;
        c.pushInt(*b ? 1 : 0);
        return {};
    }
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: {
        qint64 x = 0;
        if (!parseInt(sv, x))
            return isIntegerText(sv) ? outOfRange : invalid;
        // The parser checks 64 bits only, so 200 for an Int8 field gets this far and is refused
        // here.
        if (!integerInRange(sf.info.type, x))
            return outOfRange;
        c.pushInt(x);
        return {};
    }
    case FieldType::UInt64: {
        quint64 x = 0;
        if (!parseUInt(sv, x))
            return isIntegerText(sv) ? outOfRange : invalid;
        // Values above the qint64 maximum do not fit the narrow vector. pushDec moves the column
        // to 128-bit units when the first of them arrives.
        c.pushDec(Int128(x));
        return {};
    }
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: {
        Int128 units = 0;
        // With the column at scale 0, "1.5" raises it to scale 1 and is stored as 15. A following
        // "2" is then rescaled and stored as 20.
        if (sf.unknownScale) {
            // Exact at whatever scale the value has: the column follows the largest.
            const auto d = Decimal::fromString(fromUtf8(trimmed(sv)));
            if (!d)
                return invalid;
            // Counts the value's own digits and not those the column's scale adds. It comes before
            // raiseScale, so a value refused here leaves the column as it was.
            if (sf.limit && !withinPrecision(d->units(), sf.info.precision))
                return QStringLiteral("exceeds precision %1").arg(sf.info.precision);
            if (d->scale() > c.scale) {
                try {
                    // Rescales what the column already holds, which can fail for an earlier large
                    // value. The new value is then the one refused.
                    c.raiseScale(d->scale());
                } catch (const DataError &e) {
                    return QStringLiteral("cannot be kept exactly: %1").arg(e.message());
                }
            }
            units = d->rescaled(c.scale).units();
        } else {
            if (!parseDecimal(sv, c.scale, units))
                return invalid;
            // Applies to the rounded units: with precision 3 and scale 2, "9.995" becomes 1000 and
            // is refused, while "9.99" is 999 and passes.
            if (sf.limit && (units >= sf.limit || -units >= sf.limit))
                return QStringLiteral("exceeds precision %1").arg(sf.info.precision);
            // readField sets no limit for a currency. Its bound is 64 bits of units at scale 4, so
            // 922337203685477.5807 is the largest value.
            if (sf.info.type == FieldType::Currency && !currencyInRange(units))
                return outOfRange;
        }
        c.pushDec(units);
        return {};
    }
    case FieldType::Single:
    case FieldType::Double: {
        double x = 0;
        if (!parseReal(sv, x))
            return invalid;
        if (sf.info.type == FieldType::Single) {
            // Has to come before the cast below, which has no defined result for a finite double
            // beyond the float range.
            if (!fitsFloat(x))
                return outOfRange;
            // Stores the value a float really has, so 0.1 is kept as about 0.100000001.
            x = double(float(x));
        }
        c.pushReal(x);
        return {};
    }
    case FieldType::DateTime: {
        double x = 0;
        if (!parseDateTime(sv, x))
            return invalid;
        c.pushReal(x);
        return {};
    }
    case FieldType::Date: {
        double x = 0;
        const std::string_view t = trimmed(sv);
        // Ten characters are a bare date, and anything longer must be a complete date and time.
        if (!(t.size() >= 10 && parseDatePart(t, x) && (t.size() == 10 || parseDateTime(t, x))))
            return invalid;
        // Truncating gives the right day before 1899-12-30 as well, because the time is counted
        // away from zero there: -1.25 is 06:00 on day -1.
        c.pushReal(std::trunc(x));
        return {};
    }
    case FieldType::Time: {
        double x = 0;
        const std::string_view t = trimmed(sv);
        // A time may come with a date in front (yyyy-mm-ddThh:mm:ss); the date is dropped.
        const bool ok = t.size() > 11 && t[10] == 'T' ? parseTimePart(t.substr(11), x) : parseTimePart(t, x);
        if (!ok)
            return invalid;
        c.pushReal(x);
        return {};
    }
    case FieldType::Guid: {
        QString g;
        if (!parseGuid(sv, g))
            return invalid;
        // parseGuid has brought the text to upper case with braces, so equal values are stored as
        // equal text however they were written.
        c.pushText(reinterpret_cast<const char16_t *>(g.constData()), std::size_t(g.size()));
        return {};
    }
    case FieldType::Text: c.pushTextUtf8(sv.data(), sv.size()); return {};
    case FieldType::Binary: {
        QByteArray b;
        if (!(sf.base64 ? parseBase64(sv, b) : parseHex(sv, b)))
            return invalid;
        c.pushBlob(b);
        return {};
    }
    }
    return invalid;
}

} // namespace plat::detail
