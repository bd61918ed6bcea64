#pragma once
// The grid's row indicator: a vertical header of fixed cells with a triangle at the
// current row. Presses on it are DBGridEh::HeaderMouse's.

#include "platform/ui/DBGridDrawing_p.h"
#include "platform/ui/DBGridEh.h"

#include <QHeaderView>
#include <QPainter>

namespace plat {

class DBGridEh::Indicator : public QHeaderView {
public:
    Indicator(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
    {
        setSectionsClickable(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }
    QSize sizeHint() const override { return QSize(12, QHeaderView::sizeHint().height()); }

protected:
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

} // namespace plat
