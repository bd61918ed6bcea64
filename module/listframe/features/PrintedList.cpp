/*
 * Turns what a list frame shows into a table for the print functions. The constructor takes a
 * snapshot of the grid and prepares the columns, their formats and the totals lines; the rows are
 * then formatted one at a time, when the printing side asks for them through rowCount() and
 * readRow(). The frame is still asked for each row's style at that point, so it must outlive this
 * object.
 */
#include "module/listframe/features/PrintedList.h"

#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/features/TotalsFeature.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

namespace duredoz::listframe {

namespace {

// Room for a column's title in the printed titles' bold face, about: a narrow column of
// the screen (状态) still prints its title whole.
double titleWidth(const QString &title)
{
    // In points: 状态 needs 8 + 2 × 9.6 = 27.2, a three-letter Latin title 8 + 3 × 5.6 = 24.8.
    double w = 8; // the cell's padding
    for (QChar c : title)
        w += c.unicode() >= 0x2E80 ? 9.6 : 5.6;
    return w;
}

} // namespace

TPrintedList::TPrintedList(TBaseListFrame &frame, const QString &title, const QStringList &details)
    : m_frame(frame), m_snapshot(*frame.DBGridEh1())
{
    const QList<plat::ColumnEh *> shown = ExportedColumns(*frame.DBGridEh1());
    const QList<TListSnapshot::Column> &columns = m_snapshot.columns();
    Q_ASSERT(shown.size() == columns.size()); // a column each, none split by currency
    const plat::DataSet *ds = frame.dsData()->dataSet();
    // The grid's widths are pixels at the screen's scale of 96 dots per inch; a point is 1/72 inch.
    const double pointsPerPixel = 72.0 / (96.0 * plat::Screen::scaled(1000) / 1000.0);
    for (int i = 0; i < columns.size(); ++i) {
        const TListSnapshot::Column &c = columns[i];
        plat::PrintColumn p;
        p.title = c.title;
        // At a scale of 100 % a pixel is 0.75 point, so a 20-pixel column would get 15 points;
        // under the title 状态 it gets 27.2 instead.
        p.width = qMax(titleWidth(c.title), c.width * pointsPerPixel);
        p.numeric = c.kind == TListSnapshot::Column::Number;
        // The fallback to the left keeps the index in range if the two lists should differ in
        // length.
        const Qt::Alignment a = i < shown.size() ? shown[i]->alignment() : Qt::Alignment(Qt::AlignLeft);
        p.alignment = a & Qt::AlignHorizontal_Mask;
        m_table.columns << p;

        const plat::Field *f = ds && c.kind != TListSnapshot::Column::Caption ? ds->findField(c.field) : nullptr;
        if (f) {
            // A field of its own, with the display format of this moment, so a later change to the
            // grid's format does not alter pages still to be printed.
            auto copy = std::make_unique<plat::Field>(nullptr, i, f->def());
            copy->setDisplayFormat(f->displayFormat());
            m_formats.push_back(std::move(copy));
        } else {
            // The empty entry keeps m_formats in step with the columns, as readRow() looks up both
            // by the same index.
            m_formats.push_back(nullptr);
        }
    }
    m_table.title = title;
    m_table.details = details;
    m_table.frozenColumns = m_snapshot.frozenColumns();
    // The table holds this object's address, so the object must stay in place for as long as the
    // table is used.
    m_table.rows = this;
    if (TTotalsFeature *totals = frame.Feature<TTotalsFeature>()) {
        for (const QStringList &line : totals->lineTexts(shown, false)) {
            plat::PrintRow row;
            row.cells = line;
            m_table.totals << row;
        }
    }
}

TPrintedList::~TPrintedList() = default;

int TPrintedList::rowCount() const
{
    // Without a record set there are no rows to ask for, which readRow() relies on when it
    // dereferences the record set unchecked.
    return m_snapshot.recordset() ? m_snapshot.rowCount() : 0;
}

void TPrintedList::readRow(int row, plat::PrintRow &out) const
{
    const plat::Recordset &rs = *m_snapshot.recordset();
    // The row number counts within the snapshot and is translated to a position in the record set,
    // which both the values and the row style below are read by.
    const int position = m_snapshot.positionOf(row);
    const QList<TListSnapshot::Column> &columns = m_snapshot.columns();
    out.cells.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const TListSnapshot::Column &c = columns[i];
        // A column with a field prints in that field's display format, a caption column prints its
        // caption, and what remains prints as plain text.
        if (const plat::Field *f = m_formats[std::size_t(i)].get())
            out.cells[i] = f->format(rs.valueAt(position, c.source));
        else if (c.kind == TListSnapshot::Column::Caption)
            out.cells[i] = m_snapshot.captionOf(c, m_snapshot.value(row, i));
        else
            out.cells[i] = rs.valueAt(position, c.source).toString();
    }
    const TRowStyle style = m_frame.RowStyleAt(rs, position);
    out.style.bold = style.Bold;
    out.style.background = style.Background;
    out.style.color = style.FontColor;
}

} // namespace duredoz::listframe
