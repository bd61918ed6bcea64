/*
 * Loads a rowset text into typed columns and serves them to a Qt view. Loading goes through the
 * chosen reader, which first collects the fields and their kinds and then adds one entry per row
 * to the vector matching each column's kind. The view methods read those same columns and the row
 * count, so the two must agree whenever the model reset ends. Numbers stay numbers in memory and
 * become text only when a cell is asked for.
 */
#include "bench/module/QtTableModelPeer.h"

#include <QXmlStreamReader>

#include <cmath>

namespace bench {

namespace {

// The stream reader resolves prefixes, so the type attribute is looked up by this namespace,
// whatever prefix the text binds to it.
const QString DataTypesNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");

bool isInteger(QStringView t)
{
    return t == u"int" || t == u"i1" || t == u"i2" || t == u"i4" || t == u"i8" || t == u"ui1" || t == u"ui2"
        || t == u"ui4" || t == u"ui8";
}

bool isReal(QStringView t)
{
    return t == u"number" || t == u"decimal" || t == u"numeric" || t == u"varnumeric" || t == u"float"
        || t == u"r4" || t == u"r8" || t == u"fixed.14.4";
}

} // namespace

QtTableModelPeer::Kind QtTableModelPeer::kindOf(QStringView type)
{
    // Text is the fallback: an empty or unlisted type keeps its characters as they came instead of
    // being forced into a number.
    return isInteger(type) ? Kind::Integer : isReal(type) ? Kind::Real : Kind::Text;
}

bool QtTableModelPeer::load(const QString &xml)
{
    // Both outcomes must reach endResetModel, so failure is handled between the two calls and not
    // by an early return.
    beginResetModel();
    const bool ok = m_reader == Reader::Pugixml ? parsePugixml(xml) : parse(xml);
    // A reader may fail after storing some rows; those are dropped, so a failed load leaves an
    // empty model.
    if (!ok) {
        m_columns.clear();
        m_rows = 0;
    }
    endResetModel();
    return ok;
}

bool QtTableModelPeer::parse(const QString &xml)
{
    m_columns.clear();
    m_rows = 0;
    QXmlStreamReader r(xml);
    bool inData = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (r.name() == u"data")
                inData = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        if (inData && name == u"row") {
            // Every column grows by one null before the attributes are read, which keeps the
            // vectors as long as the row count even when a row omits fields.
            for (Column &c : m_columns) {
                switch (c.kind) {
                case Kind::Integer: c.integers.append(NullInteger); break;
                case Kind::Real: c.reals.append(std::nan("")); break;
                case Kind::Text: c.texts.append(QString()); break;
                }
            }
            // Attributes come in schema order; look further only when one does not.
            int next = 0;
            for (const QXmlStreamAttribute &a : r.attributes()) {
                int col = -1;
                if (next < m_columns.size() && m_columns[next].name == a.name()) {
                    col = next;
                } else {
                    // Reached when a field was skipped or stands out of order. After column 0, an
                    // attribute of column 3 fails against column 1, is found here, and matching
                    // goes on from column 4.
                    for (int i = 0; i < m_columns.size() && col < 0; ++i)
                        if (m_columns[i].name == a.name())
                            col = i;
                }
                if (col < 0)
                    continue;
                next = col + 1;
                Column &c = m_columns[col];
                switch (c.kind) {
                case Kind::Integer: c.integers.last() = a.value().toLongLong(); break;
                case Kind::Real: c.reals.last() = a.value().toDouble(); break;
                case Kind::Text: c.texts.last() = a.value().toString(); break;
                }
            }
            ++m_rows;
        } else if (name == u"AttributeType") {
            Column c;
            c.name = r.attributes().value(QLatin1StringView("name")).toString();
            c.amount = m_amounts.contains(c.name);
            // The column is appended before its kind is known, because the type may come only with
            // a later datatype element; until then it is Text.
            m_columns.append(c);
            if (const QStringView t = r.attributes().value(DataTypesNs, QLatin1StringView("type")); !t.isEmpty())
                m_columns.last().kind = kindOf(t);
        } else if (name == u"datatype" && !m_columns.isEmpty()) {
            // Elements arrive in document order, so the last column is the one whose attribute
            // type was opened most recently.
            const QStringView t = r.attributes().value(DataTypesNs, QLatin1StringView("type"));
            m_columns.last().kind = kindOf(t);
        } else if (name == u"data") {
            inData = true;
        }
    }
    // Malformed or cut-off text ends the loop as an error, so rows read before it do not count as
    // success.
    return !r.hasError() && !m_columns.isEmpty();
}

int QtTableModelPeer::rowCount(const QModelIndex &parent) const
{
    // A table has no children below its cells, so any valid parent has zero rows.
    return parent.isValid() ? 0 : m_rows;
}

int QtTableModelPeer::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QtTableModelPeer::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Row and column are used as indexes directly; the index must belong to this model and its
    // present contents.
    const Column &c = m_columns[index.column()];
    const int row = index.row();
    if (role == Qt::TextAlignmentRole)
        return c.kind == Kind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (c.kind) {
    case Kind::Integer:
        return c.integers[row] == NullInteger ? QString() : QString::number(c.integers[row]);
    case Kind::Real:
        if (std::isnan(c.reals[row]))
            return QString();
        // As an amount 1234567.5 shows as 1,234,567.50, otherwise as 1234567.5. Fifteen
        // significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. The amount flag has
        // no effect on integer columns.
        return c.amount ? m_locale.toString(c.reals[row], 'f', 2) : QString::number(c.reals[row], 'g', 15);
    case Kind::Text:
        return c.texts[row];
    }
    return {};
}

QVariant QtTableModelPeer::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // value() gives a default column for a section out of range, hence an empty caption.
    return m_columns.value(section).name;
}

} // namespace bench
