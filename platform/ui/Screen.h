#pragma once
// The screen (pixels per inch, the cursor), the wait cursor, mouse capture and the
// clipboard. All scope guards release on every path.

#include <QCursor>
#include <QPointer>
#include <QString>

#include <QWidget>

namespace plat {

namespace Screen {
// Logical dots per inch of the primary screen: 96 normally, 120 with QT_FONT_DPI=120
// under the Floor rounding policy. The windows' formulas scale by this value ÷ 96.
int pixelsPerInch();
// Scales a 96 dots-per-inch measure to the screen, truncated toward zero.
int scaled(int pixelsAt96);
// The application-wide cursor: Qt::ArrowCursor when none is set.
Qt::CursorShape cursor();
void setCursor(Qt::CursorShape shape);
} // namespace Screen

// Saves the screen's cursor, shows the wait cursor and restores the saved one.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    Qt::CursorShape m_saved;
};

// Holds the mouse capture for a widget while in scope; the previous holder gets it back.
class MouseCapture {
public:
    explicit MouseCapture(QWidget *w);
    ~MouseCapture();
    MouseCapture(const MouseCapture &) = delete;
    MouseCapture &operator=(const MouseCapture &) = delete;
    static QWidget *captured(); // the widget holding the capture, or nullptr

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_previous;
};

namespace Clipboard {
void setText(const QString &text);
QString text();
// The same content twice: plain text, and HTML for programs that paste a table.
void setTextAndHtml(const QString &text, const QString &html);
QString html(); // empty when the clipboard holds none
} // namespace Clipboard

} // namespace plat
