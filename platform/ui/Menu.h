#pragma once
// Popup menus and their items. An item has a caption ("-" makes a separator), a tag, a
// check mark, visibility, enabled state, a default flag, an image index, a click handler
// and children; an item linked to an action follows the action's caption, image,
// visibility, enabled state and check mark, and clicking it executes the action (unless
// the item has a click handler of its own). Items belong to their menu: they are
// destroyed with it.

#include "platform/ui/Action.h"
#include "platform/ui/Event.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QMenu>
class QAction;

namespace plat {

class Action;
class ImageList;
class PopupMenu;

class MenuItem : public QObject {
    Q_OBJECT
public:
    using Handler = Event<void(QObject *sender)>;

    // owner: the menu (or any QObject) that destroys the item; nullptr for a free item.
    explicit MenuItem(QObject *owner = nullptr, const QString &caption = QString());
    ~MenuItem() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &s) { m_caption = s; }
    bool isSeparator() const { return m_caption == QLatin1String("-"); }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    bool checked() const { return m_checked; }
    void setChecked(bool on) { m_checked = on; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int i) { m_imageIndex = i; }
    // At most one default item per menu: setting one clears the others of the menu.
    bool isDefault() const { return m_default; }
    void setDefault(bool on);

    Action *action() const { return m_action; }
    void setAction(Action *a);

    Handler onClick() const { return m_onClick; }
    void setOnClick(const Handler &h) { m_onClick = h; }
    // The item's click: its own handler when it has one, else its action's execution.
    void click();

    // Children
    MenuItem *parentItem() const { return m_parent; }
    int count() const { return int(m_items.size()); }
    MenuItem *item(int i) const { return m_items.value(i); }
    int indexOf(const MenuItem *child) const { return m_items.indexOf(const_cast<MenuItem *>(child)); }
    int menuIndex() const { return m_parent ? m_parent->indexOf(this) : -1; }
    void insert(int index, MenuItem *child); // index clamped to 0..count
    void add(MenuItem *child);
    void remove(MenuItem *child);            // detaches, does not destroy
    void clear();                            // destroys the children
    // Child whose caption equals caption without regard to case and "&" accelerator marks.
    MenuItem *find(const QString &caption) const;
    static QString stripAccelerators(const QString &caption);

    // The popup menu at the root of this item's tree, or nullptr.
    PopupMenu *menu() const;

private:
    friend class PopupMenu;
    void followAction();

    QString m_caption;
    int m_tag = 0;
    bool m_checked = false, m_visible = true, m_enabled = true, m_default = false;
    int m_imageIndex = -1;
    QPointer<Action> m_action;
    QMetaObject::Connection m_actionLink;
    Handler m_onClick;
    MenuItem *m_parent = nullptr;
    QList<MenuItem *> m_items;
    PopupMenu *m_menu = nullptr; // set on the root item only
};

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QObject *owner = nullptr);
    ~PopupMenu() override;

    // The top level of the menu.
    MenuItem *items() const { return m_root; }
    ImageList *images() const { return m_images; }
    void setImages(ImageList *il) { m_images = il; }
    MenuItem *defaultItem() const;

    Event<void(QObject *sender)> onPopup;
    // The component that popped the menu up last (a grid, for instance).
    QObject *popupComponent() const { return m_component; }

    // Records the component, raises onPopup, then opens the menu at a screen position
    // (does not block; the open menu is currentMenu() until it closes).
    void popup(const QPoint &globalPos, QObject *component = nullptr);
    QMenu *currentMenu() const { return m_qmenu; }
    // Builds a QMenu of the visible items (tests and custom hosts may show it).
    QMenu *buildMenu(QWidget *parent = nullptr) const;

private:
    MenuItem *m_root;
    ImageList *m_images = nullptr;
    QPointer<QObject> m_component;
    QPointer<QMenu> m_qmenu;
};

} // namespace plat
