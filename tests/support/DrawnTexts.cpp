/*
 * Collects the texts a widget paints by rendering it to a device that produces no picture. The
 * painter gets its engine from the device, the engine ignores shapes and pixmaps and appends each
 * text item to a list, and the list is returned after rendering.
 */
#include "tests/support/DrawnTexts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace testsupport {

namespace {

class TextEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating one, which could turn text into other
    // drawing calls.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextDevice : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // This metric is fixed point: the scale itself stands for a ratio of 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet must hand out an engine that painting changes.
    mutable TextEngine m_engine;
};

} // namespace

QStringList drawnTexts(QWidget *w)
{
    // A new device for each call, so texts from an earlier rendering never mix in.
    TextDevice device(w->size());
    w->render(&device);
    return device.texts();
}

} // namespace testsupport
