/*
 * Keeps pixmaps by index and paints the built-in action icons in code instead of loading them.
 * createActionImages makes a transparent 16 by 16 pixmap for each index, lets drawIcon paint it
 * and appends it, so the loop's order is what ties an index to its picture. Skipping one would
 * shift the indexes after it. drawIcon works in pixel coordinates of that size and expects a fresh
 * painter with no brush set.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace plat {

ImageList::ImageList(QObject *owner, int width, int height) : QObject(owner), m_width(width), m_height(height) {}

int ImageList::add(const QPixmap &p)
{
    // Scaling keeps the proportions without padding: 32 by 16 in a 16 by 16 list becomes 16 by 8.
    // A null pixmap is stored too and takes an index.
    m_images.append(p.size() == QSize(m_width, m_height) ? p : p.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return count() - 1;
}

QPixmap ImageList::pixmap(int index) const
{
    // value gives a null pixmap for an index outside the list, including -1, so callers need no
    // range check.
    return m_images.value(index);
}

QIcon ImageList::icon(int index) const
{
    const QPixmap p = pixmap(index);
    return p.isNull() ? QIcon() : QIcon(p);
}

namespace {

// fold colours the three lines at y 5, 8 and 11, not the cut corner. The pen and brush stay
// changed on return, so an icon that draws more sets its own.
void document(QPainter &p, const QColor &fold)
{
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(Qt::white);
    QPolygon page({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)});
    p.drawPolygon(page);
    p.setPen(fold);
    for (int y = 5; y <= 11; y += 3)
        p.drawLine(5, y, 11, y);
}

QPen thick(const QColor &c, qreal w = 2.0)
{
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawIcon(QPainter &p, int i)
{
    const QColor green(0x20, 0x90, 0x30), red(0xC8, 0x20, 0x20), blue(0x20, 0x50, 0xC0), amber(0xD0, 0x90, 0x10);
    switch (i) {
    case 2: // add
        // The page goes first so that the plus lies on top of it.
        document(p, QColor(0xB0, 0xB0, 0xB0));
        p.setPen(thick(green, 2.5));
        p.drawLine(11, 8, 11, 15);
        p.drawLine(8, 11, 14, 11);
        return;
    case 3: { // edit: a pencil over a page
        document(p, QColor(0xB0, 0xB0, 0xB0));
        p.setPen(QColor(0x60, 0x40, 0x10));
        p.setBrush(amber);
        QPolygon pencil({QPoint(6, 13), QPoint(13, 6), QPoint(15, 8), QPoint(8, 15), QPoint(5, 15)});
        p.drawPolygon(pencil);
        return;
    }
    case 4: // delete
        p.setPen(thick(red, 2.5));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        return;
    case 6: { // undo: a curved arrow
        p.setPen(thick(blue));
        QPainterPath path;
        path.moveTo(4, 7);
        path.cubicTo(8, 2, 15, 5, 12, 12);
        p.drawPath(path);
        // Set only now because drawPath fills with the current brush, and the curve must stay a
        // bare line.
        p.setBrush(blue);
        p.drawPolygon(QPolygon({QPoint(2, 4), QPoint(7, 4), QPoint(4, 9)}));
        return;
    }
    case 7: // red entry: a page in red ink with a minus
        document(p, red);
        p.setPen(thick(red, 2.5));
        p.drawLine(8, 12, 15, 12);
        return;
    case 10: // transfer out: a page and an arrow leaving it
        document(p, QColor(0xB0, 0xB0, 0xB0));
        p.setPen(thick(blue));
        p.drawLine(6, 10, 14, 10);
        p.drawLine(11, 7, 14, 10);
        p.drawLine(11, 13, 14, 10);
        return;
    case 11: { // refresh: two arrows in a circle
        p.setPen(thick(green));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arcs span 30 to 180 and 210 to 360 degrees, leaving two 30-degree gaps.
        p.drawArc(QRect(3, 3, 10, 10), 30 * 16, 150 * 16);
        p.drawArc(QRect(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.setBrush(green);
        // Without a pen the arrowheads keep their exact size; the thick one would swell them.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(15, 5), QPoint(10, 7)}));
        p.drawPolygon(QPolygon({QPoint(6, 9), QPoint(6, 15), QPoint(1, 11)}));
        return;
    }
    case 12: // close: a door
        p.setPen(QColor(0x50, 0x30, 0x10));
        p.setBrush(QColor(0xA0, 0x70, 0x40));
        p.drawRect(4, 1, 8, 14);
        p.setBrush(amber);
        p.drawEllipse(QPoint(10, 8), 1, 1);
        return;
    case 16: // print: a printer with a sheet
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(0x90, 0x90, 0x98));
        // The body covers the lower edge of the upper sheet, and the sheet drawn next overlaps the
        // body, so the order matters.
        p.drawRoundedRect(QRect(1, 6, 14, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
        p.setPen(green);
        p.drawPoint(12, 8);
        return;
    case 17: // print preview: a page under a magnifier
        document(p, QColor(0xB0, 0xB0, 0xB0));
        p.setPen(thick(QColor(0x30, 0x30, 0x30), 1.5));
        p.setBrush(QColor(0xC8, 0xE0, 0xFF));
        p.drawEllipse(QRect(5, 5, 7, 7));
        p.setPen(thick(QColor(0x60, 0x40, 0x10), 2.5));
        p.drawLine(11, 11, 14, 14);
        return;
    case 18: // PDF: a page with a red band
        document(p, QColor(0xB0, 0xB0, 0xB0));
        p.fillRect(QRect(2, 9, 12, 5), red);
        return;
    case 19: // view: an eye
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(1, 4, 14, 8));
        p.setBrush(blue);
        p.drawEllipse(QPoint(8, 8), 3, 3);
        return;
    case 21: // find: a magnifier
        p.setPen(thick(QColor(0x30, 0x30, 0x30)));
        p.setBrush(QColor(0xC8, 0xE0, 0xFF));
        p.drawEllipse(QRect(2, 2, 8, 8));
        p.setPen(thick(QColor(0x60, 0x40, 0x10), 3));
        p.drawLine(10, 10, 14, 14);
        return;
    case 25: // verify: a tick
        p.setPen(thick(green, 2.5));
        p.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 12), QPoint(14, 3)}));
        return;
    case 29: // cancel verification: a tick struck through
        p.setPen(thick(green, 2));
        p.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 12), QPoint(14, 3)}));
        p.setPen(thick(red, 2));
        p.drawLine(3, 14, 14, 6);
        return;
    default: {
        // The remaining slots: page glyphs with a coloured band, distinct per index.
        const QColor band = QColor::fromHsv((i * 47) % 360, 160, 200);
        document(p, band);
        p.fillRect(QRect(3, 12, 11, 3), band);
        return;
    }
    }
}

} // namespace

ImageList *ImageList::createActionImages(QObject *owner)
{
    auto *list = new ImageList(owner, 16, 16);
    for (int i = 0; i < 30; ++i) {
        QPixmap pm(16, 16);
        // A new pixmap's contents are undefined until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawIcon(p, i);
        // Painting must end before add copies the pixmap.
        p.end();
        list->add(pm);
    }
    return list;
}

} // namespace plat
