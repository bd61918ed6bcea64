#pragma once
// Actions and action lists. An action carries a caption, hint, image index, shortcut,
// visibility and enabled state, an execute handler that can be given and taken away,
// and an update handler. Update handlers run when the application becomes idle
// (Application) and right before an action executes. Controls bound to an action
// (menu items, tool buttons) follow it through changed().

#include "platform/ui/Event.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

namespace plat {

class ActionList;
class ImageList;

class Action : public QObject {
    Q_OBJECT
public:
    using Handler = Event<void(QObject *sender)>;

    // A list given as owner holds the action (in creation order) and is its parent.
    explicit Action(QObject *owner = nullptr);
    ~Action() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &s);
    QString hint() const { return m_hint; }
    void setHint(const QString &s);
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int i);
    QKeySequence shortcut() const { return m_shortcut; }
    void setShortcut(const QKeySequence &k);
    bool visible() const { return m_visible; }
    void setVisible(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool checked() const { return m_checked; }
    void setChecked(bool on);
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    ActionList *actionList() const { return m_list; }
    void setActionList(ActionList *list);
    // The images of the action's list, if any.
    ImageList *images() const;

    Handler onExecute() const { return m_onExecute; }
    void setOnExecute(const Handler &h);
    Handler onUpdate() const { return m_onUpdate; }
    void setOnUpdate(const Handler &h) { m_onUpdate = h; }

    // Raises the update handler; true when there was one.
    bool update();
    // Updates, then runs the execute handler when the action is enabled and has one.
    // True when the handler ran. Handler exceptions pass out unchanged.
    bool execute();

signals:
    void changed(); // caption, hint, image, shortcut, visibility, enabled or checked

private:
    friend class ActionList;
    QString m_caption, m_hint;
    int m_imageIndex = -1;
    QKeySequence m_shortcut;
    bool m_visible = true, m_enabled = true, m_checked = false;
    int m_tag = 0;
    ActionList *m_list = nullptr;
    Handler m_onExecute, m_onUpdate;
};

// An ordered list of actions owned by a component. Created with a Form (or a widget on
// one) as owner it joins that form's list of action lists; see Form.
class ActionList : public QObject {
    Q_OBJECT
public:
    explicit ActionList(QObject *owner = nullptr);
    ~ActionList() override;

    int count() const { return int(m_actions.size()); }
    Action *action(int i) const { return m_actions.value(i); }
    const QList<Action *> &actions() const { return m_actions; }
    Action *findByName(const QString &objectName) const;
    void add(Action *a);
    void remove(Action *a);

    ImageList *images() const { return m_images; }
    void setImages(ImageList *images) { m_images = images; }

    // Runs every action's update handler.
    void updateActions();
    // Executes the first visible action whose shortcut is key; false when none took it
    // (no match, or the matching action was disabled or had no handler).
    bool isShortCut(const QKeyCombination &key);

private:
    QList<Action *> m_actions;
    ImageList *m_images = nullptr;
};

} // namespace plat
