#include "tests/support/ModalAnswerer.h"

#include "platform/ui/Form.h"
#include "platform/ui/Menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

namespace testsupport {

namespace {

QString clean(const QString &s)
{
    return plat::MenuItem::stripAccelerators(s);
}

ModalAnswerer::Seen describe(QWidget *w)
{
    ModalAnswerer::Seen s;
    s.title = w->windowTitle();
    s.className = QString::fromLatin1(w->metaObject()->className());
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        s.text = box->text();
        s.className = QStringLiteral("QMessageBox");
    }
    return s;
}

} // namespace

ModalAnswerer::ModalAnswerer(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
    m_timer.stop();
}

ModalAnswerer &ModalAnswerer::answerMessage(int answer)
{
    return run([answer](QWidget *w) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->property("answer").isValid() && b->property("answer").toInt() == answer) {
                b->click();
                return;
            }
        // Not one of ours: Esc closes it.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
}

ModalAnswerer &ModalAnswerer::pressButton(const QString &text)
{
    return run([text](QWidget *w) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && clean(b->text()) == clean(text)) {
                b->click();
                return;
            }
    });
}

ModalAnswerer &ModalAnswerer::setModalResult(int result)
{
    return run([result](QWidget *w) {
        if (auto *f = qobject_cast<plat::Form *>(w))
            f->setModalResult(result);
        else if (auto *d = qobject_cast<QDialog *>(w))
            d->done(result);
    });
}

ModalAnswerer &ModalAnswerer::run(Step step)
{
    m_steps.append(std::move(step));
    return *this;
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    // One answer per tick: the window may need a paint or layout pass in between.
    m_timer.stop();
    Seen s = describe(w);
    if (m_steps.isEmpty()) {
        s.expected = false;
        m_seen.append(s);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        if (w->isVisible())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
    } else {
        m_seen.append(s);
        Step step = m_steps.takeFirst();
        step(w);
    }
    m_timer.start();
}

bool ModalAnswerer::waitDone()
{
    QDeadlineTimer deadline(m_timeoutMs);
    while (!m_steps.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    return m_steps.isEmpty();
}

} // namespace testsupport
