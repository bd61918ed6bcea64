/*
 * Turns raw mouse events of the title rows and the row indicator into row selection, title clicks
 * and column moves. A title press records the section, its header and the position; later moves
 * may turn that press into a drag, and the release clears the record and ends in either a column
 * move or a click. A result of false leaves the event to the header view, which is how edge
 * presses come to resize. The drop position is computed by dropIndexAt() for both the marker and
 * the final move, so the two agree.
 */
#include "platform/ui/DBGridEh_p.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <utility>

namespace plat {

bool DBGridEh::HeaderMouse::event(QWidget *vp, QHeaderView *h, QEvent *e)
{
    const auto type = e->type();
    if (type == QEvent::MouseMove && h != m_grid->m_indicator && h == m_pressedHeader && m_pressedSection >= 0)
        return dragMove(h, static_cast<QMouseEvent *>(e));
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *me = static_cast<QMouseEvent *>(e);
    const QPoint local = me->position().toPoint();
    const QPoint gridPos = vp->mapTo(m_grid, local);

    if (h == m_grid->m_indicator) {
        if (type == QEvent::MouseButtonDblClick) {
            m_grid->doubleClicked(me, gridPos);
            return true;
        }
        if (type != QEvent::MouseButtonPress)
            return true;
        m_grid->setFocus(Qt::MouseFocusReason);
        const int row = m_grid->m_indicator->logicalIndexAt(local.y());
        if (row >= 0) {
            // Keeps the grid's selected column while changing the row; a negative index, meaning
            // none, becomes column 0.
            const int col = qMax(0, m_grid->selectedIndex());
            m_grid->selectionModel()->setCurrentIndex(m_grid->m_model->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        m_grid->cellPressed(me, gridPos);
        return true;
    }

    // Title row. Presses near a section edge resize; the rest are title clicks.
    const int logical = h->logicalIndexAt(local.x());
    // For a section from 100 to 180 the grips are x up to 104 and x from 176. The first section in
    // view order has no left grip, since there is no column before it to resize.
    const bool onEdge = [&] {
        if (!(m_grid->m_options & dgColumnResize) || logical < 0)
            return false;
        const int left = h->sectionViewportPosition(logical);
        const int right = left + h->sectionSize(logical);
        const int grip = 4;
        return local.x() >= right - grip || (local.x() <= left + grip && logical != h->logicalIndex(0));
    }();
    if (type == QEvent::MouseButtonDblClick) {
        if (onEdge)
            return false;
        m_grid->doubleClicked(me, gridPos);
        return true;
    }
    if (type == QEvent::MouseButtonPress) {
        if (onEdge)
            return false;
        m_grid->setFocus(Qt::MouseFocusReason);
        // A press beyond the last title stores -1, which the move and release branches read as no
        // title pressed.
        m_pressedSection = logical;
        m_pressedHeader = h;
        m_pressPos = local;
        m_dragging = false;
        if (ColumnEh *c = m_grid->m_columns->at(logical); c && c->title()->titleButton() && me->button() == Qt::LeftButton) {
            static_cast<Header *>(h)->pressed = logical;
            h->viewport()->update();
        }
        m_grid->cellPressed(me, gridPos);
        return true;
    }
    // Release
    if (m_pressedHeader != h || m_pressedSection < 0) {
        m_pressedSection = -1;
        return false;
    }
    // The press is copied out and cleared before any handler runs, so a handler that starts new
    // mouse input does not meet a stale press.
    const int pressed = m_pressedSection;
    const bool dragged = std::exchange(m_dragging, false);
    m_pressedSection = -1;
    m_pressedHeader = nullptr;
    static_cast<Header *>(h)->pressed = -1;
    static_cast<Header *>(h)->dropMarker = -1;
    h->viewport()->unsetCursor();
    h->viewport()->update();
    if (dragged) {
        // A drag ends in a move, never in a title click.
        const int to = dropIndexAt(pressed, local.x(), h);
        // A QPointer, because the move or a handler may delete the column; it then reads as null.
        QPointer<ColumnEh> c = m_grid->m_columns->at(pressed);
        if (c && to != pressed) {
            m_grid->m_columns->move(pressed, to);
            m_grid->onColumnMoved(m_grid, c, pressed, to);
        }
        return true;
    }
    if (me->button() != Qt::LeftButton || logical != pressed)
        return true;
    QPointer<ColumnEh> c = m_grid->m_columns->at(logical);
    if (!c)
        return true;
    if (c->title()->titleButton())
        m_grid->onTitleBtnClick(m_grid, logical, c);
    // Checked again, as the button handler just above may have deleted the column.
    if (c)
        m_grid->onTitleClick(m_grid, c);
    return true;
}

// Moving columns by their titles.

bool DBGridEh::HeaderMouse::canDrag(int index) const
{
    ColumnEh *c = m_grid->m_columns->at(index);
    // The frozen columns are the first m_frozenCols visible ones, so the place among visible
    // columns is compared, not the column index.
    return m_grid->m_columnMoving && c && c->visible() && c->movable() && m_grid->visibleColumns().indexOf(c) >= m_grid->m_frozenCols;
}

bool DBGridEh::HeaderMouse::dragMove(QHeaderView *h, QMouseEvent *e)
{
    const QPoint local = e->position().toPoint();
    if (!m_dragging) {
        // Until the pointer has travelled, a press is a click in the making.
        if (!(e->buttons() & Qt::LeftButton) || !canDrag(m_pressedSection)
            || (local - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        m_dragging = true;
        static_cast<Header *>(h)->pressed = -1;
        h->viewport()->setCursor(Qt::ClosedHandCursor);
    }
    const int to = dropIndexAt(m_pressedSection, local.x(), h);
    int marker = -1;
    if (to != m_pressedSection) {
        const int left = h->sectionViewportPosition(to);
        // The mark goes on the far edge when moving right and on the near edge when moving left:
        // with columns 50 wide, moving 0 to 2 marks x 149, and moving 3 to 1 marks x 50.
        marker = to > m_pressedSection ? left + h->sectionSize(to) - 1 : left;
    }
    static_cast<Header *>(h)->dropMarker = marker;
    h->viewport()->update();
    return true;
}

int DBGridEh::HeaderMouse::dropIndexAt(int from, int x, QHeaderView *h) const
{
    // The column under the pointer; its far half puts the dragged one beyond it.
    int over = h->logicalIndexAt(x);
    if (over < 0)
        over = x < 0 ? 0 : m_grid->m_columns->count() - 1;
    int to = over;
    if (over != from) {
        // With columns 50 wide and column 0 dragged over column 2 (100 to 149), x 110 is in the
        // near half and gives 1, while x 130 gives 2. Dragged from the right the halves swap:
        // column 3 over column 1 gives 1 at x 60 and 2 at x 80.
        const bool farHalf = x >= h->sectionViewportPosition(over) + h->sectionSize(over) / 2;
        if (over > from && !farHalf)
            to = over - 1;
        else if (over < from && farHalf)
            to = over + 1;
    }
    // Never across a frozen column or one that stays put.
    const QList<ColumnEh *> vis = m_grid->visibleColumns();
    auto fixed = [&](int i) {
        ColumnEh *c = m_grid->m_columns->at(i);
        return !c->movable() || (c->visible() && vis.indexOf(c) < m_grid->m_frozenCols);
    };
    // The reachable range grows from the dragged column until a fixed one stops it on either side.
    // With column 1 unmovable and column 3 dragged, lo ends at 2, so a drop over column 0 lands at
    // 2. Hidden unmovable columns stop it too.
    int lo = from, hi = from;
    while (lo > 0 && !fixed(lo - 1))
        --lo;
    while (hi < m_grid->m_columns->count() - 1 && !fixed(hi + 1))
        ++hi;
    return qBound(lo, to, hi);
}

} // namespace plat
