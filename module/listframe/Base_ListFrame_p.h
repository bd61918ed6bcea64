#pragma once
// TBaseListFrame's insides: its components, the values of its published properties, its
// working state (key fields, the selection, what the find dialog remembers) and the features
// it holds. Included by the frame's own files alone; features see the frame through its
// published surface and TListFrameFeatureHost, which this class is. Everything runs on the
// user-interface thread.
//
// Members that hold a component or a published property are named m_ and its name; the
// frame's own working state, which windows never configure, is named F… (FSelects).

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/ListFrameEvents.h"
#include "module/listframe/ListFrameFeature.h"
#include "platform/data/StringList.h"
#include "platform/data/Variant.h"
#include "platform/ui/Event.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace plat {
class Action;
class ActionList;
class DataSet;
class DataSource;
class DBGridEh;
class ImageList;
class MenuItem;
class PopupMenu;
class Recordset;
} // namespace plat

namespace duredoz {

class TBaseListFrame;

namespace listframe {

// The frame's features, children of the frame, in registration order
// (Base_ListFrameFeatures.cpp).
QList<TListFrameFeature *> MakeFeatures(TBaseListFrame &frame);
} // namespace listframe

class TBaseListFramePrivate : public listframe::TListFrameFeatureHost {
public:
    explicit TBaseListFramePrivate(TBaseListFrame *frame) : q(frame) {}
    virtual ~TBaseListFramePrivate() = default;

    // --- Keys ---
    QStringList keyFields() const override { return FKeyFields->items(); }
    // Locates Key by all key fields, texts without regard to case.
    bool locateKey(plat::DataSet *DataSet, const plat::Variant &Key) const override;
    // The key of the record set's row at a view position, and one field of it.
    plat::Variant readKeyValueAt(const plat::Recordset &Recordset, int Position) const;
    static plat::Variant readKeyValueAt(const plat::Recordset &Recordset, int Position, const QString &Field);

    // --- The selection ---
    // FSelects in the order selected, FSelected counting each key in it, so that "is it
    // selected" needs no scan; every key that enters or leaves it is told to the features.
    bool isSelected(const plat::Variant &Key) const override { return FSelects && FSelected.contains(Key); }
    void addSelected(const plat::Variant &Key);
    void clearSelected();
    // Selects Key, or takes its first place in the selection away.
    void toggleKey(const plat::Variant &Key);

    // --- Features ---
    template <class F>
    F *feature() const
    {
        for (listframe::TListFrameFeature *f : FFeatures) {
            if (auto *found = qobject_cast<F *>(f))
                return found;
        }
        return nullptr;
    }
    // The features' actions and items, hidden, made together at the first switching on of
    // any feature: the separator Nac_Sep3 after NacFind, then each feature's in turn.
    void makeFeatureItems() override;
    // The separator shows while any feature's item does.
    void featureItemsChanged() override;
    // What the frame tells its features, each in registration order.
    void tellDataChanged(listframe::TDataChange change);
    void tellKeySelected(const plat::Variant &Key, bool Selected);
    void tellSelectionCleared();
    void tellColumnsChanged();
    void tellKeepSettings();

    TBaseListFrame *const q;

    // Components
    plat::DBGridEh *m_DBGridEh1 = nullptr;
    plat::DataSource *m_dsData = nullptr;
    plat::PopupMenu *m_PopupMenu1 = nullptr;
    plat::ActionList *m_ActionList1 = nullptr;
    plat::ImageList *m_ImageList = nullptr;
    plat::Action *m_acAdd = nullptr, *m_acOpen = nullptr, *m_acEdit = nullptr, *m_acDel = nullptr,
                 *m_acUndo = nullptr, *m_acVerify = nullptr, *m_acUnVerify = nullptr,
                 *m_acRefresh = nullptr, *m_acFind = nullptr, *m_acClose = nullptr;
    plat::MenuItem *m_NacOpen = nullptr, *m_NacVerify = nullptr, *m_NacUnVerify = nullptr,
                   *m_Nac_Sep1 = nullptr, *m_NacAdd = nullptr, *m_NacEdit = nullptr,
                   *m_NacDel = nullptr, *m_NacUndo = nullptr, *m_Nac_Sep2 = nullptr,
                   *m_NacRefresh = nullptr, *m_NacFind = nullptr;
    plat::MenuItem *m_Nac_Sep3 = nullptr; // before the features' items, once they are made

    // Published properties
    QString m_ID;
    bool m_SortEnabled = false;
    bool m_ColVisibility = false;
    bool m_MultiSelectEx = false;
    TCanSelectEvent m_OnCanSelect;
    TMultiSelectAction m_MultiSelectAction;
    QString m_LookField;
    TRefreshEvent m_OnRefresh;
    TAddNodeEvent m_OnAddNode;
    TEditNodeEvent m_OnEditNode, m_OnDelNode, m_OnOpenNode;
    bool m_VerifyEnabled = false;
    TVerifyModes m_VerifyModes{vmUndo};
    TEditNodeEvent m_OnVerifyNode, m_OnUndoNode, m_OnUnVerifyNode;
    QHash<int, QColor> m_StatusFontColors;
    TRowStyleEvent m_OnRowStyle;
    QString m_SortGroupFields;
    QHash<QString, QString> m_CurrencyAmounts; // a column's field, case-folded: its numbers' prefix
    QString m_CurrencyAmountsText;

    // Working state
    std::unique_ptr<plat::StringList> FKeyFields;
    bool FUseRecordsetKey = false;
    std::unique_ptr<TVariantList> FSelects;
    QHash<plat::Variant, int> FSelected; // how often each selected key is in FSelects
    int FAnchorRecNo = -1;
    plat::Event<void(QObject *Sender)> FOldPopup;
    QString FFindColumn;
    QString FFindText;

    QList<listframe::TListFrameFeature *> FFeatures; // children of the frame
};

} // namespace duredoz
