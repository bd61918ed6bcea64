/*
 * Lays out buttons in a row and keeps them in step with their actions. A ToolButton copies its
 * action's state whenever the action reports a change, and takes its icon from the image list of
 * the ToolBar that is its parent. The bar stores size, flatness and caption style, applies changes
 * to the existing buttons and gives the stored values to buttons added later. A click goes to the
 * button's own handler if it has one, otherwise to the action.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/Action.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Screen.h"

#include <QHBoxLayout>

namespace plat {

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, &ToolButton::clickedSlot);
}

void ToolButton::setAction(Action *a)
{
    // Ends the former link first; otherwise a change of the old action would still call follow.
    disconnect(m_link);
    m_action = a;
    if (a) {
        m_link = connect(a, &Action::changed, this, &ToolButton::follow);
        follow();
    }
}

void ToolButton::follow()
{
    if (!m_action)
        return;
    setText(m_action->caption());
    setToolTip(m_action->hint());
    m_imageIndex = m_action->imageIndex();
    setVisible(m_action->visible());
    setEnabled(m_action->enabled());
    refreshIcon();
}

void ToolButton::setCaption(const QString &s)
{
    setText(s);
}

void ToolButton::setImageIndex(int i)
{
    m_imageIndex = i;
    refreshIcon();
}

// A button whose parent is not a ToolBar, or whose bar has no images, shows no icon. setImages
// therefore calls this again for every button.
void ToolButton::refreshIcon()
{
    auto *bar = qobject_cast<ToolBar *>(parentWidget());
    ImageList *il = bar ? bar->images() : nullptr;
    setIcon(il ? il->icon(m_imageIndex) : QIcon());
}

void ToolButton::clickedSlot()
{
    if (m_separator)
        return;
    if (onClick)
        onClick(this);
    else if (m_action)
        m_action->execute();
}

ToolBar::ToolBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_buttonSize = QSize(Screen::scaled(79), Screen::scaled(36));
    m_layout->setContentsMargins(2, 1, 2, 1);
    m_layout->setSpacing(0);
    // The stretch stays the last layout entry and pushes the buttons to the left; new ones are
    // inserted at count() - 1, just before it.
    m_layout->addStretch(1);
    setFixedHeight(Screen::scaled(39));
}

void ToolBar::setImages(ImageList *il)
{
    m_images = il;
    for (ToolButton *b : std::as_const(m_buttons))
        b->refreshIcon();
}

void ToolBar::setButtonSize(int w, int h)
{
    m_buttonSize = QSize(Screen::scaled(w), Screen::scaled(h));
    // Separators keep the width they were created with.
    for (ToolButton *b : std::as_const(m_buttons))
        if (!b->m_separator)
            b->setFixedSize(m_buttonSize);
}

void ToolBar::setShowCaptions(bool on)
{
    m_showCaptions = on;
    for (ToolButton *b : std::as_const(m_buttons))
        b->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void ToolBar::setFlat(bool on)
{
    m_flat = on;
    for (ToolButton *b : std::as_const(m_buttons))
        b->setAutoRaise(on);
}

ToolButton *ToolBar::addButton(const QString &caption, Action *action)
{
    auto *b = new ToolButton(this);
    b->setFixedSize(m_buttonSize);
    b->setAutoRaise(m_flat);
    b->setToolButtonStyle(m_showCaptions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    m_layout->insertWidget(m_layout->count() - 1, b);
    m_buttons.append(b);
    if (action)
        b->setAction(action);
    // Comes after setAction, which fills in the action's caption: a caption given here replaces it
    // until the action's next change.
    if (!caption.isEmpty())
        b->setCaption(caption);
    return b;
}

ToolButton *ToolBar::addSeparator(int width)
{
    auto *b = new ToolButton(this);
    b->m_separator = true;
    b->setEnabled(false);
    b->setAutoRaise(true);
    b->setFixedSize(Screen::scaled(width), m_buttonSize.height());
    m_layout->insertWidget(m_layout->count() - 1, b);
    m_buttons.append(b);
    return b;
}

} // namespace plat
