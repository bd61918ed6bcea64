/*
 * Draws the gray fixed cells and sends input that lands on the helper widgets back to the grid.
 * Each helper keeps a plain pointer to its grid and reads options, fonts and row height from it
 * when needed, so a changed setting shows at the next paint or layout. The frozen view handles a
 * press itself first, then passes it on in the grid's coordinates; its wheel and context menu
 * events go to the grid's viewport. Rows under the grid and the frozen view must share one height
 * and one scroll range, or the two halves of a row drift apart.
 */
#pragma once
// The grid's private helpers: the title header, the row indicator, the cell delegate and
// the frozen-column overlay, and the drawing of fixed cells they share. Only the grid's
// own sources include this.

#include "platform/ui/DBGridEh.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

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

// ---------------------------------------------------------------- header (title row)

class DBGridEh::Header : public QHeaderView {
public:
    Header(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        // Lets a column be narrowed to 4 pixels, whatever minimum the style would set.
        setMinimumSectionSize(4);
    }

    // The height follows the title font alone: a font 15 pixels high gives a header of 21.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(QFontMetrics(m_grid->m_titleFont).height() + 6);
        return s;
    }

    int pressed = -1;
    int dropMarker = -1; // x of the insertion mark while a title is dragged, -1: none

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- row indicator

class DBGridEh::Indicator : public QHeaderView {
public:
    Indicator(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
    {
        setSectionsClickable(false);
        // Row heights cannot be dragged: fitRowsAboveFooter() counts on one height for all rows.
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }
    QSize sizeHint() const override { return QSize(12, QHeaderView::sizeHint().height()); }

protected:
    // The mark is looked up at paint time, and an invalid current index has row -1, which matches
    // no section. In a 12 by 18 cell at the origin the center is (5, 8), so the triangle runs (3,
    // 4), (3, 12), (7, 8) and points right.
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        p->save();
        gridparts::drawFixedCell(p, rect, m_grid->m_optionsEh & dghFixed3D);
        if (logical == m_grid->currentIndex().row()) {
            const QPoint c = rect.center();
            QPolygon tri;
            tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            p->drawPolygon(tri);
        }
        p->restore();
    }
    // Section texts would cost a model call per row; the indicator has none.
    QSize sectionSizeFromContents(int) const override { return QSize(12, m_grid->defaultRowHeight()); }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- cell delegate

class DBGridEh::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    // A constant size, so measuring rows or columns never asks the model for data.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(64, m_grid->defaultRowHeight());
    }
    // Without an editor widget, Qt's own in-place editing cannot start on a cell.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- frozen overlay

class DBGridEh::FrozenView : public QTableView {
public:
    explicit FrozenView(DBGridEh *grid) : QTableView(grid), m_grid(grid)
    {
        // Keyboard focus stays with the grid, which is the one to handle keys.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalHeader(new Header(grid, this));
        verticalHeader()->hide();
        // The bars are hidden but still in use: the vertical one holds the scroll position that is
        // kept in step with the grid's.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Otherwise a change of the current cell could scroll this view on its own, away from the
        // grid.
        setAutoScroll(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
    }

protected:
    // The base class goes first, so this view's selection is already set when the grid reacts. The
    // event still carries this viewport's coordinates, hence the separate point mapped to the
    // grid.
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
    // The base class would move the selection along with a drag; here moves do nothing.
    void mouseMoveEvent(QMouseEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The overlay's viewport lies exactly over the grid's: same coordinates.
        QContextMenuEvent forwarded(e->reason(), e->pos(), e->globalPos(), e->modifiers());
        QApplication::sendEvent(m_grid->viewport(), &forwarded);
    }
    // A click replaces the selection with the clicked row, so Ctrl and Shift neither extend nor
    // clear it here.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override
    {
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    void wheelEvent(QWheelEvent *e) override { QApplication::sendEvent(m_grid->viewport(), e); }
    bool viewportEvent(QEvent *e) override
    {
        // The help event's position belongs to this viewport, so the grid is told which view to
        // look it up in.
        if (e->type() == QEvent::ToolTip)
            return m_grid->cellToolTip(this, static_cast<QHelpEvent *>(e));
        return QTableView::viewportEvent(e);
    }
    // The base class sets the scroll range from this view's own height, which knows nothing of the
    // footer. So the grid's maximum is copied after that call, and the rows are aligned last, once
    // the range is right.
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        // Rows above a footer scroll further than this view would reckon by itself.
        if (m_grid->m_footerRows > 0) {
            verticalScrollBar()->setRange(0, m_grid->verticalScrollBar()->maximum());
            m_grid->alignRowsAboveFooter();
        }
    }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- footer rows

// Sits over the bottom of the grid's rows (which scroll only as far as it leaves room
// for) and paints a cell under every visible column where the views put the column.
class DBGridEh::Footer : public QWidget {
public:
    explicit Footer(DBGridEh *grid) : QWidget(grid), m_grid(grid)
    {
        // Qt does not erase the background under this attribute, so paintEvent() must cover the
        // whole widget; it fills its rectangle first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;
    // Accepting stops the press from passing to the parent grid: a click on the footer only moves
    // the focus.
    void mousePressEvent(QMouseEvent *e) override
    {
        m_grid->setFocus(Qt::MouseFocusReason);
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // Unlike the frozen view, the footer starts elsewhere than the grid's viewport, so the
        // position goes through global coordinates. With the footer's top 164 pixels below the
        // viewport's, a point at y 5 arrives as y 169.
        QContextMenuEvent forwarded(e->reason(), m_grid->viewport()->mapFromGlobal(e->globalPos()), e->globalPos(), e->modifiers());
        QApplication::sendEvent(m_grid->viewport(), &forwarded);
    }

private:
    DBGridEh *m_grid;
};

} // namespace plat
