/*
 * Keeps the state of commands and of the lists that group them, and routes shortcuts and updates
 * to their handlers. The property setters emit changed() only when a value really differs.
 * Membership is recorded twice, in the list's m_actions and in the action's m_list, and add() and
 * remove() change both together. A key goes from isShortCut() through execute(), which runs the
 * update handler before it looks at the enabled state.
 */
#include "platform/ui/Action.h"

#include "platform/ui/Form.h"

namespace plat {

Action::Action(QObject *owner) : QObject(owner)
{
    if (auto *list = qobject_cast<ActionList *>(owner))
        list->add(this);
}

Action::~Action()
{
    // Leaves no dangling pointer in the list. When the list itself is being destroyed it has
    // already cleared m_list, so nothing is called here.
    if (m_list)
        m_list->remove(this);
}

void Action::setCaption(const QString &s)
{
    if (s == m_caption)
        return;
    m_caption = s;
    emit changed();
}

void Action::setHint(const QString &s)
{
    if (s == m_hint)
        return;
    m_hint = s;
    emit changed();
}

void Action::setImageIndex(int i)
{
    if (i == m_imageIndex)
        return;
    m_imageIndex = i;
    emit changed();
}

void Action::setShortcut(const QKeySequence &k)
{
    if (k == m_shortcut)
        return;
    m_shortcut = k;
    emit changed();
}

void Action::setVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    emit changed();
}

void Action::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit changed();
}

void Action::setChecked(bool on)
{
    if (on == m_checked)
        return;
    m_checked = on;
    emit changed();
}

void Action::setActionList(ActionList *list)
{
    if (list == m_list)
        return;
    // remove() clears m_list, so a null list simply leaves the action without one.
    if (m_list)
        m_list->remove(this);
    if (list)
        list->add(this);
}

ImageList *Action::images() const
{
    return m_list ? m_list->images() : nullptr;
}

void Action::setOnExecute(const Handler &h)
{
    m_onExecute = h;
    // Handlers are not compared, so this signal goes out on every call, even for the same handler.
    emit changed();
}

bool Action::update()
{
    if (!m_onUpdate)
        return false;
    m_onUpdate(this);
    return true;
}

bool Action::execute()
{
    // Must come first: the update handler may enable or disable the action, and the test below has
    // to see the result.
    update();
    if (!m_enabled || !m_onExecute)
        return false;
    m_onExecute(this);
    return true;
}

ActionList::ActionList(QObject *owner) : QObject(owner)
{
    if (Form *f = Form::formOf(owner))
        f->addActionList(this);
}

ActionList::~ActionList()
{
    // Child actions are deleted later, by ~QObject, when m_actions is already gone; without this
    // their destructors would call remove() on a dead list.
    for (Action *a : std::as_const(m_actions))
        a->m_list = nullptr;
}

Action *ActionList::findByName(const QString &objectName) const
{
    for (Action *a : m_actions)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

void ActionList::add(Action *a)
{
    if (!a || m_actions.contains(a))
        return;
    // An action belongs to one list at most, so it leaves the old one first. Its QObject parent
    // stays as it was.
    if (a->m_list && a->m_list != this)
        a->m_list->remove(a);
    m_actions.append(a);
    a->m_list = this;
}

void ActionList::remove(Action *a)
{
    if (m_actions.removeOne(a))
        a->m_list = nullptr;
}

void ActionList::updateActions()
{
    // Handlers may add or remove actions, so the loop runs over a copy.
    const QList<Action *> copy = m_actions;
    for (Action *a : copy)
        a->update();
}

namespace {

// Keypad keys that are the same key as their main-keyboard twin (Enter, and the editing
// and moving keys with Num Lock off) fire the same shortcuts; keypad digits and operators
// stay keys of their own.
QKeyCombination mainKeyboardTwin(QKeyCombination key)
{
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (!(mods & Qt::KeypadModifier))
        return key;
    const Qt::Key k = key.key();
    const Qt::KeyboardModifiers plain = mods & ~Qt::KeypadModifier;
    if (k == Qt::Key_Enter)
        return QKeyCombination(plain, Qt::Key_Return);
    switch (k) {
    case Qt::Key_Insert: case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Clear:
        return QKeyCombination(plain, k);
    default:
        return key;
    }
}

} // namespace

bool ActionList::isShortCut(const QKeyCombination &key)
{
    const QKeySequence exact(key);
    // Equals exact for keys without a twin. Keypad Enter gives Return here, so an action on Return
    // fires for both keys.
    const QKeySequence twin(mainKeyboardTwin(key));
    const QList<Action *> copy = m_actions;
    for (Action *a : copy) {
        if (a->shortcut().isEmpty() || (a->shortcut() != exact && a->shortcut() != twin))
            continue;
        // A hidden command takes no key; a disabled one leaves it to the next list.
        if (!a->visible())
            continue;
        // The first visible match ends the search, even when execute() returns false; a later
        // action with the same shortcut is not tried.
        return a->execute();
    }
    return false;
}

} // namespace plat
