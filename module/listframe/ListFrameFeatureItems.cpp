/*
 * Makes a feature's hidden actions and puts its menu items into the popup menu one after another,
 * each at the next position, counted on from the index the constructor was given.
 */
#include "module/listframe/ListFrameFeatureItems.h"

#include "platform/ui/Menu.h"

namespace duredoz::listframe {

plat::Action *TListFrameFeatureItems::addAction(const char *name, const QString &caption, int image,
                                                const plat::Action::Handler &onExecute,
                                                const plat::Action::Handler &onUpdate)
{
    auto *a = new plat::Action(m_actions);
    a->setObjectName(QString::fromLatin1(name));
    a->setCaption(caption);
    a->setHint(caption);
    a->setImageIndex(image);
    a->setVisible(false);
    a->setOnExecute(onExecute);
    a->setOnUpdate(onUpdate);
    return a;
}

plat::MenuItem *TListFrameFeatureItems::addItem(const char *name, plat::Action *action)
{
    auto *item = new plat::MenuItem(m_menu, action ? QString() : QStringLiteral("-"));
    item->setObjectName(QString::fromLatin1(name));
    // The position moves on with each insertion: from 5, three calls fill 5, 6 and 7, and items
    // already there move down.
    m_menu->items()->insert(m_at++, item);
    if (action)
        item->setAction(action);
    return item;
}

} // namespace duredoz::listframe
