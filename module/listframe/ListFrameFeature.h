#pragma once
// One optional capability of TBaseListFrame (the totals row, export, copying rows, the kept
// column layout, moving columns, …): a class that owns its action and menu item, its state
// and its settings. Every frame makes each registered feature (Base_ListFrameFeatures.cpp)
// with itself and holds it as a child until it dies; a feature is off until the window
// switches it on, and while off the frame looks and behaves as without it. The features
// themselves live in features/.
//
// The frame tells its features, in registration order, what they react to: the data
// source's notifications, keys entering and leaving the selection, changed column
// descriptions, an export about to be written, and hiding or dying (when settings are
// kept). A feature of one action and its menu item derives from TActionFeature. Everything
// runs on the user-interface thread.

#include "platform/data/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace plat {
class DataSet;
}

namespace duredoz {

class TBaseListFrame;
class TListSnapshot;

namespace listframe {

class TListFrameFeatureItems;

// Which notification of the frame's data source.
enum class TDataChange {
    DataSet, // another data set was bound
    Rows,    // opened, closed, new rows, sorted or filtered
    Fields,  // display formats, labels, visibility
};

// What a feature may ask of the frame that holds it, beyond the frame's published surface.
class TListFrameFeatureHost {
public:
    // Makes the features' items now if they are not yet (the first switching on).
    virtual void makeFeatureItems() = 0;
    // After a feature showed or hid an item: the features' separator follows.
    virtual void featureItemsChanged() = 0;
    // The key fields, whether a key is selected, and locating a record by its key, as the
    // frame itself does them.
    virtual QStringList keyFields() const = 0;
    virtual bool isSelected(const plat::Variant &key) const = 0;
    virtual bool locateKey(plat::DataSet *dataSet, const plat::Variant &key) const = 0;

protected:
    ~TListFrameFeatureHost() = default;
};

class TListFrameFeature : public QObject {
    Q_OBJECT
public:
    explicit TListFrameFeature(TBaseListFrame &frame);

    TBaseListFrame &frame() const { return m_frame; }
    // The frame gives itself as the host, and as the owner, once it made its features.
    void attach(TListFrameFeatureHost &host, QObject *owner)
    {
        m_host = &host;
        setParent(owner);
    }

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
    TListFrameFeatureHost &host() const { return *m_host; }
    // Makes the features' items now if they are not yet (the first switching on).
    void needItems() { m_host->makeFeatureItems(); }
    // After showing or hiding an item.
    void itemsChanged() { m_host->featureItemsChanged(); }

private:
    TBaseListFrame &m_frame;
    TListFrameFeatureHost *m_host = nullptr;
};

} // namespace listframe
} // namespace duredoz
