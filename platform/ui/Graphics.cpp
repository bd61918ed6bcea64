/*
 * Turns Windows font names, colour values and check boxes into Qt fonts and drawing. Substitutions
 * are registered before makeFont builds a font, so the family names can resolve to the faces
 * listed here. Canvas borrows a painter: its drawing calls do nothing without one, while measuring
 * text needs only the font. One-line cell text is first shortened to the cell's width and then
 * goes through drawText, which clips it and restores the painter's state.
 */
#include "platform/ui/Graphics.h"

#include "platform/ui/Screen.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace plat {

void installFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Latin text keeps a plain sans face; Chinese falls back to the CJK faces.
    const QStringList sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList song = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Serif CJK SC")};
    // The narrow bitmap face of old forms: at the same height plain DejaVu Sans is a sixth
    // wider than the 宋体 beside it, where the original was about as wide.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), QStringList{QStringLiteral("DejaVu Sans Condensed")} + sans);
    for (const QString &name : {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")})
        QFont::insertSubstitutions(name, sans);
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"), QStringLiteral("NSimSun")})
        QFont::insertSubstitutions(name, song);
}

Font makeFont(const QString &family, int charHeight)
{
    installFontSubstitutions();
    QFont f(family);
    // Integer division drops the fraction: height 13 at 120 dots per inch gives 1560 / 96 = 16.
    // The minimum of 1 is there because Qt rejects a pixel size of 0 or less.
    f.setPixelSize(qMax(1, charHeight * Screen::pixelsPerInch() / 96));
    return Font(f);
}

QColor colorFromTColor(quint32 value)
{
    // Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is
    // ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 toTColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void paintCheckBox(QPainter *p, const QRect &box, CheckBoxState state, bool enabled, bool flat)
{
    if (!p || box.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    // A one-pixel outline from drawRect reaches one pixel past the rectangle, so a 13 by 13 box
    // uses 12 by 12 to stay inside.
    const QRect r = box.adjusted(0, 0, -1, -1);
    p->fillRect(r, enabled ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0));
    if (flat) {
        p->setPen(enabled ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
        p->drawRect(r);
    } else {
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(QColor(0xF0, 0xF0, 0xF0));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        p->setPen(QColor(0x40, 0x40, 0x40));
        p->drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
        p->drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
    }
    const QColor mark = enabled ? QColor(Qt::black) : QColor(0x90, 0x90, 0x90);
    if (state == CheckBoxState::Checked) {
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(mark, qMax(1.5, r.width() / 6.0));
        p->setPen(pen);
        QPainterPath path;
        // For a 13-pixel box at the origin the tick runs from (2.4, 6) through about (5.1, 9) to
        // (9.6, 3).
        const QRectF in = QRectF(r).adjusted(r.width() * 0.2, r.height() * 0.25, -r.width() * 0.2, -r.height() * 0.25);
        path.moveTo(in.left(), in.center().y());
        path.lineTo(in.left() + in.width() * 0.38, in.bottom());
        path.lineTo(in.right(), in.top());
        p->drawPath(path);
    } else if (state == CheckBoxState::Grayed) {
        // In a 13-pixel box this is a 7 by 7 square with three pixels left on each side.
        p->fillRect(r.adjusted(3, 3, -2, -2), QColor(0x90, 0x90, 0x90));
    }
    p->restore();
}

Canvas::Canvas(QPainter *painter, const Font &font) : m_painter(painter), m_font(font) {}

void Canvas::fillRect(const QRect &r)
{
    if (m_painter)
        m_painter->fillRect(r, m_brush);
}

void Canvas::drawText(const QRect &r, const QString &text, int flags)
{
    if (!m_painter || r.isEmpty())
        return;
    m_painter->save();
    // Intersecting keeps a clip the caller has already set, instead of widening it to r.
    m_painter->setClipRect(r, Qt::IntersectClip);
    m_painter->setFont(m_font);
    m_painter->setPen(m_font.color());
    m_painter->drawText(r, flags, text);
    m_painter->restore();
}

QString fittedCellText(const QFontMetrics &metrics, const QString &text, int width, bool number)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The hash marks are not measured; in a cell narrower than they are, drawText's clip cuts
    // them.
    return number ? QStringLiteral("###") : metrics.elidedText(text, Qt::ElideRight, width);
}

void Canvas::drawCellText(const QRect &r, const QString &text, int flags, bool number)
{
    // Wrapped text may use several lines, so it is not shortened and number has no effect.
    if (flags & Qt::TextWordWrap)
        return drawText(r, text, flags);
    drawText(r, fittedCellText(QFontMetrics(m_font), text, r.width(), number), flags);
}

void Canvas::drawCheckBox(const QRect &box, CheckBoxState state, bool enabled, bool flat)
{
    paintCheckBox(m_painter, box, state, enabled, flat);
}

QSize Canvas::textExtent(const QString &text) const
{
    // The height is one line of the font whatever the text, even when it is empty.
    const QFontMetrics fm(m_font);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

} // namespace plat
