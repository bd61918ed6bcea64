#pragma once
// A tool bar of buttons bound to actions (they follow the action's caption, image,
// visibility and enabled state and execute it when clicked) or to click handlers, with
// separators of a given width.

#include "platform/ui/Action.h"
#include "platform/ui/Event.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;

namespace plat {

class Action;
class ImageList;

class ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);

    Action *action() const { return m_action; }
    void setAction(Action *a);
    QString caption() const { return text(); }
    void setCaption(const QString &s);
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int i);
    Event<void(QObject *sender)> onClick;
    bool isSeparator() const { return m_separator; }

private:
    friend class ToolBar;
    void follow();
    void clickedSlot();
    void refreshIcon();
    QPointer<Action> m_action;
    QMetaObject::Connection m_link;
    int m_imageIndex = -1;
    bool m_separator = false;
};

class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

    ImageList *images() const { return m_images; }
    void setImages(ImageList *il);
    // Sizes are given at 96 dots per inch and scaled to the screen (79 by 36 by default,
    // the bar 39 high).
    void setButtonSize(int w, int h);
    QSize buttonSize() const { return m_buttonSize; }
    void setShowCaptions(bool on);
    void setFlat(bool on);

    ToolButton *addButton(const QString &caption = QString(), Action *action = nullptr);
    // A separator: an empty gap of the given width (at 96 dots per inch).
    ToolButton *addSeparator(int width = 8);
    QList<ToolButton *> buttons() const { return m_buttons; }

private:
    QHBoxLayout *m_layout;
    QList<ToolButton *> m_buttons;
    ImageList *m_images = nullptr;
    QSize m_buttonSize{79, 36};
    bool m_showCaptions = true, m_flat = true;
};

} // namespace plat
