#pragma once
// The frozen columns' overlay: a second view over the grid's model and selection model,
// lying over the grid's leading columns with its own title row, its rows scrolled with the
// grid's. Presses, double clicks, the popup menu, the wheel and tool tips go to the grid.

#include "platform/ui/DBGridDelegate_p.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DBGridFooter_p.h"
#include "platform/ui/DBGridHeader_p.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

namespace plat {

class DBGridEh::FrozenView : public QTableView {
public:
    explicit FrozenView(DBGridEh *grid) : QTableView(grid), m_grid(grid)
    {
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
        setAutoScroll(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        QTableView::mousePressEvent(e);
        m_grid->setFocus(Qt::MouseFocusReason);
        m_grid->cellPressed(e, viewport()->mapTo(m_grid, e->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        QTableView::mouseDoubleClickEvent(e);
        m_grid->doubleClicked(e, viewport()->mapTo(m_grid, e->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The overlay's viewport lies exactly over the grid's: same coordinates.
        QContextMenuEvent forwarded(e->reason(), e->pos(), e->globalPos(), e->modifiers());
        QApplication::sendEvent(m_grid->viewport(), &forwarded);
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override
    {
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    void wheelEvent(QWheelEvent *e) override { QApplication::sendEvent(m_grid->viewport(), e); }
    bool viewportEvent(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip)
            return m_grid->m_delegate->toolTip(this, static_cast<QHelpEvent *>(e));
        return QTableView::viewportEvent(e);
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        // Rows above a footer scroll further than this view would reckon by itself.
        if (m_grid->m_footer && m_grid->m_footer->rows() > 0) {
            verticalScrollBar()->setRange(0, m_grid->verticalScrollBar()->maximum());
            m_grid->m_footer->alignRowsAbove();
        }
    }

private:
    DBGridEh *m_grid;
};

} // namespace plat
