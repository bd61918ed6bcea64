#pragma once
// Answers modal windows for widget tests. Queue the answers in the order the code under
// test opens its modal windows, run that code, then check what was seen:
//
//     ModalAnswerer answers;
//     answers.answerMessage(plat::idOk);          // the next message box: press OK
//     window.doSomethingThatWarns();
//     ASSERT_EQ(answers.seen().size(), 1);
//     EXPECT_EQ(answers.seen()[0].text, u"请选择投资组合！");
//
// A timer polls QApplication::activeModalWidget() (nested modal loops keep timers
// running) and applies one queued answer per tick to the modal window it finds; a step
// that opens a further modal window (a message box from a button's handler) has that
// window answered by the next queued answer while the step waits. Every window it
// answers is recorded: its title, its text (message boxes) and its class name. A modal
// window that appears when nothing is queued is recorded as unexpected and closed with
// Esc, so a test never hangs; waitDone() gives up after the timeout.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace testsupport {

class ModalAnswerer : public QObject {
public:
    struct Seen {
        QString title;     // window title
        QString text;      // message-box text; empty for other windows
        QString className; // "QMessageBox", or the form's class
        bool expected = true;
    };
    using Step = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(int timeoutMs = 5000);
    ~ModalAnswerer() override;

    // Message boxes: press the button with this answer (plat::idOk, idYes, ...).
    ModalAnswerer &answerMessage(int answer);
    // Any modal window: click the button captioned text ("&" marks ignored).
    ModalAnswerer &pressButton(const QString &text);
    // A plat::Form: end it with this modal result (plat::mrOk, mrCancel).
    ModalAnswerer &setModalResult(int result);
    // Any modal window: run code on it (fill in fields, click several buttons ...). The
    // step may leave the window open; the next step then answers the same window.
    ModalAnswerer &run(Step step);

    const QList<Seen> &seen() const { return m_seen; }
    int pending() const { return int(m_steps.size()); }
    // Processes events until every queued answer is used or the timeout passes.
    bool waitDone();

private:
    void poll();
    QTimer m_timer;
    QList<Step> m_steps;
    QList<Seen> m_seen;
    QList<QPointer<QWidget>> m_busyWidgets; // windows whose step is still running
    int m_timeoutMs;
};

} // namespace testsupport
