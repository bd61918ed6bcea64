#pragma once
// A feature of one action and its menu item (copying rows, export, putting the columns
// back, printing): the action is made hidden with the features' items and shows while the
// feature is on. Subclasses give what the action does and when it is enabled.

#include "module/listframe/ListFrameFeature.h"

#include <QString>

namespace plat {
class Action;
class MenuItem;
} // namespace plat

namespace duredoz::listframe {

class TActionFeature : public TListFrameFeature {
    Q_OBJECT
public:
    // The action's and the item's object names, the caption (also the hint) and the image.
    struct Item {
        const char *actionName;
        const char *menuItemName;
        QString caption;
        int image;
    };

    TActionFeature(TBaseListFrame &frame, Item item);

    // nullptr until the features' items are made.
    plat::Action *action() const { return m_action; }
    plat::MenuItem *menuItem() const { return m_item; }

    void makeItems(TListFrameFeatureItems &items) final;
    bool showsItems() const final { return shown(); }

protected:
    // Whether the action shows, and showing or hiding it (its items made first).
    bool shown() const;
    void show(bool on);

    // The action's execute and update handlers (the sender is the action or the control
    // that ran it).
    virtual void execute(QObject *sender) = 0;
    virtual void update(plat::Action &action) = 0;

private:
    void runUpdate(QObject *sender);

    Item m_spec;
    plat::Action *m_action = nullptr;
    plat::MenuItem *m_item = nullptr;
};

} // namespace duredoz::listframe
