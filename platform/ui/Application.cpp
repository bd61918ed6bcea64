#include "platform/ui/Application.h"

#include "platform/ui/Action.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGridLayout>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace plat {

namespace {
Application *g_app = nullptr;
}

Application::Application()
{
    Q_ASSERT_X(!g_app, "plat::Application", "one application object");
    g_app = this;
    installFontSubstitutions();
    // The dispatcher exists once the Qt application object has been created. Without one nothing
    // is connected, and idle() runs only when called directly.
    if (auto *d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &Application::onAboutToBlock);
}

Application::~Application()
{
    // Done while g_app is still set, so that code run by the closing windows can still reach
    // instance().
    destroyWindows();
    if (g_app == this)
        g_app = nullptr;
}

Application *Application::instance()
{
    return g_app;
}

void Application::adopt(QWidget *window)
{
    // Adopting a window twice keeps its first place, which also decides when it is destroyed.
    if (window && !m_windows.contains(window))
        m_windows.append(window);
}

QList<QWidget *> Application::ownedWindows() const
{
    QList<QWidget *> out;
    // The pointers turn null when a window is destroyed elsewhere; such entries stay in m_windows
    // and are skipped here.
    for (const auto &w : m_windows)
        if (w)
            out.append(w);
    return out;
}

void Application::destroyWindows()
{
    // Newest first: later windows may refer to earlier ones.
    while (!m_windows.isEmpty()) {
        // The entry leaves the list before the window dies, so destructors that call back see a
        // consistent list. A window already gone gives a null pointer, and deleting that does
        // nothing.
        QPointer<QWidget> w = m_windows.takeLast();
        delete w.data();
    }
}

QString Application::title() const
{
    return m_title.isEmpty() ? QApplication::applicationName() : m_title;
}

void Application::onAboutToBlock()
{
    // Updates that change nothing post nothing, so the loop then really blocks.
    if (!m_inIdle)
        idle();
}

void Application::idle()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inIdle};
    QHash<const QWidget *, QString> failing;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // The dispatcher calls this outside any event: its exceptions end here.
        try {
            if (auto *f = qobject_cast<Form *>(w)) {
                f->updateActions();
                continue;
            }
            // Windows of a host that are not forms still get their action lists updated.
            for (ActionList *l : w->findChildren<ActionList *>())
                l->updateActions();
        } catch (...) {
            // An update fails again at every idle moment until its cause goes: a box
            // each time would leave the operator no moment to close the window.
            const std::exception_ptr e = std::current_exception();
            const QString text = exceptionMessage(e);
            const auto known = m_idleFailures.constFind(w);
            if (known == m_idleFailures.constEnd() || *known != text)
                reportException(e);
            failing.insert(w, text);
        }
    }
    // A window that updated cleanly, or is gone, is reported again should it fail anew.
    m_idleFailures = failing;
}

int messageBox(const QString &text, const QString &caption, unsigned flags)
{
    // The parent is the active modal window, else the active window, else the main form; with none
    // of them the box has no parent.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent && Application::instance())
        parent = Application::instance()->mainForm();
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // The icon is one value in this group of bits, not a set of flags, so the whole group is
    // compared. For 48, which is 0x30, this yields the warning icon, and the button group below is
    // 0, a single OK button.
    switch (flags & 0xF0) {
    case mbIconError: box.setIcon(QMessageBox::Critical); break;
    case mbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case mbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case mbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QString caption;
        int answer;
        QMessageBox::ButtonRole role;
    };
    QList<Choice> choices;
    const QString ok = QStringLiteral("确定"), cancel = QStringLiteral("取消");
    switch (flags & 0xF) {
    case mbOkCancel: choices = {{ok, idOk, QMessageBox::AcceptRole}, {cancel, idCancel, QMessageBox::RejectRole}}; break;
    case mbAbortRetryIgnore:
        choices = {{QStringLiteral("中止"), idAbort, QMessageBox::RejectRole},
                   {QStringLiteral("重试"), idRetry, QMessageBox::AcceptRole},
                   {QStringLiteral("忽略"), idIgnore, QMessageBox::AcceptRole}};
        break;
    case mbYesNoCancel:
        choices = {{QStringLiteral("是"), idYes, QMessageBox::YesRole}, {QStringLiteral("否"), idNo, QMessageBox::NoRole},
                   {cancel, idCancel, QMessageBox::RejectRole}};
        break;
    case mbYesNo: choices = {{QStringLiteral("是"), idYes, QMessageBox::YesRole}, {QStringLiteral("否"), idNo, QMessageBox::NoRole}}; break;
    case mbRetryCancel:
        choices = {{QStringLiteral("重试"), idRetry, QMessageBox::AcceptRole}, {cancel, idCancel, QMessageBox::RejectRole}};
        break;
    default: choices = {{ok, idOk, QMessageBox::AcceptRole}}; break;
    }
    QList<QPushButton *> buttons;
    for (const Choice &c : choices) {
        QPushButton *b = box.addButton(c.caption, c.role);
        b->setProperty("answer", c.answer);
        buttons.append(b);
    }
    // Counts from 0 and is limited to the last button: mbDefButton3 with OK and Cancel gives
    // min(2, 1) = 1, which is Cancel.
    const int def = (flags & mbDefButton3) ? 2 : (flags & mbDefButton2) ? 1 : 0;
    box.setDefaultButton(buttons.value(qMin(def, int(buttons.size()) - 1)));
    // Esc and the close box: the cancel button when there is one, else the only button.
    QPushButton *escape = nullptr;
    // No also serves as the way out. The last match wins, so Yes, No, Cancel ends on Cancel and
    // Yes, No on No; Abort, Retry, Ignore has no match and sets no escape button.
    for (QPushButton *b : buttons)
        if (b->property("answer").toInt() == idCancel || b->property("answer").toInt() == idNo)
            escape = b;
    if (!escape && buttons.size() == 1)
        escape = buttons.first();
    if (escape)
        box.setEscapeButton(escape);
    // Qt sizes the box for its text and leaves the caption to the window manager's title
    // bar, whose font and buttons take more room than Qt allows for: keep the whole caption.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        // The caption's width in the title font, plus four line heights and 48 pixels. With a font
        // 16 pixels high that adds 4 * 16 + 48 = 112.
        const int room = QFontMetrics(titleFont).horizontalAdvance(caption) + 4 * QFontMetrics(titleFont).height() + 48;
        // An item of no height in a new row across all columns: it widens the box without moving
        // its contents.
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
    if (auto *clicked = box.clickedButton())
        if (clicked->property("answer").isValid())
            return clicked->property("answer").toInt();
    // Reached when no button carrying an answer was clicked; the escape button's answer is used,
    // or idCancel without one.
    return escape ? escape->property("answer").toInt() : idCancel;
}

void showMessage(const QString &text)
{
    messageBox(text, Application::instance() ? Application::instance()->title() : QApplication::applicationName(), mbOk);
}

QString exceptionMessage(std::exception_ptr e)
{
    QString text;
    try {
        // The exception can only be examined by throwing it again. A null pointer, a type outside
        // std::exception and an empty message all end in the general text below.
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception &x) {
        text = QString::fromUtf8(x.what());
    } catch (...) {
    }
    return text.isEmpty() ? QStringLiteral("发生未知错误") : text;
}

void reportException(std::exception_ptr e)
{
    static bool reporting = false;
    const QString text = exceptionMessage(e);
    QCoreApplication *app = QCoreApplication::instance();
    // Widgets need a QApplication and its own thread, so all other cases write to stderr. The
    // order of the tests matters: with no application object the cast gives null and app->thread()
    // is never reached.
    if (reporting || !qobject_cast<QApplication *>(app) || QThread::currentThread() != app->thread()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    reporting = true;
    // Ends the report even when the box throws; otherwise later errors would go only to stderr.
    struct Reset {
        ~Reset() { reporting = false; }
    } reset;
    messageBox(text, Application::instance() ? Application::instance()->title() : QApplication::applicationName(),
               mbOk | mbIconError);
}

} // namespace plat
