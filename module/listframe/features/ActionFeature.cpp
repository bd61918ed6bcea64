/*
 * Makes a feature's action and menu item from its spec and passes the action's execute and update
 * calls on to the subclass.
 */
#include "module/listframe/features/ActionFeature.h"

#include "module/listframe/ListFrameFeatureItems.h"
#include "platform/ui/Action.h"

#include <utility>

namespace duredoz::listframe {

TActionFeature::TActionFeature(TBaseListFrame &frame, Item item) : TListFrameFeature(frame), m_spec(std::move(item)) {}

void TActionFeature::makeItems(TListFrameFeatureItems &items)
{
    m_action = items.addAction(m_spec.actionName, m_spec.caption, m_spec.image, {this, &TActionFeature::execute},
                               {this, &TActionFeature::runUpdate});
    m_item = items.addItem(m_spec.menuItemName, m_action);
}

bool TActionFeature::shown() const { return m_action && m_action->visible(); }

void TActionFeature::show(bool on)
{
    // m_action is null until the items exist, so they must be made before it is touched.
    needItems();
    m_action->setVisible(on);
    itemsChanged();
}

void TActionFeature::runUpdate(QObject *sender)
{
    // A sender that is not an action is ignored.
    if (auto *a = qobject_cast<plat::Action *>(sender))
        update(*a);
}

} // namespace duredoz::listframe
