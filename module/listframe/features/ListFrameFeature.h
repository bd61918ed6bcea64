#pragma once
// One optional capability of TBaseListFrame (the totals row, export, copying rows, the kept
// column layout, moving columns, …): a class that owns its action and menu item, its state
// and its settings. Every frame makes each registered feature (ListFrameFeatures.cpp) with
// itself and holds it as a child until it dies; a feature is off until the window switches
// it on, and while off the frame looks and behaves as without it.
//
// The frame tells its features, in registration order, what they react to: the data
// source's notifications, keys entering and leaving the selection, changed column
// descriptions, an export about to be written, and hiding or dying (when settings are
// kept). A feature of one action and its menu item derives from TActionFeature. Everything
// runs on the user-interface thread.

#include "platform/data/Variant.h"

#include <QObject>
#include <QString>

namespace duredoz {

class TBaseListFrame;
class TBaseListFramePrivate;
class TListSnapshot;

namespace listframe {

class TListFrameFeatureItems;

// Which notification of the frame's data source.
enum class TDataChange {
    DataSet, // another data set was bound
    Rows,    // opened, closed, new rows, sorted or filtered
    Fields,  // display formats, labels, visibility
};

class TListFrameFeature : public QObject {
    Q_OBJECT
public:
    explicit TListFrameFeature(TBaseListFrame &frame);

    TBaseListFrame &frame() const { return m_frame; }

    // Makes the feature's actions and items, hidden. The frame makes every feature's together
    // the first time any feature is switched on, so that their order in the menu is the
    // registration order whichever comes first. A feature without items adds nothing.
    virtual void makeItems(TListFrameFeatureItems &items);
    // Whether one of its items shows (the features' separator shows while any does).
    virtual bool showsItems() const;

    virtual void dataChanged(TDataChange change);
    // Key entered (Selected) or left the selection; a key selected twice enters once.
    virtual void keySelected(const plat::Variant &key, bool selected);
    virtual void selectionCleared();
    // A column's description changed (SetCurrencyAmountFields).
    virtual void columnsChanged();
    // The frame hides or is about to die (its columns still there): keep what is kept for
    // the user.
    virtual void keepSettings();
    // An export of the list is about to be written (of the selected rows only when
    // selectedOnly): a feature may add to it.
    virtual void exporting(TListSnapshot &snapshot, bool selectedOnly);

protected:
    // The frame's insides, for what features need beyond its published surface.
    TBaseListFramePrivate &insides() const;
    // Makes the features' items now if they are not yet (the first switching on).
    void needItems();
    // After showing or hiding an item.
    void itemsChanged();

private:
    TBaseListFrame &m_frame;
};

} // namespace listframe
} // namespace duredoz
