#pragma once
// The grid's footer rows: a widget over the bottom of the grid's rows (which scroll only as
// far as it leaves room for) that paints a cell under every visible column where the views
// put the column, frozen ones with their columns, and shows a cut text whole as a tool tip.
// It keeps how many rows there are; the texts are the columns' footers.

#include "platform/ui/DBGridEh.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

namespace plat {

class DBGridEh::Footer : public QWidget {
public:
    explicit Footer(DBGridEh *grid) : QWidget(grid), m_grid(grid)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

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
    void mousePressEvent(QMouseEvent *e) override
    {
        m_grid->setFocus(Qt::MouseFocusReason);
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        QContextMenuEvent forwarded(e->reason(), m_grid->viewport()->mapFromGlobal(e->globalPos()), e->globalPos(), e->modifiers());
        QApplication::sendEvent(m_grid->viewport(), &forwarded);
    }

private:
    DBGridEh *m_grid;
    int m_rows = 0;
};

} // namespace plat
