/*
 * Decides when a window is fit to be photographed, takes the picture and ends the program with it.
 * An application-wide event filter notes which top-level windows have painted and restarts a
 * quiet-time clock at each paint. A repeating timer drives poll(), which picks the window meant,
 * checks it against those notes, and then grabs and saves it. Success, a failed save and the time
 * limit all leave through finish(), which stops the timer and the filter before asking the event
 * loop to exit.
 */
#include "fundhost/app/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace fundhost::app {

namespace {

constexpr int kPollMs = 100;
// Quiet time after the last paint: the window's first screens (late layouts, the idle
// update of its actions) are done by then.
constexpr int kSettleMs = 500;
constexpr int kLimitMs = 30000;

} // namespace

Screenshot::Screenshot(const QString &file, std::function<QWidget *()> fallback, QObject *parent)
    : QObject(parent), m_file(file), m_fallback(std::move(fallback))
{
    qApp->installEventFilter(this);
    m_sinceStart.start();
    m_sincePaint.start();
    connect(&m_poll, &QTimer::timeout, this, &Screenshot::poll);
    m_poll.start(kPollMs);
}

bool Screenshot::eventFilter(QObject *watched, QEvent *event)
{
    // A paint of a child widget counts for its top-level window, so m_painted can be compared with
    // what target() returns. The clock is shared: a paint in one window also delays the shot of
    // another.
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        m_painted.insert(static_cast<QWidget *>(watched)->window());
        m_sincePaint.restart();
    }
    return QObject::eventFilter(watched, event);
}

QWidget *Screenshot::target() const
{
    // An open modal box wins over the window beneath it, so a message that blocks the program is
    // what the picture shows.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return m_fallback ? m_fallback() : nullptr;
}

void Screenshot::poll()
{
    if (m_done)
        return;
    QWidget *w = target();
    const bool ready = w && w->isVisible() && m_painted.contains(w) && m_sincePaint.elapsed() >= kSettleMs;
    if (!ready) {
        // Tested only while not ready, so a window that keeps repainting within 500 ms also runs
        // into the limit; the message then says 30000 / 1000 = 30 seconds.
        if (m_sinceStart.elapsed() > kLimitMs)
            finish(4, QStringLiteral("没有窗口在 %1 秒内完成绘制，未保存截图").arg(kLimitMs / 1000));
        return;
    }
    QPixmap shot;
    if (QScreen *screen = w->screen())
        shot = screen->grabWindow(w->winId());
    if (shot.isNull() || shot.size().isEmpty())
        shot = w->grab();
    const QFileInfo out(m_file);
    QDir().mkpath(out.absolutePath());
    if (shot.isNull() || !shot.save(out.absoluteFilePath(), "PNG")) {
        finish(4, QStringLiteral("无法保存截图：%1").arg(QDir::toNativeSeparators(out.absoluteFilePath())));
        return;
    }
    std::fprintf(stderr, "fundhost: %s\n",
                 qPrintable(QStringLiteral("已保存“%1”的截图 %2（%3×%4）")
                                .arg(w->windowTitle(), QDir::toNativeSeparators(out.absoluteFilePath()))
                                .arg(shot.width())
                                .arg(shot.height())));
    finish(0, {});
}

void Screenshot::finish(int status, const QString &message)
{
    m_done = true;
    m_poll.stop();
    qApp->removeEventFilter(this);
    if (!message.isEmpty())
        std::fprintf(stderr, "fundhost: %s\n", qPrintable(message));
    // exit() ends nested loops too (a modal box being shot).
    QCoreApplication::exit(status);
}

} // namespace fundhost::app
