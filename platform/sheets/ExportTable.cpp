/*
 * Presents chosen columns and rows of a record set to the export writers without copying the rows.
 * A row number is first turned into a record position, and a column into its field in the record
 * set. Values come back in their stored form; captionOf turns one into the text that a pick list
 * shows for it.
 */
#include "platform/sheets/ExportTable.h"

#include <limits>

namespace plat {

namespace {

// A stored value as the record set gives it as a Variant (its field stored as `storage`).
Variant storedVariant(const StoredValue &v, FieldType storage)
{
    switch (v.kind) {
    case StoredValue::Kind::Null: return Variant::null();
    case StoredValue::Kind::Boolean: return Variant(v.integer != 0);
    case StoredValue::Kind::Integer: return Variant(v.integer);
    case StoredValue::Kind::Real:
        // A real number in a field of another type is a date and time.
        if (storage == FieldType::Single || storage == FieldType::Double)
            return Variant(v.real);
        return Variant::dateTime(v.real);
    case StoredValue::Kind::Decimal:
        if (storage == FieldType::UInt64 && v.units <= std::numeric_limits<qint64>::max())
            return Variant(qint64(v.units));
        return Variant(v.decimal());
    case StoredValue::Kind::Text: return Variant(v.text.toString());
    case StoredValue::Kind::Binary: return Variant::binary(*v.bytes);
    }
    return Variant::null();
}

// A stored value as the data set's field presents it, whose text is what a pick list's
// codes are compared with.
Variant presented(const StoredValue &v, FieldType storage, DataType type)
{
    // Must come before storedVariant, which would keep the stored scale: 1.5 is rescaled to four
    // places, so that its text can match a code.
    if (v.kind == StoredValue::Kind::Decimal && (type == DataType::BCD || type == DataType::Currency))
        return Variant(v.decimal().rescaled(4)); // the platform's decimal fields hold four places
    return storedVariant(v, storage);
}

} // namespace

ExportTable::ExportTable(QList<Column> columns, int frozenColumns, RecordsetPtr rows)
    : m_columns(std::move(columns)), m_frozen(frozenColumns), m_rows(std::move(rows))
{
    // Kept in column order, so that readRow can ask for a whole row in one call.
    for (const Column &c : std::as_const(m_columns))
        m_sources.push_back(c.source);
    m_total = m_rows ? m_rows->recordCount() : 0;
}

ExportTable::Column::Kind ExportTable::kindOf(DataType t)
{
    using K = Column;
    switch (t) {
    case DataType::Boolean: return K::Boolean;
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::LargeInt:
    case DataType::Word:
    case DataType::Float:
    case DataType::Currency:
    case DataType::BCD: return K::Number;
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime: return K::Date;
    default: return K::Text;
    }
}

void ExportTable::choosePositions(std::vector<int> positions)
{
    // Positions count from 1. With 5 records, 0, 3, 6, 3 becomes 3, 3: order and duplicates stay.
    std::erase_if(positions, [this](int p) { return p < 1 || p > m_total; });
    m_positions = std::move(positions);
    // Set even when no position is left, so that an empty choice differs from none made.
    m_chosen = true;
}

StoredValue ExportTable::value(int row, int column) const
{
    return m_rows->storedValueAt(positionOf(row), m_columns[column].source);
}

void ExportTable::readRow(int row, StoredValue *out) const
{
    // out must have room for one value per column.
    m_rows->storedValuesAt(positionOf(row), m_sources.data(), int(m_sources.size()), out);
}

QString ExportTable::captionOf(const Column &column, const StoredValue &value) const
{
    if (value.isNull() || !m_rows)
        return QString();
    const Variant v = presented(value, m_rows->fieldInfo(column.source).type, column.dataType);
    // Unless captionsExact is set, the keys of captions must be case-folded already, since just
    // the value's text is folded here.
    return column.captions.value(column.captionsExact ? v.toString() : v.toString().toCaseFolded());
}

} // namespace plat
