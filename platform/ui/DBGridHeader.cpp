/*
 * Draws the title cells and sizes the title row. The two public fields, pressed and dropMarker,
 * are set from the mouse handling, which then asks for a repaint; painting just reads them.
 */
#include "platform/ui/DBGridEh_p.h"

#include <QFontMetrics>
#include <QPainter>

namespace plat {

DBGridEh::Header::Header(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(4);
}

QSize DBGridEh::Header::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height follows the title font, with 6 pixels to spare, and not the style's own header
    // height.
    s.setHeight(QFontMetrics(m_grid->m_titleFont).height() + 6);
    return s;
}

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
        const QPoint mid(text.right() - s / 2, rect.center().y());
        // The marker spans 7 pixels and 3 more separate it from the caption: with a text right
        // edge of 100 the triangle covers 94 to 100 and the caption ends at 90.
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
    // Clipping keeps a long caption off the sort marker; the restore below lifts it for the next
    // section.
    p->setClipRect(text);
    p->drawText(text, int(h | Qt::AlignVCenter), c->title()->caption());
    p->restore();
}

void DBGridEh::Header::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    if (dropMarker < 0)
        return;
    QPainter p(viewport());
    // Drawn after the sections so that it lies on top of them; a marker at 40 fills the pixels 39
    // to 41.
    p.fillRect(QRect(dropMarker - 1, 0, 3, viewport()->height()), QColor(0x20, 0x20, 0x20));
}

} // namespace plat
