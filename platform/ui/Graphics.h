#pragma once
// Fonts with a colour, the system's 0x00BBGGRR colour values, a canvas for cell drawing
// and text measuring, and the check-box painter.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;

namespace plat {

// A font together with its text colour, as the windows' fonts carry one.
class Font : public QFont {
public:
    Font() = default;
    Font(const QFont &f, const QColor &color = Qt::black) : QFont(f), m_color(color) {}
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { m_color = c; }
    bool operator==(const Font &o) const { return QFont::operator==(o) && m_color == o.m_color; }

private:
    QColor m_color = Qt::black;
};

// A font by the windows' family name and character height in pixels at 96 dots per inch
// (scaled to the screen). "MS Sans Serif", "宋体" and "SimSun" map to installed fonts
// that render Chinese.
Font makeFont(const QString &family, int charHeight);
// Registers the family substitutions once; Application does it at start.
void installFontSubstitutions();

// 0x00BBGGRR colour values.
QColor colorFromTColor(quint32 value);
quint32 toTColor(const QColor &c);

enum class CheckBoxState { Unchecked, Checked, Grayed };

// Draws a 13 by 13 check box (or one spanning box when smaller) over the background.
void paintCheckBox(QPainter *p, const QRect &box, CheckBoxState state, bool enabled, bool flat);

// A cell's text as it is drawn `width` pixels wide: the whole text when it fits; else a
// number as "###", as spreadsheets do, since a number with digits missing reads as another
// number, and any other text cut on the right with "…". The cell's tool tip shows it whole.
QString fittedCellText(const QFontMetrics &metrics, const QString &text, int width, bool number);

// A drawing surface with a current brush colour and font. Without a painter it only
// measures text.
class Canvas {
public:
    explicit Canvas(QPainter *painter = nullptr, const Font &font = Font());

    QPainter *painter() const { return m_painter; }
    bool canPaint() const { return m_painter != nullptr; }

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &c) { m_brush = c; }
    const Font &font() const { return m_font; }
    void setFont(const Font &f) { m_font = f; }

    void fillRect(const QRect &r);
    // Qt alignment and text flags (Qt::TextWordWrap breaks at words); clipped to r.
    void drawText(const QRect &r, const QString &text, int flags);
    // A cell's text on one line (or broken at words, with Qt::TextWordWrap) as
    // fittedCellText gives it for r's width.
    void drawCellText(const QRect &r, const QString &text, int flags, bool number);
    void drawCheckBox(const QRect &box, CheckBoxState state, bool enabled, bool flat);

    QSize textExtent(const QString &text) const;
    int textWidth(const QString &text) const { return textExtent(text).width(); }
    int textHeight(const QString &text) const { return textExtent(text).height(); }

private:
    QPainter *m_painter;
    Font m_font;
    QColor m_brush = Qt::white;
};

} // namespace plat
