// The frame's core: its components, key fields and keys, reloading and relocation, the
// selection's bookkeeping, and what the frame tells its features.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxfa/TpsADOData.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrame_p.h"
#include "module/listframe/ListFrameFeature.h"
#include "module/listframe/ListFrameFeatureItems.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace duredoz {

using namespace listframe;

namespace listframe {

// Strips every character up to 0x20 at both ends, control characters included. QString::trimmed
// would differ: it also removes wider Unicode spaces such as the ideographic one, and leaves most
// control characters. A text of blanks only gives an empty string, because the first loop runs to
// the end and the second then has nothing to do.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace listframe

// --- The frame -------------------------------------------------------------------------

TBaseListFrame::TBaseListFrame(QWidget *AOwner)
    : plat::Frame(AOwner)
    , d(std::make_unique<TBaseListFramePrivate>(this))
{
    setObjectName(QStringLiteral("BaseListFrame"));
    resize(DesignWidth, DesignHeight);

    d->m_ImageList = plat::ImageList::createActionImages(this);
    d->m_ImageList->setObjectName(QStringLiteral("ImageList"));

    d->m_dsData = new plat::DataSource(this);
    d->m_dsData->setObjectName(QStringLiteral("dsData"));

    // The image list has to exist by now: the action list and later the popup menu draw their
    // pictures from it, by the index each action is given below.
    d->m_ActionList1 = new plat::ActionList(this);
    d->m_ActionList1->setObjectName(QStringLiteral("ActionList1"));
    d->m_ActionList1->setImages(d->m_ImageList);

    using Handler = plat::Action::Handler;
    // Builds one action inside ActionList1. An empty update handler means that the action keeps
    // the visible and enabled state given here until other code changes it.
    auto makeAction = [this](const char *name, const QString &caption, int image, const QKeySequence &key,
                             bool visible, bool enabled, const Handler &onExecute, const Handler &onUpdate) {
        auto *a = new plat::Action(d->m_ActionList1);
        a->setObjectName(QString::fromLatin1(name));
        a->setCaption(caption);
        a->setImageIndex(image);
        a->setShortcut(key);
        a->setVisible(visible);
        a->setEnabled(enabled);
        a->setOnExecute(onExecute);
        a->setOnUpdate(onUpdate);
        return a;
    };
    // One update handler shared by the open, edit and delete actions.
    const Handler selectUpdate(this, &TBaseListFrame::acSelectUpdate);
    d->m_acAdd = makeAction("acAdd", u"新建"_qs, 2, QKeySequence(Qt::Key_Insert), true, true,
                         Handler(this, &TBaseListFrame::acAddExecute), {});
    d->m_acOpen = makeAction("acOpen", u"查看"_qs, 19, QKeySequence(Qt::Key_Return), false, true,
                          Handler(this, &TBaseListFrame::acOpenExecute), selectUpdate);
    d->m_acEdit = makeAction("acEdit", u"编辑"_qs, 3, QKeySequence(), true, true,
                          Handler(this, &TBaseListFrame::acEditExecute), selectUpdate);
    d->m_acDel = makeAction("acDel", u"删除"_qs, 4, QKeySequence(Qt::Key_Delete), true, true,
                         Handler(this, &TBaseListFrame::acDelExecute), selectUpdate);
    // Undo, verify and unverify start both hidden and disabled, so code that offers them has to
    // change both states.
    d->m_acUndo = makeAction("acUndo", u"撤销"_qs, 6, QKeySequence(), false, false,
                          Handler(this, &TBaseListFrame::acUndoExecute), {});
    d->m_acVerify = makeAction("acVerify", u"复核"_qs, 25, QKeySequence(), false, false,
                            Handler(this, &TBaseListFrame::acVerifyExecute), {});
    d->m_acUnVerify = makeAction("acUnVerify", u"取消复核"_qs, 29, QKeySequence(), false, false,
                              Handler(this, &TBaseListFrame::acUnVerifyExecute), {});
    d->m_acRefresh = makeAction("acRefresh", u"刷新"_qs, 11, QKeySequence(Qt::Key_F5), true, true,
                             Handler(this, &TBaseListFrame::acRefreshExecute), {});
    d->m_acFind = makeAction("acFind", u"查找"_qs, 21, QKeySequence(Qt::CTRL | Qt::Key_F), true, true,
                          Handler(this, &TBaseListFrame::acFindExecute),
                          Handler(this, &TBaseListFrame::acFindUpdate));
    d->m_acClose = makeAction("acClose", u"关闭"_qs, 12, QKeySequence(), true, true,
                           Handler(this, &TBaseListFrame::acCloseExecute), {});

    d->m_PopupMenu1 = new plat::PopupMenu(this);
    d->m_PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    d->m_PopupMenu1->setImages(d->m_ImageList);
    // A null action makes a separator. Items are added in call order, so the calls below set the
    // menu's order from top to bottom.
    auto addItem = [this](const char *name, plat::Action *action) {
        auto *item = new plat::MenuItem(d->m_PopupMenu1, action ? QString() : QStringLiteral("-"));
        item->setObjectName(QString::fromLatin1(name));
        d->m_PopupMenu1->items()->add(item);
        if (action)
            item->setAction(action);
        return item;
    };
    d->m_NacOpen = addItem("NacOpen", d->m_acOpen);
    d->m_NacVerify = addItem("NacVerify", d->m_acVerify);
    d->m_NacUnVerify = addItem("NacUnVerify", d->m_acUnVerify);
    d->m_Nac_Sep1 = addItem("Nac_Sep1", nullptr);
    // The actions of the three items above this separator all start hidden, so a visible line
    // would stand at the head of the menu with nothing over it.
    d->m_Nac_Sep1->setVisible(false);
    d->m_NacAdd = addItem("NacAdd", d->m_acAdd);
    d->m_NacEdit = addItem("NacEdit", d->m_acEdit);
    d->m_NacDel = addItem("NacDel", d->m_acDel);
    d->m_NacUndo = addItem("NacUndo", d->m_acUndo);
    d->m_Nac_Sep2 = addItem("Nac_Sep2", nullptr);
    d->m_NacRefresh = addItem("NacRefresh", d->m_acRefresh);
    d->m_NacFind = addItem("NacFind", d->m_acFind);
    d->m_NacEdit->setDefault(true);

    d->m_DBGridEh1 = new plat::DBGridEh(this);
    d->m_DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->m_DBGridEh1);
    setFocusProxy(d->m_DBGridEh1); // focusing the frame focuses its list
    // The grid is bound to the data source, not to a data set. RefreshData can therefore swap the
    // data set behind it without touching the grid.
    d->m_DBGridEh1->setDataSource(d->m_dsData);
    d->m_DBGridEh1->setReadOnly(true);
    d->m_DBGridEh1->setPopupMenu(d->m_PopupMenu1);
    d->m_DBGridEh1->setOptions(plat::dgTitles | plat::dgIndicator | plat::dgColumnResize | plat::dgColLines
                            | plat::dgRowLines | plat::dgTabs | plat::dgConfirmDelete | plat::dgCancelOnExit);
    d->m_DBGridEh1->setOptionsEh(plat::dghFixed3D | plat::dghHighlightFocus | plat::dghClearSelection
                              | plat::dghRowHighlight);
    d->m_DBGridEh1->setTitleFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    d->m_DBGridEh1->setFooterFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    d->m_DBGridEh1->onDblClick = plat::Event<void(QObject *)>(this, &TBaseListFrame::GridListDblClick);
    d->m_DBGridEh1->onGetCellParams = {this, &TBaseListFrame::DBGridEh1GetCellParams};
    d->m_DBGridEh1->onKeyDown = {this, &TBaseListFrame::DBGridEh1KeyDown};

    // Construction proper: private state, hints, row height, cell drawing, action hints.
    d->FKeyFields = std::make_unique<plat::StringList>();
    // SetLookField turns the separators it accepts into this delimiter before it splits the names.
    d->FKeyFields->setDelimiter(u',');
    // No selection list means that multi-selection is off; MultiSelect tests just this pointer.
    d->FSelects.reset();
    d->FAnchorRecNo = -1;
    d->FOldPopup.clear();
    d->m_VerifyEnabled = false;
    d->m_VerifyModes = TVerifyModes{vmUndo};
    setAttribute(Qt::WA_AlwaysShowToolTips); // hints on

    // The designed height is 18 pixels at 96 dots per inch; a screen of 144 gives 18 * 144 / 96 =
    // 27. Multiplying before dividing keeps a whole-number division from losing the scale.
    d->m_DBGridEh1->setDefaultRowHeight(18 * plat::Screen::pixelsPerInch() / 96);
    d->m_DBGridEh1->onDrawColumnCell = {this, &TBaseListFrame::GridDrawColumnCell};

    // The actions are children of the action list, not of the frame, and are found because
    // findChildren searches the whole subtree. This runs before the features exist, so actions
    // that they add later get no hint here.
    for (plat::Action *a : findChildren<plat::Action *>()) {
        if (a->hint().isEmpty() && !a->caption().isEmpty())
            a->setHint(a->caption());
    }

    // Features come last, since attach hands them the private state with the components and key
    // fields already in place. All of them are built before the first is attached.
    d->FFeatures = MakeFeatures(*this);
    for (TListFrameFeature *f : std::as_const(d->FFeatures))
        f->attach(*d, this);
    // After the grid's own connections: the grid has taken a change in when features hear of it.
    connect(d->m_dsData, &plat::DataSource::dataSetChanged, this, [this] { d->tellDataChanged(TDataChange::DataSet); });
    connect(d->m_dsData, &plat::DataSource::dataChanged, this, [this] { d->tellDataChanged(TDataChange::Rows); });
    connect(d->m_dsData, &plat::DataSource::fieldsChanged, this, [this] { d->tellDataChanged(TDataChange::Fields); });
}

// Takes the frame apart in the order of dependence: the features store their settings while the
// grid still has its columns, then the grid goes, then the features, and last the selection and
// key lists that features may read.
TBaseListFrame::~TBaseListFrame()
{
    d->tellKeepSettings(); // while the columns are there
    // The grid first: it calls back into the frame while it has a data source.
    delete d->m_DBGridEh1;
    // From here on DBGridEh1() answers null instead of a dangling pointer.
    d->m_DBGridEh1 = nullptr;
    // The features before the insides they read.
    const QList<TListFrameFeature *> features = std::exchange(d->FFeatures, {});
    // The frame's own list was emptied beforehand, so a notification raised during these deletions
    // loops over nothing and cannot reach a deleted feature.
    qDeleteAll(features);
    d->FSelects.reset();
    d->FKeyFields.reset();
}

void TBaseListFrame::hideEvent(QHideEvent *e)
{
    d->tellKeepSettings(); // each time, its window closing among others
    plat::Frame::hideEvent(e);
}

// --- Key fields ------------------------------------------------------------------------

void TBaseListFrame::SetLookField(const QString &v)
{
    // The stored text is the normalized form, so setting "A;B" a second time passes this test and
    // is parsed again, with the same result.
    if (v == d->m_LookField)
        return;
    d->m_LookField = trimBlanks(v);
    if (d->m_LookField.isEmpty())
        return; // readers check LookField first, so the old key fields do no harm
    // Semicolons and bars both count as separators, and one separator at each end is dropped:
    // ";A|B;" becomes ",A,B," and then "A,B", which gives the two key fields A and B.
    const QChar delim = d->FKeyFields->delimiter();
    d->m_LookField.replace(u';', delim);
    d->m_LookField.replace(u'|', delim);
    if (d->m_LookField.startsWith(delim))
        d->m_LookField.remove(0, 1);
    if (!d->m_LookField.isEmpty() && d->m_LookField.endsWith(delim))
        d->m_LookField.chop(1);
    // The parsed names and m_LookField must stay in step: single keys are read by the text itself,
    // composite keys by the list.
    d->FKeyFields->setDelimitedText(d->m_LookField);
}

// --- Keys ------------------------------------------------------------------------------

plat::Variant TBaseListFrame::ReadKeyValue(plat::DataSet *DataSet, const plat::Recordset *Recordset) const
{
    // Without key fields there is no key. Callers treat Null as "no row to return to or to
    // select".
    if (d->m_LookField.isEmpty())
        return plat::Variant::null();
    // A given record set is read at its own current record and the data set is then not consulted.
    // Without one, the data set's current record supplies the value.
    auto readField = [&](const QString &name) -> plat::Variant {
        if (Recordset)
            return qxfa::TpsADOData::GetFieldValue(Recordset->field(name));
        // A hidden column has no field, also before a reload has probed the data set: read
        // it from the record set at the data set's record.
        if (const plat::FieldDef *def = DataSet->findFieldDef(name);
            def && (def->attributes & plat::faHiddenCol) && isAdoDataSet(DataSet) && !DataSet->findField(name))
            return d->readKeyValueAt(*DataSet->recordset(), DataSet->recNo(), name);
        return DataSet->fieldValues(name);
    };
    // The shape of a key depends on the number of fields: one field gives the bare value, several
    // give a list in the order of the key fields. locateKey and the selection need keys of this
    // same shape.
    if (d->FKeyFields->count() == 1)
        return readField(d->m_LookField);
    QList<plat::Variant> values;
    values.reserve(d->FKeyFields->count());
    for (const QString &name : d->FKeyFields->items())
        values.append(readField(name));
    return plat::Variant(values);
}

// The key of the row the cursor is on; Null when the list has no records or no key field is set
// yet.
plat::Variant TBaseListFrame::GetCurrentKey() const
{
    plat::DataSet *ds = d->m_dsData->dataSet();
    if (!hasRecords(ds) || d->m_LookField.isEmpty())
        return plat::Variant::null();
    // The flag was set at the last reload. The data set's kind is tested again because a different
    // one may have been assigned since, and only this kind has a record set to read.
    if (d->FUseRecordsetKey && isAdoDataSet(ds)) {
        // The data set's fields round decimals to four places and hide hidden columns: read
        // the exact values of the same row from the record set, whose positions are the
        // data set's record numbers.
        return d->readKeyValueAt(*ds->recordset(), ds->recNo());
    }
    return ReadKeyValue(ds);
}

// Decides whether keys have to be read from the record set instead of the fields. One hidden key
// column, or one decimal key column with more than four places, is enough to switch the whole key
// over.
bool TBaseListFrame::ProbeRecordsetKey(plat::DataSet *DataSet) const
{
    if (!isAdoDataSet(DataSet))
        return false;
    const plat::Recordset &rs = *DataSet->recordset();
    auto decimalWithWideScale = [&rs](const QString &name) {
        const int column = rs.fieldIndex(name);
        // A missing column gives a negative index and counts as not wide. Scale 4 still fits the
        // data set's fields; with scale 6 a key of 1.234567 would be read as 1.2346 and could fail
        // to match its own row.
        return column >= 0 && rs.fieldInfo(column).scale > 4;
    };
    // RefreshData probes before it makes the first field the key, so that field is tested here in
    // advance.
    if (d->m_LookField.isEmpty()) {
        if (DataSet->fieldCount() == 0)
            return false;
        const plat::Field *first = DataSet->field(0);
        return first->dataType() == plat::DataType::BCD && decimalWithWideScale(first->fieldName());
    }
    for (const QString &name : d->FKeyFields->items()) {
        // A key field that the data set lacks ends the reload with an exception. The guards in
        // RefreshData still restore the controls and the cursor on that path.
        const plat::FieldDef *def = DataSet->findFieldDef(name);
        if (!def)
            throw plat::DataError(QStringLiteral("Field '%1' not found").arg(name));
        // A hidden column has no field to read through, decimal or not.
        if (def->attributes & plat::faHiddenCol)
            return true;
        if (def->dataType == plat::DataType::BCD && decimalWithWideScale(def->name))
            return true;
    }
    return false;
}

// --- Reloading -------------------------------------------------------------------------

void TBaseListFrame::RefreshData(plat::Variant Key)
{
    // A reload remembers the current row and sort order, lets the handler fetch the data, adopts
    // the data set the handler leaves in D, and then looks for the remembered row. Without a
    // handler nothing happens at all.
    if (!d->m_OnRefresh.assigned())
        return;

    plat::DataSet *D = d->m_dsData->dataSet();
    // Released in reverse order on every path: controls first, then the cursor.
    std::optional<plat::WaitCursor> wait;
    std::optional<plat::ControlsDisabled> controls;
    // Controls can only be disabled on an open data set; at the first load there is often none
    // yet, and the optional stays empty.
    if (isOpen(D))
        controls.emplace(D);
    wait.emplace();

    // Stays -1 unless the caller passed a key of its own; only then is the old row number used as
    // a fallback.
    int P = -1;
    // Both the key and the row number must be taken before the handler runs, because reopening the
    // data set loses its position.
    if (Key.isNullOrEmpty())
        Key = GetCurrentKey();
    else if (isOpen(D))
        P = D->recNo();

    if (d->m_SortEnabled && isAdoDataSet(D)) {
        // Saved here because a reopened data set may come back without its sort.
        const QString sort = D->sort();
        d->m_OnRefresh(D);
        // The handler may have reopened or replaced the data set: the operator's order stays.
        if (!sort.isEmpty() && isAdoDataSet(D) && D->active())
            D->setSort(sort);
    } else {
        d->m_OnRefresh(D);
    }

    // D may now be another data set than before. It must be attached before the steps below, since
    // GetCurrentKey reads through the data source.
    if (d->m_dsData->dataSet() != D)
        d->m_dsData->setDataSet(D);
    // Probed after every reload, because the columns, their scale or their hidden state may have
    // changed with the new data.
    if (isOpen(D))
        d->FUseRecordsetKey = ProbeRecordsetKey(D);

    ValidateSelection();

    if (isOpen(D)) {
        // The first load of a list without a key makes its first field the key. No row is searched
        // for then, since no key could have been read before.
        if (d->m_LookField.isEmpty()) {
            if (D->fieldCount() > 0)
                SetLookField(D->field(0)->fieldName());
        } else if (!Key.isNullOrEmpty() && !D->isEmpty()) {
            if (!d->locateKey(D, Key) && P > 0) {
                // The row sought is gone, for example deleted: the cursor goes to the same
                // position, held to the new count. From row 10 of 10 with 9 rows left, that is row
                // 9.
                P = std::min(P, D->recordCount());
                if (isOpen(D) && P > 0)
                    D->setRecNo(P);
            }
        }
    }
}

// Reloads and stays on the current row, as a Null key makes RefreshData read that row's key
// itself. With multi-selection on and nothing selected afterwards, the current row becomes the
// selection; an empty list gives a Null key and selects nothing.
void TBaseListFrame::RefreshCurrent()
{
    RefreshData(plat::Variant::null());
    if (MultiSelect() && d->FSelects->Count() == 0) {
        const plat::Variant key = GetCurrentKey();
        if (!key.isNull())
            d->addSelected(key);
    }
}

// --- Shortcuts -------------------------------------------------------------------------

void TBaseListFrame::setZOrder(bool topMost)
{
    plat::Frame::setZOrder(topMost);
    if (!topMost)
        return;
    // The focus passes on to the grid, which is the frame's focus proxy. A disabled or hidden
    // frame cannot take it and is skipped.
    if (isEnabled() && isVisible())
        setFocus();
    plat::Form *f = form();
    if (!f)
        return;
    // The form offers shortcuts to its lists in order: ours go first.
    const QList<plat::ActionList *> owned = ownedActionLists();
    // Works on a copy of the form's lists, so moving one to the front does not disturb the loop.
    // The list at index 0 already has first call on shortcuts, hence the start at 1.
    const QList<plat::ActionList *> lists = f->actionLists();
    for (int i = 1; i < lists.size(); ++i) {
        if (owned.contains(lists.at(i)))
            f->bringActionListToFront(lists.at(i));
    }
}

// --- Published surface -----------------------------------------------------------------

plat::DBGridEh *TBaseListFrame::DBGridEh1() const { return d->m_DBGridEh1; }
// These accessors hand out the frame's own objects. Ownership stays with the frame, so callers
// must neither delete them nor keep them beyond its life.
plat::DataSource *TBaseListFrame::dsData() const { return d->m_dsData; }
plat::PopupMenu *TBaseListFrame::PopupMenu1() const { return d->m_PopupMenu1; }
plat::ActionList *TBaseListFrame::ActionList1() const { return d->m_ActionList1; }
plat::ImageList *TBaseListFrame::ImageList() const { return d->m_ImageList; }
plat::Action *TBaseListFrame::acAdd() const { return d->m_acAdd; }
plat::Action *TBaseListFrame::acOpen() const { return d->m_acOpen; }
plat::Action *TBaseListFrame::acEdit() const { return d->m_acEdit; }
plat::Action *TBaseListFrame::acDel() const { return d->m_acDel; }
plat::Action *TBaseListFrame::acUndo() const { return d->m_acUndo; }
plat::Action *TBaseListFrame::acVerify() const { return d->m_acVerify; }
plat::Action *TBaseListFrame::acUnVerify() const { return d->m_acUnVerify; }
plat::Action *TBaseListFrame::acRefresh() const { return d->m_acRefresh; }
plat::Action *TBaseListFrame::acFind() const { return d->m_acFind; }
plat::Action *TBaseListFrame::acClose() const { return d->m_acClose; }
plat::MenuItem *TBaseListFrame::NacOpen() const { return d->m_NacOpen; }
plat::MenuItem *TBaseListFrame::NacVerify() const { return d->m_NacVerify; }
plat::MenuItem *TBaseListFrame::NacUnVerify() const { return d->m_NacUnVerify; }
plat::MenuItem *TBaseListFrame::Nac_Sep1() const { return d->m_Nac_Sep1; }
plat::MenuItem *TBaseListFrame::NacAdd() const { return d->m_NacAdd; }
plat::MenuItem *TBaseListFrame::NacEdit() const { return d->m_NacEdit; }
plat::MenuItem *TBaseListFrame::NacDel() const { return d->m_NacDel; }
plat::MenuItem *TBaseListFrame::NacUndo() const { return d->m_NacUndo; }
plat::MenuItem *TBaseListFrame::Nac_Sep2() const { return d->m_Nac_Sep2; }
plat::MenuItem *TBaseListFrame::NacRefresh() const { return d->m_NacRefresh; }
plat::MenuItem *TBaseListFrame::NacFind() const { return d->m_NacFind; }
QString TBaseListFrame::ID() const { return d->m_ID; }
// The one-line setters here only store the value and tell the features nothing, unlike
// SetCurrencyAmountFields.
void TBaseListFrame::SetID(const QString &v) { d->m_ID = v; }
bool TBaseListFrame::SortEnabled() const { return d->m_SortEnabled; }
bool TBaseListFrame::ColVisibility() const { return d->m_ColVisibility; }
// There is no separate flag: the selection list exists exactly while multi-selection is on. Code
// must check this before it uses FSelects.
bool TBaseListFrame::MultiSelect() const { return d->FSelects != nullptr; }
bool TBaseListFrame::MultiSelectEx() const { return d->m_MultiSelectEx; }
void TBaseListFrame::SetMultiSelectEx(bool v) { d->m_MultiSelectEx = v; }
TCanSelectEvent TBaseListFrame::OnCanSelect() const { return d->m_OnCanSelect; }
void TBaseListFrame::SetOnCanSelect(const TCanSelectEvent &e) { d->m_OnCanSelect = e; }
TMultiSelectAction TBaseListFrame::MultiSelectAction() const { return d->m_MultiSelectAction; }
void TBaseListFrame::SetMultiSelectAction(const TMultiSelectAction &e) { d->m_MultiSelectAction = e; }
// Gives the normalized text, so a list set as "A;B" is returned as "A,B".
QString TBaseListFrame::LookField() const { return d->m_LookField; }
TRefreshEvent TBaseListFrame::OnRefresh() const { return d->m_OnRefresh; }
void TBaseListFrame::SetOnRefresh(const TRefreshEvent &e) { d->m_OnRefresh = e; }
TAddNodeEvent TBaseListFrame::OnAddNode() const { return d->m_OnAddNode; }
void TBaseListFrame::SetOnAddNode(const TAddNodeEvent &e) { d->m_OnAddNode = e; }
TEditNodeEvent TBaseListFrame::OnEditNode() const { return d->m_OnEditNode; }
void TBaseListFrame::SetOnEditNode(const TEditNodeEvent &e) { d->m_OnEditNode = e; }
TEditNodeEvent TBaseListFrame::OnDelNode() const { return d->m_OnDelNode; }
void TBaseListFrame::SetOnDelNode(const TEditNodeEvent &e) { d->m_OnDelNode = e; }
TEditNodeEvent TBaseListFrame::OnOpenNode() const { return d->m_OnOpenNode; }
bool TBaseListFrame::VerifyEnabled() const { return d->m_VerifyEnabled; }
TVerifyModes TBaseListFrame::VerifyModes() const { return d->m_VerifyModes; }
TEditNodeEvent TBaseListFrame::OnVerifyNode() const { return d->m_OnVerifyNode; }
void TBaseListFrame::SetOnVerifyNode(const TEditNodeEvent &e) { d->m_OnVerifyNode = e; }
TEditNodeEvent TBaseListFrame::OnUndoNode() const { return d->m_OnUndoNode; }
void TBaseListFrame::SetOnUndoNode(const TEditNodeEvent &e) { d->m_OnUndoNode = e; }
TEditNodeEvent TBaseListFrame::OnUnVerifyNode() const { return d->m_OnUnVerifyNode; }
void TBaseListFrame::SetOnUnVerifyNode(const TEditNodeEvent &e) { d->m_OnUnVerifyNode = e; }
// A status without a colour of its own gives an invalid QColor, which callers can test with
// isValid().
QColor TBaseListFrame::StatusFontColor(int Status) const { return d->m_StatusFontColors.value(Status); }
TRowStyleEvent TBaseListFrame::OnRowStyle() const { return d->m_OnRowStyle; }
QString TBaseListFrame::SortGroupFields() const { return d->m_SortGroupFields; }
void TBaseListFrame::SetSortGroupFields(const QString &v) { d->m_SortGroupFields = v; }
// Null while multi-selection is off. The list may hold the same key more than once.
const TVariantList *TBaseListFrame::Selects() const { return d->FSelects.get(); }
QString TBaseListFrame::CurrencyAmountFields() const { return d->m_CurrencyAmountsText; }

// --- Column descriptions the features read ---------------------------------------------

void TBaseListFrame::SetCurrencyAmountFields(const QString &Field, const QString &Prefix)
{
    // Field names are trimmed and case-folded here and again in CurrencyAmountPrefix, so that both
    // sides agree on the spelling.
    const QString key = Field.trimmed().toCaseFolded();
    if (key.isEmpty())
        return;
    // A blank prefix withdraws the field's entry; otherwise a later call for the same field
    // replaces the earlier one.
    if (Prefix.trimmed().isEmpty())
        d->m_CurrencyAmounts.remove(key);
    else
        d->m_CurrencyAmounts.insert(key, Prefix.trimmed());
    // Read whenever the totals check what they were summed over: kept as text.
    QStringList pairs;
    for (auto it = d->m_CurrencyAmounts.cbegin(); it != d->m_CurrencyAmounts.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    // Sorting makes the text independent of the order of the calls and of the container, so equal
    // settings compare equal. Fields "Amount" and "Cost" with prefixes "P" and "Q" give
    // "amount=P;cost=Q".
    pairs.sort();
    d->m_CurrencyAmountsText = pairs.join(u';');
    // Comes after the text is rebuilt, so a feature that reads CurrencyAmountFields during the
    // call gets the new one.
    d->tellColumnsChanged();
}

QString TBaseListFrame::CurrencyAmountPrefix(const QString &Field) const
{
    // An unknown field gives an empty prefix.
    return d->m_CurrencyAmounts.value(Field.trimmed().toCaseFolded());
}

// --- Selected rows ----------------------------------------------------------------------

std::vector<int> TBaseListFrame::SelectedPositions(const plat::Recordset &Rows) const
{
    // Answers in ascending row order, whatever the order of selection. Selected keys that have no
    // row in the given record set are left out.
    std::vector<int> positions;
    if (!MultiSelect() || d->FSelects->Count() == 0 || d->m_LookField.isEmpty())
        return positions;
    // Takes the key columns from the record set once, before the loop, instead of by name for
    // every row.
    const KeyColumns key(Rows, d->FKeyFields->items());
    const int n = Rows.recordCount();
    // Record positions count from 1, up to and including the record count.
    for (int p = 1; p <= n; ++p) {
        if (d->isSelected(key.at(Rows, p)))
            positions.push_back(p);
    }
    return positions;
}

// In the order MakeFeatures returned them, which is also the order in which they are notified. The
// frame owns and deletes them.
const QList<TListFrameFeature *> &TBaseListFrame::Features() const { return d->FFeatures; }

// --- The insides ------------------------------------------------------------------------

bool TBaseListFramePrivate::locateKey(plat::DataSet *DataSet, const plat::Variant &Key) const
{
    // The names are joined with semicolons whatever delimiter the key list uses: "A,B" is searched
    // as "A;B". The search ignores case, so keys that differ only in case lead to the same row.
    return DataSet->locate(FKeyFields->items().join(u';'), Key, plat::loCaseInsensitive);
}

// Builds a key of the same shape as ReadKeyValue, but from a given position and without moving the
// cursor of either the data set or the record set.
plat::Variant TBaseListFramePrivate::readKeyValueAt(const plat::Recordset &Recordset, int Position) const
{
    if (FKeyFields->count() == 1)
        return readKeyValueAt(Recordset, Position, m_LookField);
    QList<plat::Variant> values;
    values.reserve(FKeyFields->count());
    for (const QString &name : FKeyFields->items())
        values.append(readKeyValueAt(Recordset, Position, name));
    return plat::Variant(values);
}

plat::Variant TBaseListFramePrivate::readKeyValueAt(const plat::Recordset &Recordset, int Position, const QString &Field)
{
    // The field serves only to find the column number; the value comes from the given position,
    // not from the record set's current record.
    return Recordset.valueAt(Position, Recordset.field(Field).column());
}

// FSelects keeps every entry in order, while FSelected counts the entries per key. Features hear
// of a key only when its count goes from 0 to 1, so adding it a second time is silent.
void TBaseListFramePrivate::addSelected(const plat::Variant &Key)
{
    FSelects->Add(Key);
    if (++FSelected[Key] == 1)
        tellKeySelected(Key, true);
}

// Both containers are emptied before the features are told, so one that asks about the selection
// finds it empty. They get a single notice rather than one for each key.
void TBaseListFramePrivate::clearSelected()
{
    FSelects->Clear();
    FSelected.clear();
    tellSelectionCleared();
}

// Removes one entry only: a key added twice goes from count 2 to 1, stays selected and is not
// reported. At 0 it leaves the counts and the features are told.
void TBaseListFramePrivate::toggleKey(const plat::Variant &Key)
{
    if (!isSelected(Key)) {
        addSelected(Key);
        return;
    }
    // The list and the counts have to change together; otherwise a key could be counted as
    // selected without an entry to delete.
    FSelects->Delete(FSelects->IndexOf(Key));
    const auto it = FSelected.find(Key);
    if (--it.value() == 0) {
        FSelected.erase(it);
        tellKeySelected(Key, false);
    }
}

// The separator doubles as the mark that the items have been made, so further calls do nothing.
void TBaseListFramePrivate::makeFeatureItems()
{
    if (m_Nac_Sep3)
        return;
    TListFrameFeatureItems items(m_ActionList1, m_PopupMenu1, m_NacFind->menuIndex() + 1); // before any item a window or "显示" added
    m_Nac_Sep3 = items.addItem("Nac_Sep3", nullptr);
    // Hidden until featureItemsChanged finds a feature with something to show beneath it.
    m_Nac_Sep3->setVisible(false);
    for (TListFrameFeature *f : FFeatures)
        f->makeItems(items);
}

// Shows the separator as long as at least one feature shows items. Before makeFeatureItems has run
// there is nothing to update.
void TBaseListFramePrivate::featureItemsChanged()
{
    if (m_Nac_Sep3)
        m_Nac_Sep3->setVisible(std::any_of(FFeatures.cbegin(), FFeatures.cend(),
                                           [](const TListFrameFeature *f) { return f->showsItems(); }));
}

// Tells every feature what kind of change the data source reported: another data set, other rows
// or other fields.
void TBaseListFramePrivate::tellDataChanged(TDataChange change)
{
    for (TListFrameFeature *f : FFeatures)
        f->dataChanged(change);
}

void TBaseListFramePrivate::tellKeySelected(const plat::Variant &Key, bool Selected)
{
    for (TListFrameFeature *f : FFeatures)
        f->keySelected(Key, Selected);
}

void TBaseListFramePrivate::tellSelectionCleared()
{
    for (TListFrameFeature *f : FFeatures)
        f->selectionCleared();
}

void TBaseListFramePrivate::tellColumnsChanged()
{
    for (TListFrameFeature *f : FFeatures)
        f->columnsChanged();
}

// Runs each time the frame is hidden and once more at its destruction, so a feature must cope with
// being asked repeatedly.
void TBaseListFramePrivate::tellKeepSettings()
{
    for (TListFrameFeature *f : FFeatures)
        f->keepSettings();
}

} // namespace duredoz
