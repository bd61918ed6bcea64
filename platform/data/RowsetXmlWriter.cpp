// Writing record sets and database rows as rowset XML.

#include "platform/data/RowsetValueText_p.h"
#include "platform/data/RowsetXml.h"
#include "platform/data/RowsetXml_p.h"

#include <cmath>
#include <string_view>

namespace plat {

namespace {

using namespace detail;

// Accepts a narrow subset of XML names: a letter or underscore first, then letters, digits,
// underscores, hyphens and dots. The colon is refused, so a field name cannot read as a namespace
// prefix. "Order No" fails on its blank and gets a generated name in documentHead.
bool isXmlName(const QString &s)
{
    // XML reserves names that begin with "xml" in any case. The empty test must stay first, as
    // front() needs at least one character.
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

// The types whose precision documentHead always writes, with rs:scale after it for all but
// Currency.
bool isExact(FieldType t)
{
    return t == FieldType::Currency || t == FieldType::Decimal || t == FieldType::Numeric || t == FieldType::VarNumeric;
}

// Schema and the opening of rs:data; fills the row attribute prefixes (" name='").
QByteArray documentHead(const QList<FieldInfo> &fields, std::vector<QByteArray> &attrOpen)
{
    Sink out;
    out.reserve(1024 + std::size_t(fields.size()) * 256);
    // The z prefix is bound to '#RowsetSchema', which is the id of the s:Schema element below.
    // That ties the z:row elements to this schema, so the two texts must change together.
    out += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
           "\txmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n"
           "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n";
    // Attribute names must be XML names and differ; the field's own name where it can be,
    // else cN with the name in rs:name.
    QStringList taken;
    // All field names are collected before one is assigned, so a generated name cannot take that
    // of a later field. With fields "a b" and "c0", the first would become c0, finds it taken and
    // becomes c0_, and the second keeps c0.
    for (const FieldInfo &f : fields)
        taken << f.name;
    QStringList used;
    attrOpen.clear();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldInfo &f = fields[i];
        QString xmlName = f.name;
        // The comparison is case-sensitive, so "Id" and "ID" both keep their names. A second "Id"
        // at index 3 becomes c3 and carries "Id" in rs:name.
        if (!isXmlName(xmlName) || used.contains(xmlName)) {
            xmlName = QStringLiteral("c%1").arg(i);
            while (taken.contains(xmlName) || used.contains(xmlName))
                xmlName += u'_';
        }
        used << xmlName;
        out += "\t\t<s:AttributeType name='";
        appendEscaped(out, xmlName);
        out += "' rs:number='";
        // Ordinals count from 1, while the generated cN names use the index from 0.
        appendNumber(out, i + 1);
        out += '\'';
        if (xmlName != f.name) {
            out += " rs:name='";
            try {
                appendEscaped(out, f.name);
            } catch (const DataError &e) {
                throw FieldError(QStringLiteral("Field '%1': its name cannot be written: %2").arg(f.name, e.message()));
            }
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
        // A negative maxLength means that none was given, and the size natural to the type stands
        // in: an Int32 gets 4. For a Text that is -1 as well, and the attribute is left out.
        const qint64 len = f.maxLength >= 0 ? f.maxLength : naturalLength(f.type);
        if (len >= 0) {
            out += " dt:maxLength='";
            appendNumber(out, len);
            out += '\'';
        }
        // The inexact types state a precision only where it departs from the default: an Int32 of
        // precision 10 writes nothing, one of precision 5 writes 5.
        if (!isExact(f.type) && f.precision > 0 && f.precision != defaultPrecision(f.type)) {
            out += " rs:precision='";
            appendNumber(out, f.precision);
            out += '\'';
        }
        // Exact types state their precision even when it is the default, so a Decimal with
        // precision 0 is written as 28.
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
        if (f.fixedLength)
            out += " rs:fixedlength='true'";
        if (!f.maybeNull)
            out += " rs:maybenull='false'";
        out += "/>\n\t\t</s:AttributeType>\n";
        // The opening is escaped once per column here, and rows then just append its bytes. Its
        // shape, one blank before the name and two characters after it, is relied on by appendRow
        // when it cuts the name out again.
        Sink open;
        open += " ";
        appendEscaped(open, xmlName);
        open += "='";
        attrOpen.push_back(open.take());
    }
    out += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    return out.take();
}

constexpr std::string_view DocumentTail = "</rs:data>\n</xml>\n";

} // namespace

namespace {

// Turns a failed value into a FieldError that names the field and the row. Positions count from 1
// in view order; rows from the deletions list are passed 0.
[[noreturn]] void valueError(const FieldInfo &f, int position, const DataError &e)
{
    throw FieldError(QStringLiteral("Field '%1', row %2: %3").arg(f.name).arg(position).arg(e.message()));
}

// One row's element; with `original`, only the columns that differ from it (an update's
// changed row), those set to Null named in rs:forcenull.
void appendRow(Sink &out, const Recordset::Storage &s, const std::vector<QByteArray> &attrOpen, int row, int position,
               std::string_view indent, int original = -1)
{
    appendChars(out, indent);
    out += "<z:row";
    QByteArray forceNull;
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        const Column &c = s.columns[i];
        if (original >= 0 && c.sameValue(row, original))
            continue;
        // A null is expressed by leaving the attribute out. In the changed row of an update an
        // absent attribute already means "unchanged", so there a column that became null has to be
        // listed by name.
        if (c.isNull(row)) {
            if (original >= 0) {
                if (!forceNull.isEmpty())
                    forceNull += ' ';
                // For " Id='", five bytes long, this takes two bytes from offset 1, which gives
                // Id. It is the attribute name, which can differ from the field name.
                forceNull += attrOpen[i].mid(1, attrOpen[i].size() - 3); // " name='" -> name
            }
            continue;
        }
        out += attrOpen[i];
        try {
            appendColumnValue(out, c, row);
        } catch (const DataError &e) {
            valueError(s.fields[qsizetype(i)], position, e);
        }
        out += '\'';
    }
    // The names are separated by blanks, which works because no attribute name that documentHead
    // assigns can contain one.
    if (!forceNull.isEmpty()) {
        out += " rs:forcenull='";
        out += forceNull;
        out += '\'';
    }
    out += "/>\n";
}

} // namespace

// Writes the head, the rows of the view in view order and then the deleted rows. A value that
// cannot be written ends the call with a FieldError, so no partial document is returned.
QByteArray writeRowsetXml(const Recordset &rs)
{
    std::vector<QByteArray> attrOpen;
    const QList<FieldInfo> fields = rs.fields();
    Sink out;
    out += documentHead(fields, attrOpen);
    const int n = rs.recordCount(); // brings the view up to date
    // An estimate of 24 bytes a value and 16 a row: 1000 rows of 3 fields ask for 88,000.
    out.reserve(std::size_t(n) * (std::size_t(fields.size()) * 24 + 16));
    const Recordset::Storage &s = RowsetXmlAccess::storage(rs);
    using State = Recordset::Storage::RowState;
    // Pending changes go back in the form they came in.
    bool inInsert = false;
    int position = 0;
    for (int row : RowsetXmlAccess::viewRows(rs)) {
        ++position;
        const State state = s.state(row);
        // Neighbouring inserted rows share one rs:insert element, and a row in another state
        // closes it. Inserted, inserted, unchanged, inserted gives two such elements.
        if (inInsert && state != State::Inserted) {
            out += "\t</rs:insert>\n";
            inInsert = false;
        }
        switch (state) {
        case State::Unchanged: appendRow(out, s, attrOpen, row, position, "\t"); break;
        case State::Inserted:
            if (!inInsert)
                out += "\t<rs:insert>\n";
            inInsert = true;
            appendRow(out, s, attrOpen, row, position, "\t\t");
            break;
        case State::Updated: {
            // The values from before the change sit in a storage row of their own. That row is
            // written in full, and the changed row after it with just its differences.
            const int original = s.originals.at(row);
            out += "\t<rs:update>\n\t\t<rs:original>\n";
            appendRow(out, s, attrOpen, original, position, "\t\t\t");
            out += "\t\t</rs:original>\n";
            appendRow(out, s, attrOpen, row, position, "\t\t", original);
            out += "\t</rs:update>\n";
            break;
        }
        }
    }
    // A view that ends with an inserted row leaves the element open after the loop.
    if (inInsert)
        out += "\t</rs:insert>\n";
    // Deleted rows come from their own list, not from the view, and are written with all their
    // non-null values.
    if (!s.deletions.empty()) {
        out += "\t<rs:delete>\n";
        for (const int row : s.deletions)
            appendRow(out, s, attrOpen, row, 0, "\t\t");
        out += "\t</rs:delete>\n";
    }
    appendChars(out, DocumentTail);
    return out.take();
}

// The lists fields, scratch and attrOpen run in parallel, one entry per column, so one index
// serves all three.
struct RowsetXmlWriter::Impl {
    QList<FieldInfo> fields;
    std::vector<Column> scratch; // one-row columns that format converted values
    std::vector<QByteArray> attrOpen;
    Sink out;
    int rows = 0;
    bool finished = false;
};

// The head is written at construction, so a field name that cannot be written fails here and not
// at the first row.
RowsetXmlWriter::RowsetXmlWriter(const QList<FieldInfo> &fields) : d(std::make_unique<Impl>())
{
    // Normalise the fields the way the record set keeps them (Currency at scale 4).
    Recordset::Storage shape(fields);
    // The head is built from the normalised fields so that the schema agrees with the way the
    // values are formatted. The columns can be moved out afterwards, as shape is not used again.
    d->fields = shape.fields;
    d->out += documentHead(d->fields, d->attrOpen);
    d->scratch = std::move(shape.columns);
}

// Defaulted here, where Impl is a complete type, as destroying it requires.
RowsetXmlWriter::~RowsetXmlWriter() = default;

void RowsetXmlWriter::addRow(const QList<Variant> &values) { addRow(values.constData(), int(values.size())); }

namespace {

// One non-null value as its field persists it; c is a one-row scratch column of the field.
void appendFieldValue(Sink &out, const FieldInfo &f, Column &c, const Variant &v)
{
    // Common cases go straight to the text; the rest through the storage form.
    qint64 days = 0, ms = 0;
    // The type of the field and that of the value must both be Text; a number given to a text
    // field goes through convertCell.
    if (f.type == FieldType::Text && v.type() == Variant::Type::Text) {
        appendEscaped(out, v.toString());
    } else if (c.kind == Kind::Int && v.type() == Variant::Type::Integer
               && (f.type == FieldType::Int64 || f.type == FieldType::Int32) && integerInRange(f.type, v.toInt64())) {
        appendNumber(out, v.toInt64());
    } else if (c.kind == Kind::Dec && v.type() == Variant::Type::Decimal && f.type != FieldType::Currency
               && f.type != FieldType::UInt64 && v.toDecimal().scale() == c.scale
               && withinPrecision(v.toDecimal().units(), f.precision)) {
        // Exact amounts already at the field's scale: no storage round trip.
        appendDecimal(out, v.toDecimal().units(), c.scale);
    } else if (f.type == FieldType::DateTime && v.type() == Variant::Type::DateTime && splitDay(v.toDateTime(), days, ms)) {
        // The call to splitDay in the condition has filled days and ms. Where it fails, the value
        // takes the general path below.
        appendDate(out, days);
        out += 'T';
        appendTime(out, ms);
    } else {
        // The scratch column is emptied completely, so the value just pushed is row 0 and nothing
        // of an earlier value affects its form.
        const detail::Cell cell = detail::convertCell(f, v);
        c.ints.clear();
        c.reals.clear();
        c.wide.clear();
        c.isWide = false;
        c.chars.clear();
        c.spans.clear();
        c.blobs.clear();
        c.nulls.clear();
        c.push(cell);
        appendColumnValue(out, c, 0);
    }
}

} // namespace

// Appends one row, leaving out null and empty values. The row goes in whole or not at all: a
// failure cuts the buffer back to where the row began, and the caller may go on with further rows.
void RowsetXmlWriter::addRow(const Variant *values, int count)
{
    if (d->finished)
        throw DataError(QStringLiteral("The rowset writer is finished"));
    // The counts must match because the same index reads the values, the fields and the scratch
    // columns.
    if (count != d->fields.size())
        throw DataError(QStringLiteral("%1 values for %2 fields").arg(count).arg(d->fields.size()));
    const std::size_t mark = d->out.size();
    d->out += "\t<z:row";
    try {
        for (int i = 0; i < count; ++i) {
            const Variant &v = values[i];
            if (v.isNullOrEmpty())
                continue;
            const FieldInfo &f = d->fields[i];
            d->out += d->attrOpen[std::size_t(i)];
            try {
                appendFieldValue(d->out, f, d->scratch[std::size_t(i)], v);
            } catch (const FieldError &) {
                // An error that already names its field passes unchanged; the handler below would
                // put the name in front a second time.
                throw;
            } catch (const DataError &e) {
                throw FieldError(QStringLiteral("Field '%1': %2").arg(f.name, e.message()));
            }
            d->out += '\'';
        }
    } catch (...) {
        d->out.truncate(mark); // the row is left out whole
        throw;
    }
    d->out += "/>\n";
    ++d->rows;
}

int RowsetXmlWriter::rowCount() const { return d->rows; }

// The closing tags are added on the first call, after which addRow refuses rows. With no rows
// added the result is still a complete document, the head followed directly by the tail.
QByteArray RowsetXmlWriter::finish()
{
    if (!d->finished) {
        appendChars(d->out, DocumentTail);
        d->finished = true;
    }
    return d->out.take();
}

// Gives the dt:type name. The four exact types share "number" and are told apart by
// rowsetDbTypeName.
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
    // Reached just for a value outside the enumeration. The switch has no default label, so
    // compilers can warn when a new type is not handled.
    return QStringLiteral("string");
}

// An empty result makes documentHead leave out rs:dbtype, as dt:type already identifies the type.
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
