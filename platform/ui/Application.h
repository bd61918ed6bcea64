#pragma once
// The host's application object: owns every top-level window given to it and destroys
// those left when it ends (create it on the stack right after QApplication, so that it
// ends first). Knows the main window that dialogs centre on and the title that simple
// message boxes carry, and runs the actions' update handlers whenever the event loop
// becomes idle.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QWidget>

#include <exception>

namespace plat {

class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;
    static Application *instance();

    // Takes ownership of a top-level window (it is destroyed by the application at the
    // latest; destroying it earlier is fine).
    void adopt(QWidget *window);
    QList<QWidget *> ownedWindows() const;
    // Destroys every owned window now.
    void destroyWindows();

    QWidget *mainForm() const { return m_main; }
    void setMainForm(QWidget *w) { m_main = w; }
    QString title() const;
    void setTitle(const QString &t) { m_title = t; }

    // The idle update: the action lists of every visible window run their update handlers.
    // A window whose update fails as it failed at the last idle moment is not reported again.
    void idle();

private:
    void onAboutToBlock();
    QList<QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_main;
    QString m_title;
    bool m_inIdle = false;
    QHash<const QWidget *, QString> m_idleFailures; // the error each window's last update reported
};

// Message-box flag values and answers of the windows' message boxes.
enum MessageBoxFlag : unsigned {
    mbOk = 0x0, mbOkCancel = 0x1, mbAbortRetryIgnore = 0x2, mbYesNoCancel = 0x3, mbYesNo = 0x4, mbRetryCancel = 0x5,
    mbIconError = 0x10, mbIconQuestion = 0x20, mbIconWarning = 0x30, mbIconInformation = 0x40,
    mbDefButton2 = 0x100, mbDefButton3 = 0x200,
};
enum MessageBoxAnswer { idOk = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// A modal message box over the active window: text, caption, flags (buttons | icon |
// default button, 48 = a warning with an OK button). Returns the pressed button's answer
// (idCancel when closed otherwise).
int messageBox(const QString &text, const QString &caption, unsigned flags);
// The simple message box: the text, an OK button and the application's title.
void showMessage(const QString &text);

// The default error report (GuiApplication sends every exception that escapes an event
// here): an error box with the exception's message and the application's title, after
// which the caller goes on. While a report is open, further ones go to the error output
// instead of stacking boxes.
void reportException(std::exception_ptr e);
// The text the report shows for an exception.
QString exceptionMessage(std::exception_ptr e);

} // namespace plat
