/*
 * Runs a window's life: showing it with a modal result, closing it, placing it on the screen and
 * routing shortcut keys. One filter on the application brings key presses to the form's action
 * lists before the receiving widget handles them. A button's click runs its handler and then hands
 * its modal result to the nearest form, which ends the modal loop through done. m_lists is
 * refreshed before keys are offered or lists are moved, so destroyed lists drop out and new ones
 * join at the end.
 */
#include "platform/ui/Form.h"

#include "platform/ui/Action.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

namespace plat {

namespace {

// Enter or keypad Enter without other modifiers.
bool isEnterKey(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Offers key presses to the form of the receiving widget before the widget sees them.
class ShortcutFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        // A key press travels up the parents; offer it once.
        auto *w = static_cast<QWidget *>(watched);
        // An ignored press reaches the parent as the same event object, so the same pointer
        // arriving at an ancestor of the last receiver means it was already offered. The stored
        // pointer is only compared, not dereferenced.
        if (e == m_last && m_receiver && m_receiver != w && w->isAncestorOf(m_receiver))
            return false;
        m_last = e;
        m_receiver = w;
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->isAutoRepeat() && ke->key() == Qt::Key_unknown)
            return false;
        // A focused button takes Enter as it takes Space, whatever command has the key.
        if (isEnterKey(ke) && qobject_cast<Button *>(w) && w->isEnabled())
            return false;
        Form *f = qobject_cast<Form *>(w->window());
        if (!f)
            return false;
        return f->isShortCut(ke->keyCombination());
    }

private:
    const QEvent *m_last = nullptr;
    QPointer<QWidget> m_receiver;
};

void ensureShortcutFilter()
{
    static QPointer<ShortcutFilter> filter;
    // The filter is a child of qApp, so the QPointer turns null when the application goes, and a
    // later one gets its own filter.
    if (!filter && qApp) {
        filter = new ShortcutFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

Form::Form(QObject *owner)
    : QDialog(qobject_cast<QWidget *>(owner))
{
    ensureShortcutFilter();
    installFontSubstitutions();
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    if (auto *app = qobject_cast<Application *>(owner))
        app->adopt(this);
    m_font = Font(QWidget::font());
}

Form::~Form() = default;

Form *Form::formOf(const QObject *o)
{
    for (const QObject *p = o; p; p = p->parent()) {
        if (auto *f = qobject_cast<const Form *>(p))
            return const_cast<Form *>(f);
    }
    return nullptr;
}

int Form::showModal()
{
    m_modalResult = mrNone;
    m_inModal = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inModal};
    const int r = exec();
    // Still mrNone when the dialog was merely hidden or done(0) was called: exec then gives 0,
    // which becomes mrCancel.
    if (m_modalResult == mrNone)
        m_modalResult = r == QDialog::Accepted ? mrOk : mrCancel;
    return m_modalResult;
}

void Form::setModalResult(int r)
{
    m_modalResult = r;
    if (r != mrNone && m_inModal)
        done(r);
}

void Form::done(int r)
{
    if (r != mrNone)
        m_modalResult = r;
    // Raised before QDialog::done hides the window, with m_modalResult already set for the
    // handlers to read.
    onClose(this);
    QDialog::done(r);
}

void Form::reject()
{
    for (Button *b : findChildren<Button *>()) {
        if (b->isCancel() && b->isVisible() && b->isEnabled()) {
            // The click runs the button's own handler and modal result, so Esc does just what
            // pressing that button does.
            b->click();
            return;
        }
    }
    if (m_inModal)
        done(mrCancel);
}

void Form::closeEvent(QCloseEvent *e)
{
    if (m_inModal) {
        done(mrCancel);
        e->accept();
        return;
    }
    onClose(this);
    // QDialog::closeEvent is bypassed because it would call reject, which could click the cancel
    // button.
    QWidget::closeEvent(e);
}

void Form::setBorderStyle(BorderStyle s)
{
    // Changing window flags hides a shown window in Qt, so choose the style before showing.
    // showEvent reads m_border to fix the size.
    m_border = s;
    switch (s) {
    case BorderStyle::Dialog:
        setWindowFlags((windowFlags() & ~Qt::WindowMinMaxButtonsHint) | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        setSizeGripEnabled(false);
        break;
    case BorderStyle::Single:
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
        break;
    case BorderStyle::None:
        setWindowFlag(Qt::FramelessWindowHint, true);
        break;
    case BorderStyle::Sizeable:
        break;
    }
}

void Form::setFormFont(const Font &f)
{
    m_font = f;
    QWidget::setFont(f);
}

void Form::showEvent(QShowEvent *e)
{
    if (m_border == BorderStyle::Dialog || m_border == BorderStyle::Single)
        setFixedSize(size());
    QRect area;
    if (m_position == FormPosition::MainFormCenter) {
        QWidget *main = Application::instance() ? Application::instance()->mainForm() : nullptr;
        if (main && main != this && main->isVisible())
            area = main->frameGeometry();
    }
    if (m_position != FormPosition::Designed && area.isNull() && screen())
        area = screen()->availableGeometry();
    // With a 1920 by 1080 area at the origin the centre is (959, 539), so a 400 by 300 form moves
    // to (759, 389).
    if (!area.isNull())
        move(area.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
}

void Form::syncActionLists()
{
    m_lists.removeAll(QPointer<ActionList>());
    // Appending only unknown lists keeps the order set by earlier moves.
    for (ActionList *l : findChildren<ActionList *>()) {
        if (!m_lists.contains(l))
            m_lists.append(l);
    }
}

QList<ActionList *> Form::actionLists()
{
    syncActionLists();
    QList<ActionList *> out;
    for (const auto &p : std::as_const(m_lists))
        out.append(p);
    return out;
}

void Form::addActionList(ActionList *list)
{
    if (list && !m_lists.contains(list))
        m_lists.append(list);
}

void Form::moveActionList(int from, int to)
{
    syncActionLists();
    if (from < 0 || from >= m_lists.size() || to < 0 || to >= m_lists.size())
        return;
    // Moving 2 to 0 turns A, B, C into C, A, B.
    m_lists.move(from, to);
}

void Form::bringActionListToFront(ActionList *list)
{
    syncActionLists();
    const int i = m_lists.indexOf(list);
    if (i > 0)
        m_lists.move(i, 0);
}

bool Form::isShortCut(const QKeyCombination &key)
{
    for (ActionList *l : actionLists()) {
        if (l && l->isShortCut(key))
            return true;
    }
    return false;
}

void Form::updateActions()
{
    for (ActionList *l : actionLists())
        if (l)
            l->updateActions();
}

Frame::Frame(QWidget *parent) : QWidget(parent) {}

void Frame::setZOrder(bool topMost)
{
    if (topMost)
        raise();
    else
        lower();
}

QList<ActionList *> Frame::ownedActionLists() const
{
    return findChildren<ActionList *>(Qt::FindDirectChildrenOnly);
}

Button::Button(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Qt makes push buttons in a dialog auto-default, which would let Enter elsewhere press them.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &Button::handleClick);
}

void Button::keyPressEvent(QKeyEvent *e)
{
    if (isEnterKey(e) && !e->isAutoRepeat()) {
        click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void Button::handleClick()
{
    // The handler may destroy the button, so the guard is tested before m_modalResult is read.
    // Reading it after the handler lets the handler set mrNone to keep the form open.
    QPointer<Button> self(this);
    onClick(this);
    if (!self || m_modalResult == mrNone)
        return;
    if (Form *f = Form::formOf(this))
        f->setModalResult(m_modalResult);
}

} // namespace plat
