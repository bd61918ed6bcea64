/*
 * Paints text, rectangles and lines, given in points, on a paged device through QPainter.
 * drawText() gathers glyphs into a pending run, which flush() sends when the face or colour
 * changes and before other painting, a new page or the end, so that things are painted in the
 * order of the calls. Measuring and drawing both take their advances from glyphsOf(), which leaves
 * its result in m_textGlyphs and m_textWidths until the next call. Painting belongs between
 * begin() and end().
 */
#include "platform/print/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

namespace plat {

PainterCanvas::PainterCanvas(QPagedPaintDevice *device, const QString &family)
    : m_device(device), m_k(device->logicalDpiY() / 72.0), m_family(family), m_glyphs([&family] {
          QFont f(family);
          f.setStyleHint(QFont::SansSerif);
          return QRawFont::fromFont(f);
      }())
{
}

PainterCanvas::~PainterCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool PainterCanvas::begin()
{
    if (!m_painter.begin(m_device))
        return false;
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    return true;
}

bool PainterCanvas::end()
{
    flush();
    return m_painter.end();
}

QSizeF PainterCanvas::pageSize() const
{
    return QSizeF(m_device->width() / m_k, m_device->height() / m_k);
}

// A face is found again by its exact size and weight. Entries are only appended, so an index
// handed out earlier stays valid.
int PainterCanvas::face(double pointSize, bool bold)
{
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i].pointSize == pointSize && m_faces[i].bold == bold)
            return int(i);
    Face f;
    f.pointSize = pointSize;
    f.bold = bold;
    f.font = QFont(m_family);
    f.font.setStyleHint(QFont::SansSerif);
    f.font.setPointSizeF(pointSize);
    f.font.setBold(bold);
    // The regular font even for a bold face, as drawText() makes the bold itself. At 12 points and
    // 600 dpi its pixel size is 100.
    f.raw = m_glyphs.rawFont();
    f.raw.setPixelSize(pointSize * m_k);
    f.metrics.ascent = m_glyphs.ascent() * pointSize / 1000;
    f.metrics.descent = m_glyphs.descent() * pointSize / 1000;
    m_faces.push_back(f);
    return int(m_faces.size()) - 1;
}

PrintCanvas::Metrics PainterCanvas::metrics(int face) const
{
    return m_faces[std::size_t(face)].metrics;
}

// The width is in ems: advances of 500 and 250 give 0.75. On false the lists still have an entry
// for each character, with index 0 for a missing one, and the callers turn to Qt's text functions
// instead.
bool PainterCanvas::glyphsOf(QStringView text, double &width)
{
    m_textGlyphs.clear();
    m_textWidths.clear();
    int sum = 0;
    bool complete = true;
    forEachCodePoint(text, [&](char32_t c) {
        const FontGlyphs::Glyph g = m_glyphs.glyph(c);
        if (g.index == 0)
            complete = false;
        m_textGlyphs.append(g.index);
        m_textWidths.append(g.width);
        sum += g.width;
    });
    width = sum / 1000.0;
    return complete;
}

double PainterCanvas::textWidth(QStringView text, int face)
{
    const Face &f = m_faces[std::size_t(face)];
    double em = 0;
    if (glyphsOf(text, em))
        return em * f.pointSize;
    // Qt measures with its fallback fonts in device pixels; the division brings that back to
    // points.
    return QFontMetricsF(f.font, m_device).horizontalAdvance(text.toString()) / m_k;
}

void PainterCanvas::fillRect(const QRectF &rect, const QColor &color)
{
    flush();
    m_painter.fillRect(QRectF(rect.x() * m_k, rect.y() * m_k, rect.width() * m_k, rect.height() * m_k), color);
}

void PainterCanvas::drawLines(const QList<QLineF> &lines, const QColor &color, double width)
{
    flush();
    QList<QLineF> scaled;
    scaled.reserve(lines.size());
    for (const QLineF &l : lines)
        scaled.append(QLineF(l.p1() * m_k, l.p2() * m_k));
    m_painter.setPen(QPen(color, width * m_k));
    m_painter.drawLines(scaled);
}

void PainterCanvas::drawText(double x, double baseline, QStringView text, int face, const QColor &color)
{
    const Face &f = m_faces[std::size_t(face)];
    // Bold as the PDF files have it, whatever faces the font has: the glyphs once more a
    // little to the right.
    const double embolden = f.bold ? f.pointSize * 0.035 * m_k : 0;
    double em = 0;
    if (!glyphsOf(text, em)) {
        flush();
        m_painter.setPen(color);
        m_painter.setFont(f.font);
        m_painter.drawText(QPointF(x * m_k, baseline * m_k), text.toString());
        if (embolden > 0)
            m_painter.drawText(QPointF(x * m_k + embolden, baseline * m_k), text.toString());
        return;
    }
    // A glyph run has one font and one pen, so a change of either sends the gathered glyphs first,
    // while m_runFace and m_runColor still describe them.
    if (face != m_runFace || color != m_runColor)
        flush();
    m_runFace = face;
    m_runColor = color;
    const double y = baseline * m_k, perUnit = f.pointSize * m_k / 1000;
    // A bold text enters the run twice, at 10 points the second time 0.35 points to the right. A
    // regular one stops after the first pass, or it would be painted twice in the same place.
    for (const double shift : {0.0, embolden}) {
        double gx = x * m_k + shift;
        for (int i = 0; i < m_textGlyphs.size(); ++i) {
            m_runGlyphs.append(m_textGlyphs[i]);
            m_runPositions.append(QPointF(gx, y));
            gx += m_textWidths[i] * perUnit;
        }
        if (embolden == 0)
            break;
    }
}

void PainterCanvas::flush()
{
    if (m_runGlyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_faces[std::size_t(m_runFace)].raw);
    run.setGlyphIndexes(m_runGlyphs);
    run.setPositions(m_runPositions);
    m_painter.setPen(m_runColor);
    // The positions are already device coordinates, hence the zero origin.
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    m_runGlyphs.clear();
    m_runPositions.clear();
}

bool PainterCanvas::newPage()
{
    flush();
    return m_device->newPage();
}

} // namespace plat
