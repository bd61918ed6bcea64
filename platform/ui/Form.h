#pragma once
// Windows: a form (top-level window, modal or not, with modal results, a list of action
// lists for shortcut keys, a font and a canvas), a frame (a child window with its own
// components that can be brought to the front) and a push button with a modal result.
//
// Shortcut keys: before a widget of a form sees a key press, the form offers the key to
// its action lists in list order; the first action that executes consumes the key. Action
// lists owned by the form or by any widget on it join the list when they are created or
// first seen; moveActionList/bringActionListToFront reorder it.

#include "platform/ui/Event.h"
#include "platform/ui/Graphics.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace plat {

class ActionList;

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class BorderStyle { Sizeable, Dialog, Single, None };
enum class FormPosition { Designed, ScreenCenter, MainFormCenter };

class Form : public QDialog {
    Q_OBJECT
public:
    // owner: the Application (which then owns and finally destroys the form), another
    // widget (Qt parent; the form stays a window) or nullptr.
    explicit Form(QObject *owner = nullptr);
    ~Form() override;

    // The form a widget or component sits on (itself when it is one), or nullptr.
    static Form *formOf(const QObject *o);

    QString caption() const { return windowTitle(); }
    void setCaption(const QString &s) { setWindowTitle(s); }

    // Shows the form modally and returns its modal result (mrCancel for Esc without a
    // cancel button and for the close box).
    int showModal();
    bool inModalLoop() const { return m_inModal; }
    int modalResult() const { return m_modalResult; }
    // A result other than mrNone ends a modal showing.
    void setModalResult(int r);

    void setBorderStyle(BorderStyle s);
    BorderStyle borderStyle() const { return m_border; }
    void setPosition(FormPosition p) { m_position = p; }
    FormPosition position() const { return m_position; }
    void setClientSize(int w, int h) { resize(w, h); }
    int clientWidth() const { return width(); }
    int clientHeight() const { return height(); }

    const Font &formFont() const { return m_font; }
    void setFormFont(const Font &f);
    // A measuring canvas with the form's font.
    Canvas canvas() const { return Canvas(nullptr, m_font); }

    // The action lists, in the order shortcut keys are offered to them.
    QList<ActionList *> actionLists();
    void addActionList(ActionList *list);
    void moveActionList(int from, int to);
    void bringActionListToFront(ActionList *list);
    bool isShortCut(const QKeyCombination &key);
    // Runs the update handlers of every action list on the form.
    void updateActions();

    Event<void(QObject *sender)> onClose; // raised when the form is closed or hidden by a result

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

public slots:
    void reject() override; // Esc: the cancel button, else a modal form closes with mrCancel
    void done(int r) override;

private:
    void syncActionLists();

    int m_modalResult = mrNone;
    bool m_inModal = false;
    BorderStyle m_border = BorderStyle::Sizeable;
    FormPosition m_position = FormPosition::Designed;
    Font m_font;
    QList<QPointer<ActionList>> m_lists;
};

// A child window that carries its own components (actions, menus, grids).
class Frame : public QWidget {
    Q_OBJECT
public:
    explicit Frame(QWidget *parent = nullptr);
    Form *form() const { return Form::formOf(parentWidget()); }
    // Raises (topMost) or lowers the frame among its siblings. Overrides may do more.
    virtual void setZOrder(bool topMost);
    void bringToFront() { setZOrder(true); }
    void sendToBack() { setZOrder(false); }
    // Action lists owned directly by this frame.
    QList<ActionList *> ownedActionLists() const;
};

// Keys as on the windows' platform: Enter (or keypad Enter) and Space press the focused
// button; Enter elsewhere presses the form's default button when it has one (and nothing
// when it has none), Esc its cancel button. A button becomes the default only when told.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(const QString &caption = QString(), QWidget *parent = nullptr);
    int modalResult() const { return m_modalResult; }
    void setModalResult(int r) { m_modalResult = r; }
    bool isDefaultButton() const { return isDefault(); }
    void setDefaultButton(bool on) { setDefault(on); setAutoDefault(on); }
    bool isCancel() const { return m_cancel; }
    void setCancel(bool on) { m_cancel = on; }
    Event<void(QObject *sender)> onClick;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void handleClick();
    int m_modalResult = mrNone;
    bool m_cancel = false;
};

} // namespace plat
