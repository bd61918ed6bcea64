#pragma once
// A print canvas over QPainter on a paged device: the system's printers and the print
// preview. Texts whose characters the font has go out as glyph runs (a run for the texts
// drawn one after another in one face and colour); a text with a character the font lacks
// goes through QPainter's text drawing, with its font fallback. Bold is drawn as the PDF
// canvas draws it (a font without a bold face prints bold all the same).
//
// Measuring needs no painting: begin() starts painting on the device, end() finishes it.

#include "platform/print/FontGlyphs.h"
#include "platform/print/PrintCanvas.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>

#include <memory>
#include <vector>

class QPagedPaintDevice;

namespace plat {

class PainterCanvas : public PrintCanvas {
public:
    PainterCanvas(QPagedPaintDevice *device, const QString &family);
    ~PainterCanvas() override;

    bool begin();
    bool end();

    QSizeF pageSize() const override;
    int face(double pointSize, bool bold) override;
    Metrics metrics(int face) const override;
    double textWidth(QStringView text, int face) override;
    void fillRect(const QRectF &rect, const QColor &color) override;
    void drawLines(const QList<QLineF> &lines, const QColor &color, double width) override;
    void drawText(double x, double baseline, QStringView text, int face, const QColor &color) override;
    bool newPage() override;

private:
    struct Face {
        double pointSize = 0;
        bool bold = false;
        QFont font;
        QRawFont raw; // the regular face at the device's pixel size
        Metrics metrics;
    };
    // The glyphs of a text in the regular face, false when the font lacks one.
    bool glyphsOf(QStringView text, double &width);
    void flush();

    QPagedPaintDevice *m_device;
    double m_k; // device pixels per point
    QString m_family;
    FontGlyphs m_glyphs;
    std::vector<Face> m_faces;
    QPainter m_painter;
    // The glyph run being gathered.
    int m_runFace = -1;
    QColor m_runColor;
    QList<quint32> m_runGlyphs;
    QList<QPointF> m_runPositions;
    QList<quint32> m_textGlyphs; // of the text at hand
    QList<int> m_textWidths;
};

} // namespace plat
