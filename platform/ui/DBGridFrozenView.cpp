/*
 * Sets up the view that shows the frozen columns over the grid and hands its input back to the
 * grid. Presses first run through QTableView, which updates the selection, and then reach the grid
 * in grid coordinates; the wheel and the popup menu are sent to the grid's viewport. Its vertical
 * range is copied from the grid's scroll bar when there is a footer, so both views can reach the
 * same rows.
 */
#include "platform/ui/DBGridEh_p.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace plat {

DBGridEh::FrozenView::FrozenView(DBGridEh *grid) : QTableView(grid), m_grid(grid)
{
    // The keyboard focus belongs to the grid, which the press handler gives it explicitly.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalHeader(new Header(grid, this));
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Otherwise Qt would scroll this view by itself when the current index changes, apart from the
    // grid.
    setAutoScroll(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
}

void DBGridEh::FrozenView::mousePressEvent(QMouseEvent *e)
{
    QTableView::mousePressEvent(e);
    m_grid->setFocus(Qt::MouseFocusReason);
    m_grid->cellPressed(e, viewport()->mapTo(m_grid, e->position().toPoint()));
}

void DBGridEh::FrozenView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    m_grid->doubleClicked(e, viewport()->mapTo(m_grid, e->position().toPoint()));
}

// The base class is left out on purpose of its drag handling: moving with the button down does not
// change the selection.
void DBGridEh::FrozenView::mouseMoveEvent(QMouseEvent *) {}

void DBGridEh::FrozenView::contextMenuEvent(QContextMenuEvent *e)
{
    // The overlay's viewport lies exactly over the grid's: same coordinates.
    QContextMenuEvent forwarded(e->reason(), e->pos(), e->globalPos(), e->modifiers());
    QApplication::sendEvent(m_grid->viewport(), &forwarded);
}

QItemSelectionModel::SelectionFlags DBGridEh::FrozenView::selectionCommand(const QModelIndex &, const QEvent *) const
{
    // The same command whatever the event, so Ctrl and Shift have no effect on a press here.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void DBGridEh::FrozenView::wheelEvent(QWheelEvent *e)
{
    QApplication::sendEvent(m_grid->viewport(), e);
}

bool DBGridEh::FrozenView::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip)
        return m_grid->m_delegate->toolTip(this, static_cast<QHelpEvent *>(e));
    return QTableView::viewportEvent(e);
}

void DBGridEh::FrozenView::updateGeometries()
{
    QTableView::updateGeometries();
    // Rows above a footer scroll further than this view would reckon by itself.
    if (m_grid->m_footer && m_grid->m_footer->rows() > 0) {
        // Has to follow the base call, which computes its own range and would overwrite this one.
        verticalScrollBar()->setRange(0, m_grid->verticalScrollBar()->maximum());
        m_grid->m_footer->alignRowsAbove();
    }
}

} // namespace plat
