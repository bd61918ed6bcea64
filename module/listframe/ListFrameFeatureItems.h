#pragma once
// Where a feature's actions and menu items go: the frame's action list, and its popup menu
// after the frame's own items, in the order made. Lives only while the features' items are
// being made (TListFrameFeature::makeItems).

#include "platform/ui/Action.h"

#include <QString>

namespace plat {
class ActionList;
class MenuItem;
class PopupMenu;
} // namespace plat

namespace duredoz::listframe {

// What a feature adds to the frame's action list and popup menu.
class TListFrameFeatureItems {
public:
    // Actions go to actions, items to menu from menuIndex on.
    TListFrameFeatureItems(plat::ActionList *actions, plat::PopupMenu *menu, int menuIndex)
        : m_actions(actions), m_menu(menu), m_at(menuIndex)
    {
    }
    // A hidden action in the frame's action list; its hint is its caption.
    plat::Action *addAction(const char *name, const QString &caption, int image, const plat::Action::Handler &onExecute,
                            const plat::Action::Handler &onUpdate);
    // A menu item for the action (a separator for none), after the items made before it.
    plat::MenuItem *addItem(const char *name, plat::Action *action);

private:
    plat::ActionList *m_actions;
    plat::PopupMenu *m_menu;
    int m_at;
};

} // namespace duredoz::listframe
