/*
 * Lays the grid's footer rows over the bottom of the grid's viewport and paints them. place()
 * derives the widget's geometry from the row count and the viewport, fitRowsAbove() sets a scroll
 * range that lets the last records come out above the footer, and alignRowsAbove() corrects the
 * row offset of both views. Painting and tool tips share cell(), which answers in grid
 * coordinates, so each converts by the widget's position. Nothing here tracks changes: after a new
 * row count or row height, place() and fitRowsAbove() have to run again.
 */
#include "platform/ui/DBGridEh_p.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace plat {

DBGridEh::Footer::Footer(DBGridEh *grid) : QWidget(grid), m_grid(grid)
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void DBGridEh::Footer::mousePressEvent(QMouseEvent *e)
{
    m_grid->setFocus(Qt::MouseFocusReason);
    e->accept();
}

void DBGridEh::Footer::contextMenuEvent(QContextMenuEvent *e)
{
    // The footer is a sibling of the viewport with another origin, so the position is mapped
    // through global coordinates.
    QContextMenuEvent forwarded(e->reason(), m_grid->viewport()->mapFromGlobal(e->globalPos()), e->globalPos(), e->modifiers());
    QApplication::sendEvent(m_grid->viewport(), &forwarded);
}

int DBGridEh::Footer::rowsHeight() const
{
    return m_rows * m_grid->defaultRowHeight();
}

void DBGridEh::Footer::place()
{
    if (m_rows == 0) {
        hide();
        return;
    }
    const QRect vp = m_grid->viewport()->geometry();
    const int h = qMin(rowsHeight(), vp.height());
    const int left = m_grid->indicatorShown() ? m_grid->m_indicator->geometry().left() : vp.left();
    // QRect::bottom() is top + height - 1, hence the + 1: a viewport at y 20 with height 200 has
    // bottom 219, and a footer of 40 starts at 180. The left edge takes in the indicator's strip
    // when it is shown.
    setGeometry(left, vp.bottom() + 1 - h, vp.right() + 1 - left, h);
    show();
    raise();
    update();
}

void DBGridEh::Footer::fitRowsAbove()
{
    // One row height for all rows: as many whole rows as the footer leaves room for.
    const int rowH = qMax(1, m_grid->defaultRowHeight());
    // With a viewport of 200, rows of 20 and two footer rows, (200 - 40) / 20 = 8 rows fit, and 50
    // records give a maximum of 42. At least one row counts as fitting, even when the footer
    // covers the whole viewport.
    const int fit = qMax(1, (m_grid->viewport()->height() - rowsHeight()) / rowH);
    const int max = qMax(0, m_grid->m_model->m_rows - fit);
    m_grid->verticalScrollBar()->setRange(0, max);
    m_grid->verticalScrollBar()->setPageStep(fit);
    m_grid->m_frozen->verticalScrollBar()->setRange(0, max);
}

void DBGridEh::Footer::alignRowsAbove()
{
    // At the end of its range Qt puts the last row at the bottom of the view, which is
    // behind the footer: keep the first row in view the scroll bar's row.
    if (m_rows == 0 || !m_grid->m_frozen)
        return;
    const int first = m_grid->verticalScrollBar()->value();
    for (QTableView *view : {static_cast<QTableView *>(m_grid), static_cast<QTableView *>(m_grid->m_frozen)}) {
        QHeaderView *rows = view->verticalHeader();
        // Skipping a view that is already aligned saves a repaint, and the count check keeps a
        // scroll value beyond the last row from being used as a section.
        if (first >= rows->count() || rows->offset() == rows->sectionPosition(rows->logicalIndex(first)))
            continue;
        rows->setOffsetToSectionPosition(first);
        view->viewport()->update();
    }
}

QRect DBGridEh::Footer::cell(const ColumnEh *column, int row, QRect &whole) const
{
    whole = QRect();
    if (!isVisible() || !column || column->grid() != m_grid || !column->visible() || row < 0 || row >= m_rows)
        return QRect();
    // Where the view that shows the column puts it.
    const int logical = column->index();
    const QRect vp = m_grid->viewport()->geometry();
    const FrozenView *frozenView = m_grid->m_frozen;
    // A column counts as frozen when the overlay is showing and does not hide it; its position
    // then comes from the overlay, which does not move with horizontal scrolling.
    const bool frozen = frozenView->isVisible() && !frozenView->isColumnHidden(logical);
    const int x = vp.left() + (frozen ? frozenView->columnViewportPosition(logical) : m_grid->columnViewportPosition(logical));
    const int rowH = m_grid->defaultRowHeight();
    whole = QRect(x, y() + row * rowH, m_grid->columnWidth(logical), rowH);
    // Scrolling columns never show under the frozen ones or past the rows' right edge.
    const int from = vp.left() + (frozen || !frozenView->isVisible() ? 0 : frozenView->width());
    return whole.intersected(QRect(from, y(), vp.right() + 1 - from, height()));
}

void DBGridEh::Footer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool threeD = m_grid->m_optionsEh & dghFixed3D;
    const int rowH = m_grid->defaultRowHeight();
    const QPoint origin = pos();
    // Zero when the footer starts at the viewport's left edge, in which case no indicator cells
    // are drawn.
    const int indicatorRight = m_grid->viewport()->geometry().left() - origin.x();
    p.fillRect(rect(), gridparts::kFixedFace);
    for (int row = 0; row < m_rows; ++row) {
        if (indicatorRight > 0)
            gridparts::drawFixedCell(&p, QRect(0, row * rowH, indicatorRight, rowH), threeD);
        for (ColumnEh *c : m_grid->visibleColumns()) {
            QRect cell;
            const QRect shown = this->cell(c, row, cell).translated(-origin);
            if (shown.isEmpty())
                continue;
            // The whole cell clipped to the part in view: a cut cell is drawn as cut.
            cell.translate(-origin);
            p.save();
            p.setClipRect(shown);
            gridparts::drawFixedCell(&p, cell, threeD);
            if (const QString text = c->footerText(row); !text.isEmpty()) {
                Canvas canvas(&p, m_grid->m_footerFont);
                canvas.drawCellText(cell.adjusted(2, 1, -2, -1), text, int(c->footer(row)->alignment() | Qt::AlignVCenter),
                                    c->footer(row)->isNumber());
            }
            p.restore();
        }
    }
}

bool DBGridEh::Footer::event(QEvent *e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    // A cut footer text shows whole, as a cut cell text does.
    auto *help = static_cast<QHelpEvent *>(e);
    // cell() answers in grid coordinates, so the pointer is moved there instead of moving every
    // cell.
    const QPoint at = help->pos() + pos();
    for (ColumnEh *c : m_grid->visibleColumns()) {
        for (int row = 0; row < m_rows; ++row) {
            QRect cell;
            const QRect shown = this->cell(c, row, cell);
            if (!shown.contains(at))
                continue;
            const QString text = c->footerText(row);
            // The 4 is the two-pixel margin paintEvent leaves on either side. Room is taken from
            // the part in view, so a text that fits its cell still counts as cut when the cell is
            // partly scrolled away.
            const int room = shown.width() - 4;
            if (!text.isEmpty() && QFontMetrics(m_grid->m_footerFont).horizontalAdvance(text) > room) {
                QToolTip::showText(help->globalPos(), text, this, shown.translated(-pos()));
                return true;
            }
        }
    }
    // Reached over empty space and over texts that fit, so a tip left from another cell goes away.
    QToolTip::hideText();
    e->ignore();
    return true;
}

} // namespace plat
