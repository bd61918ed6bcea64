/*
 * Turns record set rows into cell texts for the table printer: the constructor resolves field
 * names to column numbers once, then readRow fetches the values by position and text formats them.
 */
#include "platform/print/RecordsetPrintSource.h"

#include "platform/data/DisplayFormat.h"

namespace plat {

RecordsetPrintSource::RecordsetPrintSource(RecordsetPtr rows, const QList<Column> &columns, StyleOf style, int count)
    : m_rows(std::move(rows)), m_columns(columns), m_style(std::move(style))
{
    // A count beyond the record set is cut to it: 50 asked of 20 rows gives 20.
    m_count = count < 0 ? m_rows->recordCount() : qMin(count, m_rows->recordCount());
    for (const Column &c : m_columns)
        m_sources << m_rows->field(c.field).column();
}

int RecordsetPrintSource::rowCount() const
{
    return m_count;
}

QString RecordsetPrintSource::text(int column, const Variant &v) const
{
    if (v.isNullOrEmpty())
        return QString();
    const Column &c = m_columns[column];
    // A code without a caption prints as itself.
    if (!c.captions.isEmpty())
        return c.captions.value(v.toString(), v.toString());
    if (v.type() == Variant::Type::DateTime)
        return formatDate(v.toDateTime(), c.format.isEmpty() ? QStringLiteral("yyyy-mm-dd") : c.format);
    const bool number = v.type() == Variant::Type::Integer || v.type() == Variant::Type::Decimal
        || v.type() == Variant::Type::Double;
    if (number && !c.format.isEmpty())
        return formatNumber(v, c.format);
    return v.toString();
}

void RecordsetPrintSource::readRow(int row, PrintRow &out) const
{
    // The printer counts rows from 0, the record set from 1.
    const int position = row + 1;
    out.cells.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        out.cells[i] = text(i, m_rows->valueAt(position, m_sources[i]));
    // Without a style function out.style stays as the caller set it.
    if (m_style)
        out.style = m_style(*m_rows, position);
}

} // namespace plat
