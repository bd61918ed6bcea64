/*
 * Paints the narrow strip of fixed cells beside the rows and marks the grid's current row.
 */
#include "platform/ui/DBGridEh_p.h"

namespace plat {

DBGridEh::Indicator::Indicator(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
{
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
}

QSize DBGridEh::Indicator::sizeHint() const
{
    return QSize(12, QHeaderView::sizeHint().height());
}

void DBGridEh::Indicator::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    p->save();
    gridparts::drawFixedCell(p, rect, m_grid->m_optionsEh & dghFixed3D);
    // Without a current index the row is -1, which matches no section, so no triangle is drawn.
    if (logical == m_grid->currentIndex().row()) {
        const QPoint c = rect.center();
        QPolygon tri;
        // Points right, 4 pixels from base to tip and 8 from corner to corner.
        tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        p->drawPolygon(tri);
    }
    p->restore();
}

QSize DBGridEh::Indicator::sectionSizeFromContents(int) const
{
    return QSize(12, m_grid->defaultRowHeight());
}

} // namespace plat
