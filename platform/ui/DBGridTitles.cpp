/*
 * Paints the title cells and turns mouse events on the title row and the row indicator into
 * clicks, row selection and column moves. headerEvent is the entry point: a press records section,
 * header and position, later moves go to titleDragMove, and the release either ends a drag or
 * raises the title click handlers. dropIndexAt serves both the drag and the release, so the bar
 * shown while dragging marks the place where the column lands. The title setters store their value
 * and then call the column's changed().
 */
#include "platform/ui/DBGridEh_p.h"

#include <utility>

namespace plat {

// ---------------------------------------------------------------- title row and sort markers

void DBGridEh::Header::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    ColumnEh *c = m_grid->m_columns->at(logical);
    if (!c)
        return;
    p->save();
    gridparts::drawFixedCell(p, rect, m_grid->m_optionsEh & dghFixed3D, pressed == logical);
    QRect text = rect.adjusted(3, 1, -3, -1);
    const SortMarker m = c->title()->sortMarker();
    if (m != SortMarker::None) {
        // The marker sits at the right edge; the caption keeps the rest.
        const int s = 7;
        // Taken from the full text area before its right side shrinks. In a section 100 wide from
        // x = 0, text ends at 96, the marker spans 90 to 96 and the caption then stops at 86.
        const QPoint mid(text.right() - s / 2, rect.center().y());
        text.setRight(text.right() - s - 3);
        QPolygon tri;
        if (m == SortMarker::Up)
            tri << QPoint(mid.x() - s / 2, mid.y() + 2) << QPoint(mid.x() + s / 2, mid.y() + 2) << QPoint(mid.x(), mid.y() - 3);
        else
            tri << QPoint(mid.x() - s / 2, mid.y() - 2) << QPoint(mid.x() + s / 2, mid.y() - 2) << QPoint(mid.x(), mid.y() + 3);
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x40, 0x40, 0x40));
        p->drawPolygon(tri);
        p->setRenderHint(QPainter::Antialiasing, false);
    }
    p->setFont(m_grid->m_titleFont);
    p->setPen(m_grid->m_titleFont.color());
    const Qt::Alignment h = c->title()->alignment() & Qt::AlignHorizontal_Mask;
    p->setClipRect(text);
    p->drawText(text, int(h | Qt::AlignVCenter), c->title()->caption());
    p->restore();
}

void ColumnTitleEh::setCaption(const QString &s)
{
    if (s == m_caption)
        return;
    m_caption = s;
    m_column->changed();
}

void ColumnTitleEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    m_column->changed();
}

void ColumnTitleEh::setSortMarker(SortMarker m)
{
    if (m == m_marker)
        return;
    m_marker = m;
    m_column->changed();
}

void ColumnTitleEh::setTitleButton(bool on)
{
    m_button = on;
    m_column->changed();
}

bool DBGridEh::headerEvent(QWidget *vp, QHeaderView *h, QEvent *e)
{
    const auto type = e->type();
    if (type == QEvent::MouseMove && h != m_indicator && h == m_pressedHeader && m_pressedSection >= 0)
        return titleDragMove(h, static_cast<QMouseEvent *>(e));
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *me = static_cast<QMouseEvent *>(e);
    const QPoint local = me->position().toPoint();
    const QPoint gridPos = vp->mapTo(this, local);

    if (h == m_indicator) {
        if (type == QEvent::MouseButtonDblClick) {
            doubleClicked(me, gridPos);
            return true;
        }
        if (type != QEvent::MouseButtonPress)
            return true;
        setFocus(Qt::MouseFocusReason);
        const int row = m_indicator->logicalIndexAt(local.y());
        if (row >= 0) {
            const int col = qMax(0, selectedIndex());
            selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        cellPressed(me, gridPos);
        return true;
    }

    // Title row. Presses near a section edge resize; the rest are title clicks.
    const int logical = h->logicalIndexAt(local.x());
    // For a section from 100 to 150 the grip covers x from 146 up and x up to 104. The first
    // section has no left grip, as no neighbour lies before it to resize.
    const bool onEdge = [&] {
        if (!(m_options & dgColumnResize) || logical < 0)
            return false;
        const int left = h->sectionViewportPosition(logical);
        const int right = left + h->sectionSize(logical);
        const int grip = 4;
        return local.x() >= right - grip || (local.x() <= left + grip && logical != h->logicalIndex(0));
    }();
    // No press is recorded here, so the release that follows a double click finds none and raises
    // no second title click.
    if (type == QEvent::MouseButtonDblClick) {
        if (onEdge)
            return false;
        doubleClicked(me, gridPos);
        return true;
    }
    if (type == QEvent::MouseButtonPress) {
        if (onEdge)
            return false;
        setFocus(Qt::MouseFocusReason);
        m_pressedSection = logical;
        m_pressedHeader = h;
        m_pressPos = local;
        m_dragging = false;
        if (ColumnEh *c = m_columns->at(logical); c && c->title()->titleButton() && me->button() == Qt::LeftButton) {
            static_cast<Header *>(h)->pressed = logical;
            h->viewport()->update();
        }
        cellPressed(me, gridPos);
        return true;
    }
    // Release
    if (m_pressedHeader != h || m_pressedSection < 0) {
        m_pressedSection = -1;
        return false;
    }
    // The press state is copied and cleared before a handler runs, so events that the handler sets
    // off do not see a press still in progress.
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
        QPointer<ColumnEh> c = m_columns->at(pressed);
        if (c && to != pressed) {
            m_columns->move(pressed, to);
            onColumnMoved(this, c, pressed, to);
        }
        return true;
    }
    if (me->button() != Qt::LeftButton || logical != pressed)
        return true;
    // The button handler may delete the column; the QPointer then turns null and the title click
    // is skipped.
    QPointer<ColumnEh> c = m_columns->at(logical);
    if (!c)
        return true;
    if (c->title()->titleButton())
        onTitleBtnClick(this, logical, c);
    if (c)
        onTitleClick(this, c);
    return true;
}

// ---------------------------------------------------------------- moving columns by their titles

bool DBGridEh::canDragColumn(int index) const
{
    ColumnEh *c = m_columns->at(index);
    // Frozen columns are counted among the visible ones: with m_frozenCols at 2, visible positions
    // 0 and 1 cannot be dragged, and a hidden column between them does not count.
    return m_columnMoving && c && c->visible() && c->movable() && visibleColumns().indexOf(c) >= m_frozenCols;
}

// Returns false until the left button is held and the pointer has gone far enough: with a drag
// distance of 10, 6 across and 4 down will do. From then on each move works out the drop place
// again.
bool DBGridEh::titleDragMove(QHeaderView *h, QMouseEvent *e)
{
    const QPoint local = e->position().toPoint();
    if (!m_dragging) {
        // Until the pointer has travelled, a press is a click in the making.
        if (!(e->buttons() & Qt::LeftButton) || !canDragColumn(m_pressedSection)
            || (local - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        m_dragging = true;
        static_cast<Header *>(h)->pressed = -1;
        h->viewport()->setCursor(Qt::ClosedHandCursor);
    }
    const int to = dropIndexAt(m_pressedSection, local.x(), h);
    // -1 shows no bar. Otherwise it stands on the target's last pixel when the column moves right
    // and on its first when it moves left.
    int marker = -1;
    if (to != m_pressedSection) {
        const int left = h->sectionViewportPosition(to);
        marker = to > m_pressedSection ? left + h->sectionSize(to) - 1 : left;
    }
    static_cast<Header *>(h)->dropMarker = marker;
    h->viewport()->update();
    return true;
}

// Dragging column 1 over column 3 gives 2 on its left half and 3 on its right half; dragging 4
// over 2 gives 2 on the left half and 3 on the right. The result is then held inside the range the
// column may move in.
int DBGridEh::dropIndexAt(int from, int x, QHeaderView *h) const
{
    // The column under the pointer; its far half puts the dragged one beyond it.
    int over = h->logicalIndexAt(x);
    if (over < 0)
        over = x < 0 ? 0 : m_columns->count() - 1;
    int to = over;
    if (over != from) {
        const bool farHalf = x >= h->sectionViewportPosition(over) + h->sectionSize(over) / 2;
        if (over > from && !farHalf)
            to = over - 1;
        else if (over < from && farHalf)
            to = over + 1;
    }
    // Never across a frozen column or one that stays put.
    const QList<ColumnEh *> vis = visibleColumns();
    auto fixed = [&](int i) {
        ColumnEh *c = m_columns->at(i);
        return !c->movable() || (c->visible() && vis.indexOf(c) < m_frozenCols);
    };
    // lo and hi widen from the dragged column until a fixed one stops them. With six columns and
    // only column 1 fixed, dragging 4 gives 2 to 5, so a drop on 0 becomes 2.
    int lo = from, hi = from;
    while (lo > 0 && !fixed(lo - 1))
        --lo;
    while (hi < m_columns->count() - 1 && !fixed(hi + 1))
        ++hi;
    return qBound(lo, to, hi);
}

// The bar is painted after the base class so that the sections do not cover it; it is 3 pixels
// wide, centred on dropMarker.
void DBGridEh::Header::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    if (dropMarker < 0)
        return;
    QPainter p(viewport());
    p.fillRect(QRect(dropMarker - 1, 0, 3, viewport()->height()), QColor(0x20, 0x20, 0x20));
}

} // namespace plat
