/*
 * Keeps menu items as a tree of plain data and turns the tree into a QMenu each time a menu opens.
 * PopupMenu holds a root item whose children are the top level; popup raises onPopup, so handlers
 * can still change the tree, and then fillMenu copies the visible items into a fresh QMenu. A
 * click there returns to MenuItem::click. An item's place in the tree and its QObject owner are
 * separate relations, which the destructors have to reconcile.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Action.h"
#include "platform/ui/ImageList.h"

#include <QMenu>

namespace plat {

MenuItem::MenuItem(QObject *owner, const QString &caption) : QObject(owner), m_caption(caption) {}

MenuItem::~MenuItem()
{
    // Leaves the parent's list first, so that list keeps no pointer to a destroyed item.
    if (m_parent)
        m_parent->remove(this);
    const QList<MenuItem *> children = m_items;
    for (MenuItem *c : children) {
        // Cut before the delete, so the child's destructor does not call remove on this item.
        // Children with another owner live on as detached items.
        c->m_parent = nullptr;
        // Children made without an owner die with their parent.
        if (!c->parent() || c->parent() == this)
            delete c;
    }
}

void MenuItem::setDefault(bool on)
{
    if (on) {
        // Clear the other defaults of the same menu tree.
        const MenuItem *root = this;
        while (root->m_parent)
            root = root->m_parent;
        // Covers every level, so a default inside a submenu is cleared too.
        QList<MenuItem *> stack = root->m_items;
        while (!stack.isEmpty()) {
            MenuItem *i = stack.takeLast();
            if (i != this)
                i->m_default = false;
            stack += i->m_items;
        }
    }
    m_default = on;
}

// Passing nullptr ends the link but keeps the caption, image and states last copied from the
// action.
void MenuItem::setAction(Action *a)
{
    if (m_action == a)
        return;
    disconnect(m_actionLink);
    m_action = a;
    if (a) {
        m_actionLink = connect(a, &Action::changed, this, &MenuItem::followAction);
        followAction();
    }
}

// Copies all the followed values at once, so anything set by hand on a linked item, such as its
// caption, lasts only until the action's next changed signal.
void MenuItem::followAction()
{
    if (!m_action)
        return;
    m_caption = m_action->caption();
    m_imageIndex = m_action->imageIndex();
    m_visible = m_action->visible();
    m_enabled = m_action->enabled();
    m_checked = m_action->checked();
}

void MenuItem::click()
{
    if (!m_enabled)
        return;
    if (m_onClick)
        m_onClick(this);
    else if (m_action)
        m_action->execute();
}

void MenuItem::insert(int index, MenuItem *child)
{
    if (!child || child == this)
        return;
    // Detaching comes before the clamping because it can shorten this very list: with A, B, C,
    // insert(3, A) leaves two items, the index becomes 2 and A ends up last.
    if (child->m_parent)
        child->m_parent->remove(child);
    index = qBound(0, index, count());
    m_items.insert(index, child);
    child->m_parent = this;
}

void MenuItem::add(MenuItem *child)
{
    insert(count(), child);
}

void MenuItem::remove(MenuItem *child)
{
    if (m_items.removeOne(child))
        child->m_parent = nullptr;
}

void MenuItem::clear()
{
    // Works on a copy because each deleted child removes itself from m_items in its destructor.
    // Unlike the destructor, this deletes children whatever their owner.
    const QList<MenuItem *> children = m_items;
    for (MenuItem *c : children)
        delete c;
}

// "&Save && Close" becomes "Save & Close": a single mark is dropped, while a pair yields one
// ampersand and skips the second.
QString MenuItem::stripAccelerators(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" stands for a literal ampersand.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Looks at direct children only; the first match wins.
MenuItem *MenuItem::find(const QString &caption) const
{
    const QString wanted = stripAccelerators(caption);
    for (MenuItem *c : m_items)
        if (stripAccelerators(c->m_caption).compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

PopupMenu *MenuItem::menu() const
{
    const MenuItem *root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_menu;
}

PopupMenu::PopupMenu(QObject *owner) : QObject(owner), m_root(new MenuItem(this))
{
    m_root->m_menu = this;
}

PopupMenu::~PopupMenu()
{
    delete m_qmenu.data();
    // Items owned by this menu die with it as children; the root detaches them first.
    delete m_root;
}

// Taking from the front and appending children searches level by level, so a default at the top is
// found before one in a submenu.
MenuItem *PopupMenu::defaultItem() const
{
    QList<MenuItem *> stack = m_root->m_items;
    while (!stack.isEmpty()) {
        MenuItem *i = stack.takeFirst();
        if (i->isDefault())
            return i;
        stack += i->m_items;
    }
    return nullptr;
}

static void fillMenu(QMenu *qm, const MenuItem *level, const ImageList *images)
{
    for (int i = 0; i < level->count(); ++i) {
        MenuItem *it = level->item(i);
        if (!it->visible())
            continue;
        if (it->isSeparator()) {
            qm->addSeparator();
            continue;
        }
        // An item with children only opens its submenu: its click handler, action, image and check
        // mark are not carried over.
        if (it->count() > 0) {
            QMenu *sub = qm->addMenu(it->caption());
            sub->setEnabled(it->enabled());
            fillMenu(sub, it, images);
            continue;
        }
        QAction *qa = qm->addAction(it->caption());
        if (images && it->imageIndex() >= 0 && it->imageIndex() < images->count())
            qa->setIcon(images->icon(it->imageIndex()));
        qa->setEnabled(it->enabled());
        if (it->checked()) {
            qa->setCheckable(true);
            qa->setChecked(true);
        }
        if (it->action() && !it->action()->shortcut().isEmpty())
            qa->setShortcut(it->action()->shortcut());
        if (it->isDefault()) {
            QFont f = qa->font();
            f.setBold(true);
            qa->setFont(f);
        }
        // The item may be destroyed while the QMenu is still open; the guarded pointer then turns
        // null and the click does nothing.
        QPointer<MenuItem> target(it);
        QObject::connect(qa, &QAction::triggered, qa, [target] {
            if (target)
                target->click();
        });
    }
}

QMenu *PopupMenu::buildMenu(QWidget *parent) const
{
    auto *qm = new QMenu(parent);
    fillMenu(qm, m_root, m_images);
    return qm;
}

void PopupMenu::popup(const QPoint &globalPos, QObject *component)
{
    m_component = component;
    onPopup(this);
    // At most one QMenu is kept; deleting a null pointer is harmless when the last one has already
    // closed and deleted itself.
    delete m_qmenu.data();
    m_qmenu = buildMenu(qobject_cast<QWidget *>(component));
    m_qmenu->setAttribute(Qt::WA_DeleteOnClose);
    m_qmenu->popup(globalPos);
}

} // namespace plat
