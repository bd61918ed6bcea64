#pragma once
// What the page renderer paints with: texts in a few faces, filled rectangles and rules, on
// pages of a fixed printable area. Coordinates are points (1/72 inch) from the top left of
// the printable area, y down. Two kinds stand behind it: PainterCanvas (printers, the print
// preview: QPainter) and PdfCanvas (PDF files written by our own writer).
//
// Texts are measured and drawn without shaping: each character's glyph at its advance, as a
// table of codes, names and amounts needs. A canvas is used from one thread.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringView>

namespace plat {

class PrintCanvas {
public:
    struct Metrics {
        double ascent = 0, descent = 0; // points above and below the baseline
        double height() const { return ascent + descent; }
    };

    virtual ~PrintCanvas() = default;

    // The printable area of every page, in points.
    virtual QSizeF pageSize() const = 0;
    // A face of the canvas's font family at a size in points; the same arguments give the
    // same face.
    virtual int face(double pointSize, bool bold) = 0;
    virtual Metrics metrics(int face) const = 0;
    virtual double textWidth(QStringView text, int face) = 0;

    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    virtual void drawLines(const QList<QLineF> &lines, const QColor &color, double width) = 0;
    // The text from x with its baseline at y.
    virtual void drawText(double x, double baseline, QStringView text, int face, const QColor &color) = 0;

    // Paints from now on on a new page after the current one; false when the device refuses.
    virtual bool newPage() = 0;
};

} // namespace plat
