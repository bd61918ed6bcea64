#pragma once
// How the grid draws its fixed cells (titles, the row indicator, footer cells): shared by
// the parts that draw them. Only the grid's own sources include this.

#include <QColor>
#include <QPainter>
#include <QRect>

namespace plat::gridparts {

inline const QColor kFixedFace(0xF0, 0xF0, 0xF0);
inline const QColor kLine(0xC0, 0xC0, 0xC0);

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
