#pragma once
// The parts the grid is made of, each a class of its own whose members are in its own file:
// the title row (DBGridHeader.cpp) and what presses on it and on the indicator do
// (DBGridHeaderMouse.cpp), the row indicator (DBGridIndicator.cpp), the frozen columns'
// overlay (DBGridFrozenView.cpp), the cells' drawing and tool tips (DBGridDelegate.cpp) and
// the footer rows (DBGridFooter.cpp); and how fixed cells are drawn, which they share. Only
// the grid's own sources include this.

#include "platform/ui/DBGridEh.h"

#include <QHeaderView>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <exception>

class QAbstractItemView;
class QContextMenuEvent;
class QHelpEvent;
class QMouseEvent;

namespace plat::gridparts {

inline const QColor kFixedFace(0xF0, 0xF0, 0xF0);
inline const QColor kLine(0xC0, 0xC0, 0xC0);

// QRect's right and bottom are inclusive, so the edges lie inside the cell. In 3D the bottom and
// right lines come last and win the shared corners; pressing swaps light and dark. Flat cells get
// only bottom and right lines, so neighbours share one line instead of doubling it. The painter's
// pen is left changed.
inline void drawFixedCell(QPainter *p, const QRect &r, bool threeD, bool pressed = false)
{
    p->fillRect(r, kFixedFace);
    if (threeD) {
        p->setPen(pressed ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(pressed ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    } else {
        p->setPen(kLine);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    }
}

} // namespace plat::gridparts

namespace plat {

// The title row: a header view that draws each column's caption, its sort marker, a pressed
// title button and, while a title is dragged, where it would land. The grid and its frozen
// overlay each have one.
class DBGridEh::Header : public QHeaderView {
public:
    Header(DBGridEh *grid, QWidget *parent);
    QSize sizeHint() const override;

    int pressed = -1;
    int dropMarker = -1; // x of the insertion mark while a title is dragged, -1: none

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    DBGridEh *m_grid;
};

// Presses on the title rows (the grid's and the frozen overlay's) and on the row indicator:
// a press near a title's edge resizes; a title click raises the title events (and the
// title-button event for a title button); a title dragged past the drag distance moves its
// column when the grid allows moving, never a frozen or unmovable one, never across one; a
// press on the indicator makes its row current. Every press is also the grid's mouse-down
// event.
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

// The row indicator: a vertical header of fixed cells with a triangle at the current row.
class DBGridEh::Indicator : public QHeaderView {
public:
    Indicator(DBGridEh *grid, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    // Section texts would cost a model call per row; the indicator has none.
    QSize sectionSizeFromContents(int logical) const override;

private:
    DBGridEh *m_grid;
};

// The frozen columns' overlay: a second view over the grid's model and selection model,
// lying over the grid's leading columns with its own title row, its rows scrolled with the
// grid's. Presses, double clicks, the popup menu, the wheel and tool tips go to the grid.
class DBGridEh::FrozenView : public QTableView {
public:
    explicit FrozenView(DBGridEh *grid);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override;
    void wheelEvent(QWheelEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void updateGeometries() override;

private:
    DBGridEh *m_grid;
};

// The cells: how each is drawn and what its tool tip shows, for the grid and its frozen
// overlay. With the painted record as the data set's active one, the grid's cell-parameter
// event and then the column's give the font, background and text; the grid's own drawing
// (unless switched off) and its cell-drawing event follow. An error of an event while
// painting is reported after the paint, once while the same error repeats.
class DBGridEh::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGridEh *grid);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

    // A tool tip event on one of the grid's views: a cut cell text shows whole.
    bool toolTip(QAbstractItemView *view, QHelpEvent *e) const;
    // New rows: an event's error is worth a report again.
    void forgetReportedError() { m_reportedError.clear(); }

private:
    void paintCell(QPainter *p, const QRect &rect, int column, int row, GridDrawState state) const;
    void fillCellParams(ColumnEh *col, GridDrawState state, bool hasRecord, ColCellParamsEh &params) const;
    void paintFailed(std::exception_ptr e) const;

    DBGridEh *m_grid;
    mutable QString m_reportedError;
};

// The footer rows: a widget over the bottom of the grid's rows (which scroll only as far as
// it leaves room for) that paints a cell under every visible column where the views put the
// column, frozen ones with their columns, and shows a cut text whole as a tool tip. It keeps
// how many rows there are; the texts are the columns' footers.
class DBGridEh::Footer : public QWidget {
public:
    explicit Footer(DBGridEh *grid);

    int rows() const { return m_rows; }
    void setRows(int n) { m_rows = n; } // the grid lays itself out again after
    // The rows' height: one row height each.
    int rowsHeight() const;
    // Over the bottom of the grid's rows, or hidden without rows.
    void place();
    // The grid's scroll range: as many whole rows as the footer leaves room for.
    void fitRowsAbove();
    // The first row in view stays the scroll bar's row, also at the end of the range.
    void alignRowsAbove();
    // The part in view of a column's cell in footer row `row`, and the whole cell, in grid
    // coordinates (empty when not shown).
    QRect cell(const ColumnEh *column, int row, QRect &whole) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    DBGridEh *m_grid;
    int m_rows = 0;
};

} // namespace plat
