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
    if (!w || !w->isVisible() || m_busyWidgets.contains(QPointer<QWidget>(w)))
        return;
    // One answer per tick: the window may need a paint or layout pass in between. The
    // timer keeps running, so a step that opens another modal window (a button whose
    // handler shows a message box) gets that window answered from the nested loop.
    Seen s = describe(w);
    QPointer<QWidget> target(w);
    if (m_steps.isEmpty()) {
        s.expected = false;
        m_seen.append(s);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        if (target && target->isVisible())
            if (auto *d = qobject_cast<QDialog *>(target.data()))
                d->reject();
        return;
    }
    m_seen.append(s);
    Step step = m_steps.takeFirst();
    // Answers for windows opened inside this step come from nested polls; this window
    // waits until the step has returned.
    // Run outside this timer's slot: Qt does not fire a timer again while its own slot
    // is still running, which a nested modal loop inside the step would need.
    m_busyWidgets.append(target);
    QTimer::singleShot(0, this, [this, target, step] {
        if (target)
            step(target);
        m_busyWidgets.removeAll(target);
    });
}

bool ModalAnswerer::waitDone()
{
    QDeadlineTimer deadline(m_timeoutMs);
    while (!m_steps.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    return m_steps.isEmpty();
}

} // namespace testsupport
