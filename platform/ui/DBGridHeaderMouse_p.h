#pragma once
// Presses on the grid's title rows (its own and the frozen overlay's) and on its row
// indicator: a press near a title's edge resizes; a title click raises the title events
// (and the title-button event for a title button); a title dragged past the drag distance
// moves its column when the grid allows moving, never a frozen or unmovable one, never
// across one; a press on the indicator makes its row current. Every press is also the
// grid's mouse-down event.

#include "platform/ui/DBGridEh.h"

#include <QPoint>

class QEvent;
class QHeaderView;
class QMouseEvent;
class QWidget;

namespace plat {

class DBGridEh::HeaderMouse {
public:
    explicit HeaderMouse(DBGridEh *grid) : m_grid(grid) {}

    // An event of the viewport vp of header h; true when it was taken.
    bool event(QWidget *vp, QHeaderView *h, QEvent *e);

private:
    bool canDrag(int index) const;
    bool dragMove(QHeaderView *h, QMouseEvent *e);
    // Where a column dragged from `from` lands with the pointer at x of h's viewport.
    int dropIndexAt(int from, int x, QHeaderView *h) const;

    DBGridEh *m_grid;
    int m_pressedSection = -1;
    QHeaderView *m_pressedHeader = nullptr;
    QPoint m_pressPos; // where a title was pressed, in its header's viewport
    bool m_dragging = false;
};

} // namespace plat
