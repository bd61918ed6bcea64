/*
 * Wraps Qt's application-wide screen, cursor, mouse-grab and clipboard calls. WaitCursor reads and
 * sets the cursor through Screen, while MouseCapture asks Qt which widget holds the mouse. Both
 * guards record the earlier state on construction and put it back on destruction, so nested guards
 * must end in reverse order.
 */
#include "platform/ui/Screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace plat {

int Screen::pixelsPerInch()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return 96;
    return int(std::lround(s->logicalDotsPerInch()));
}

int Screen::scaled(int pixelsAt96)
{
    // The product is taken in 64 bits so that it cannot overflow before the division: at 120 dots
    // per inch, 79 gives 9480 / 96 = 98.
    return int(qint64(pixelsAt96) * pixelsPerInch() / 96);
}

Qt::CursorShape Screen::cursor()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

void Screen::setCursor(Qt::CursorShape shape)
{
    // One override level at most: the screen has one cursor, not a stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor)
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

WaitCursor::WaitCursor() : m_saved(Screen::cursor())
{
    Screen::setCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    Screen::setCursor(m_saved);
}

MouseCapture::MouseCapture(QWidget *w) : m_widget(w), m_previous(QWidget::mouseGrabber())
{
    if (m_widget && m_widget->isVisible())
        m_widget->grabMouse();
}

MouseCapture::~MouseCapture()
{
    if (m_widget && QWidget::mouseGrabber() == m_widget)
        m_widget->releaseMouse();
    // A previous holder deleted meanwhile reads as null through its QPointer, and a hidden one is
    // passed over.
    if (m_previous && m_previous != m_widget && m_previous->isVisible())
        m_previous->grabMouse();
}

QWidget *MouseCapture::captured()
{
    return QWidget::mouseGrabber();
}

void Clipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString Clipboard::text()
{
    return QGuiApplication::clipboard()->text();
}

void Clipboard::setTextAndHtml(const QString &text, const QString &html)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard owns it
}

QString Clipboard::html()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasHtml() ? data->html() : QString();
}

} // namespace plat
