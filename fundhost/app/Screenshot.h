#pragma once
// Saves the active window as a PNG once it has been painted and has settled, then ends the
// program: status 0 when the file was written, 4 otherwise (also when no window was painted
// within the time limit). The picture is what the display server shows of the window; where
// the platform cannot say, the window renders itself.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

class QWidget;

namespace fundhost::app {

class Screenshot : public QObject {
    Q_OBJECT
public:
    // fallback: the window meant when no window is active (a display server without a
    // window manager may activate none).
    Screenshot(const QString &file, std::function<QWidget *()> fallback, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    QWidget *target() const;
    void finish(int status, const QString &message);

    QString m_file;
    std::function<QWidget *()> m_fallback;
    QTimer m_poll;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sincePaint;
    QSet<const QWidget *> m_painted; // top-level windows seen painting
    bool m_done = false;
};

} // namespace fundhost::app
