// The frame's core: its components, key fields and keys, reloading and relocation.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxfa/TpsADOData.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/ListFrame_p.h"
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

// Strips every character up to U+0020 from both ends, so tabs and line breaks go too, while wider
// blanks such as U+3000 stay. Text made only of blanks ends with b equal to e and gives an empty
// string.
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
{
    setObjectName(QStringLiteral("BaseListFrame"));
    resize(DesignWidth, DesignHeight);

    // Made before the action list and the menu, which both take their pictures from it by index.
    m_ImageList = plat::ImageList::createActionImages(this);
    m_ImageList->setObjectName(QStringLiteral("ImageList"));

    m_dsData = new plat::DataSource(this);
    m_dsData->setObjectName(QStringLiteral("dsData"));

    m_ActionList1 = new plat::ActionList(this);
    m_ActionList1->setObjectName(QStringLiteral("ActionList1"));
    m_ActionList1->setImages(m_ImageList);

    using Handler = plat::Action::Handler;
    // Builds one action owned by the action list. The last two arguments are the execute and the
    // update handler; an empty update handler leaves the action's state to whoever sets it.
    auto makeAction = [this](const char *name, const QString &caption, int image, const QKeySequence &key,
                             bool visible, bool enabled, const Handler &onExecute, const Handler &onUpdate) {
        auto *a = new plat::Action(m_ActionList1);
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
    // Shared by the open, edit and delete actions, which therefore follow the same enabling rule.
    const Handler selectUpdate(this, &TBaseListFrame::acSelectUpdate);
    m_acAdd = makeAction("acAdd", u"新建"_qs, 2, QKeySequence(Qt::Key_Insert), true, true,
                         Handler(this, &TBaseListFrame::acAddExecute), {});
    m_acOpen = makeAction("acOpen", u"查看"_qs, 19, QKeySequence(Qt::Key_Return), false, true,
                          Handler(this, &TBaseListFrame::acOpenExecute), selectUpdate);
    m_acEdit = makeAction("acEdit", u"编辑"_qs, 3, QKeySequence(), true, true,
                          Handler(this, &TBaseListFrame::acEditExecute), selectUpdate);
    m_acDel = makeAction("acDel", u"删除"_qs, 4, QKeySequence(Qt::Key_Delete), true, true,
                         Handler(this, &TBaseListFrame::acDelExecute), selectUpdate);
    // This action and the two verification actions start hidden and disabled, in line with
    // m_VerifyEnabled being false at the end of construction.
    m_acUndo = makeAction("acUndo", u"撤销"_qs, 6, QKeySequence(), false, false,
                          Handler(this, &TBaseListFrame::acUndoExecute), {});
    m_acVerify = makeAction("acVerify", u"复核"_qs, 25, QKeySequence(), false, false,
                            Handler(this, &TBaseListFrame::acVerifyExecute), {});
    m_acUnVerify = makeAction("acUnVerify", u"取消复核"_qs, 29, QKeySequence(), false, false,
                              Handler(this, &TBaseListFrame::acUnVerifyExecute), {});
    m_acRefresh = makeAction("acRefresh", u"刷新"_qs, 11, QKeySequence(Qt::Key_F5), true, true,
                             Handler(this, &TBaseListFrame::acRefreshExecute), {});
    m_acFind = makeAction("acFind", u"查找"_qs, 21, QKeySequence(Qt::CTRL | Qt::Key_F), true, true,
                          Handler(this, &TBaseListFrame::acFindExecute),
                          Handler(this, &TBaseListFrame::acFindUpdate));
    m_acClose = makeAction("acClose", u"关闭"_qs, 12, QKeySequence(), true, true,
                           Handler(this, &TBaseListFrame::acCloseExecute), {});

    m_PopupMenu1 = new plat::PopupMenu(this);
    m_PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m_PopupMenu1->setImages(m_ImageList);
    // Appends one item, so the order of the calls below is the order in the menu. A null action
    // makes a separator.
    auto addItem = [this](const char *name, plat::Action *action) {
        auto *item = new plat::MenuItem(m_PopupMenu1, action ? QString() : QStringLiteral("-"));
        item->setObjectName(QString::fromLatin1(name));
        m_PopupMenu1->items()->add(item);
        if (action)
            item->setAction(action);
        return item;
    };
    m_NacOpen = addItem("NacOpen", m_acOpen);
    m_NacVerify = addItem("NacVerify", m_acVerify);
    m_NacUnVerify = addItem("NacUnVerify", m_acUnVerify);
    m_Nac_Sep1 = addItem("Nac_Sep1", nullptr);
    // The three items above it start with hidden actions, so a visible separator would stand at
    // the top of the menu with nothing over it.
    m_Nac_Sep1->setVisible(false);
    m_NacAdd = addItem("NacAdd", m_acAdd);
    m_NacEdit = addItem("NacEdit", m_acEdit);
    m_NacDel = addItem("NacDel", m_acDel);
    m_NacUndo = addItem("NacUndo", m_acUndo);
    m_Nac_Sep2 = addItem("Nac_Sep2", nullptr);
    m_NacRefresh = addItem("NacRefresh", m_acRefresh);
    m_NacFind = addItem("NacFind", m_acFind);
    // A double click on a row runs the default item, so it edits until an open handler makes
    // NacOpen the default.
    m_NacEdit->setDefault(true);

    m_DBGridEh1 = new plat::DBGridEh(this);
    m_DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_DBGridEh1);
    setFocusProxy(m_DBGridEh1); // focusing the frame focuses its list
    m_DBGridEh1->setDataSource(m_dsData);
    m_DBGridEh1->setReadOnly(true);
    m_DBGridEh1->setPopupMenu(m_PopupMenu1);
    m_DBGridEh1->setOptions(plat::dgTitles | plat::dgIndicator | plat::dgColumnResize | plat::dgColLines
                            | plat::dgRowLines | plat::dgTabs | plat::dgConfirmDelete | plat::dgCancelOnExit);
    m_DBGridEh1->setOptionsEh(plat::dghFixed3D | plat::dghHighlightFocus | plat::dghClearSelection
                              | plat::dghRowHighlight);
    m_DBGridEh1->setTitleFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    m_DBGridEh1->setFooterFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    m_DBGridEh1->onDblClick = plat::Event<void(QObject *)>(this, &TBaseListFrame::GridListDblClick);
    m_DBGridEh1->onGetCellParams = {this, &TBaseListFrame::DBGridEh1GetCellParams};
    m_DBGridEh1->onKeyDown = {this, &TBaseListFrame::DBGridEh1KeyDown};

    // Construction proper: private state, hints, row height, cell drawing, action hints.
    FKeyFields = std::make_unique<plat::StringList>();
    // SetLookField asks this list for its delimiter and rewrites the other separators to it, so
    // the list and its delimiter must exist before any key field is set.
    FKeyFields->setDelimiter(u',');
    FSelects.reset();
    FAnchorRecNo = -1;
    FOldPopup.clear();
    m_VerifyEnabled = false;
    m_VerifyModes = TVerifyModes{vmUndo};
    setAttribute(Qt::WA_AlwaysShowToolTips); // hints on

    // Scales the row height with the screen: 18 pixels at 96 dots per inch, 27 at 144.
    m_DBGridEh1->setDefaultRowHeight(18 * plat::Screen::pixelsPerInch() / 96);
    m_DBGridEh1->onDrawColumnCell = {this, &TBaseListFrame::GridDrawColumnCell};

    // Runs last so that it finds every action made above. A hint already set is kept, and actions
    // created later are not covered.
    for (plat::Action *a : findChildren<plat::Action *>()) {
        if (a->hint().isEmpty() && !a->caption().isEmpty())
            a->setHint(a->caption());
    }
}

TBaseListFrame::~TBaseListFrame()
{
    StoreColumnLayout(); // while the columns are there
    // The grid first: it calls back into the frame while it has a data source.
    delete m_DBGridEh1;
    // Cleared so that nothing running later in the destruction finds a dangling grid.
    m_DBGridEh1 = nullptr;
    // The selection and the key fields go after the grid, whose callbacks can still need them
    // while it is being deleted.
    FSelects.reset();
    FKeyFields.reset();
}

// --- Key fields ------------------------------------------------------------------------

void TBaseListFrame::SetLookField(const QString &v)
{
    // The stored text is the normalised form, so setting "A;B" again when "A,B" is stored passes
    // this test and simply produces the same result.
    if (v == m_LookField)
        return;
    m_LookField = trimBlanks(v);
    if (m_LookField.isEmpty())
        return; // readers check LookField first, so the old key fields do no harm
    const QChar delim = FKeyFields->delimiter();
    // Brings all separators to the list's own delimiter. For example " ;A;B| " is trimmed to
    // ";A;B|", becomes ",A,B,", loses the outer delimiters and ends as "A,B" with the key fields A
    // and B.
    m_LookField.replace(u';', delim);
    m_LookField.replace(u'|', delim);
    if (m_LookField.startsWith(delim))
        m_LookField.remove(0, 1);
    // The text can be empty by now: a lone ";" was removed as the leading delimiter, which leaves
    // no key fields at all.
    if (!m_LookField.isEmpty() && m_LookField.endsWith(delim))
        m_LookField.chop(1);
    FKeyFields->setDelimitedText(m_LookField);
}

// --- Keys ------------------------------------------------------------------------------

plat::Variant TBaseListFrame::ReadKeyValue(plat::DataSet *DataSet, const plat::Recordset *Recordset) const
{
    if (m_LookField.isEmpty())
        return plat::Variant::null();
    // Chooses the source for one field: the given record set if there is one, the data set's
    // record set for a hidden column without a field, otherwise the data set's own field.
    auto readField = [&](const QString &name) -> plat::Variant {
        if (Recordset)
            return qxfa::TpsADOData::GetFieldValue(Recordset->field(name));
        // A hidden column has no field, also before a reload has probed the data set: read
        // it from the record set at the data set's record.
        if (const plat::FieldDef *def = DataSet->findFieldDef(name);
            def && (def->attributes & plat::faHiddenCol) && isAdoDataSet(DataSet) && !DataSet->findField(name))
            return ReadKeyValueAt(*DataSet->recordset(), DataSet->recNo(), name);
        return DataSet->fieldValues(name);
    };
    // A single key field gives the plain value and not an array of one. ReadKeyValueAt keeps the
    // same shape, so keys from either path can be compared.
    if (FKeyFields->count() == 1)
        return readField(m_LookField);
    // The values follow the order of FKeyFields, which is also the order in which LocateKey names
    // the fields.
    QList<plat::Variant> values;
    values.reserve(FKeyFields->count());
    for (const QString &name : FKeyFields->items())
        values.append(readField(name));
    return plat::Variant(values);
}

plat::Variant TBaseListFrame::GetCurrentKey() const
{
    plat::DataSet *ds = m_dsData->dataSet();
    if (!hasRecords(ds) || m_LookField.isEmpty())
        return plat::Variant::null();
    // The flag comes from the probe in the last RefreshData. Until one has run it is false, and
    // ReadKeyValue deals with hidden columns itself.
    if (FUseRecordsetKey && isAdoDataSet(ds)) {
        // The data set's fields round decimals to four places and hide hidden columns: read
        // the exact values of the same row from the record set, whose positions are the
        // data set's record numbers.
        return ReadKeyValueAt(*ds->recordset(), ds->recNo());
    }
    return ReadKeyValue(ds);
}

// Builds a key from a row given by position instead of the current row, in the same form as
// ReadKeyValue.
plat::Variant TBaseListFrame::ReadKeyValueAt(const plat::Recordset &Recordset, int Position) const
{
    if (FKeyFields->count() == 1)
        return ReadKeyValueAt(Recordset, Position, m_LookField);
    QList<plat::Variant> values;
    values.reserve(FKeyFields->count());
    for (const QString &name : FKeyFields->items())
        values.append(ReadKeyValueAt(Recordset, Position, name));
    return plat::Variant(values);
}

plat::Variant TBaseListFrame::ReadKeyValueAt(const plat::Recordset &Recordset, int Position, const QString &Field)
{
    return Recordset.valueAt(Position, Recordset.field(Field).column());
}

// Decides where keys are read from until the next probe. One key field that the data set cannot
// deliver exactly is enough to send the whole key to the record set. Data sets other than ADO have
// no record set to read, so the answer for them is false.
bool TBaseListFrame::ProbeRecordsetKey(plat::DataSet *DataSet) const
{
    if (!isAdoDataSet(DataSet))
        return false;
    const plat::Recordset &rs = *DataSet->recordset();
    // Data set fields keep four decimals, so a scale of 6 counts as wide and a scale of 4 does
    // not. A name the record set lacks gives a negative column and counts as not wide.
    auto decimalWithWideScale = [&rs](const QString &name) {
        const int column = rs.fieldIndex(name);
        return column >= 0 && rs.fieldInfo(column).scale > 4;
    };
    // Without key fields RefreshData goes on to adopt the first field as the key, so that field is
    // the one to examine.
    if (m_LookField.isEmpty()) {
        if (DataSet->fieldCount() == 0)
            return false;
        const plat::Field *first = DataSet->field(0);
        return first->dataType() == plat::DataType::BCD && decimalWithWideScale(first->fieldName());
    }
    for (const QString &name : FKeyFields->items()) {
        const plat::FieldDef *def = DataSet->findFieldDef(name);
        // An unknown key field stops the reload here with its name, before any key is read or
        // located with it.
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

bool TBaseListFrame::LocateKey(plat::DataSet *DataSet, const plat::Variant &Key) const
{
    // The field names are joined with ";" for locate, whatever delimiter FKeyFields uses: A and B
    // become "A;B", matched against a Key holding their two values in that order.
    return DataSet->locate(FKeyFields->items().join(u';'), Key, plat::loCaseInsensitive);
}

// --- Reloading -------------------------------------------------------------------------

void TBaseListFrame::RefreshData(plat::Variant Key)
{
    if (!m_OnRefresh.assigned())
        return;

    // A local pointer that the handler receives by reference and may change. The data source keeps
    // its old binding until the comparison after the handler.
    plat::DataSet *D = m_dsData->dataSet();
    // Released in reverse order on every path: controls first, then the cursor.
    std::optional<plat::WaitCursor> wait;
    // Declared after the wait cursor because locals are destroyed in reverse order, which gives
    // the release order also when the handler throws.
    std::optional<plat::ControlsDisabled> controls;
    // Without an open data set there are no controls to hold still, and the optional stays empty.
    if (isOpen(D))
        controls.emplace(D);
    wait.emplace();

    // The row to fall back on when a key passed in is no longer found; -1 means there is none.
    int P = -1;
    // The key and the position must be taken before the handler runs, since a reload loses the
    // current record.
    if (Key.isNullOrEmpty())
        Key = GetCurrentKey();
    else if (isOpen(D))
        P = D->recNo();

    if (m_SortEnabled && isAdoDataSet(D)) {
        // Read before the handler, because a reopened data set may come back without it.
        const QString sort = D->sort();
        m_OnRefresh(D);
        // The handler may have reopened or replaced the data set: the operator's order stays.
        if (!sort.isEmpty() && isAdoDataSet(D) && D->active())
            D->setSort(sort);
    } else {
        m_OnRefresh(D);
    }

    // Binding comes before the steps below, as GetCurrentKey reads through the data source and
    // must see the new data.
    if (m_dsData->dataSet() != D)
        m_dsData->setDataSet(D);
    // Probed before the selection is checked and the record located, so that keys are read from
    // the source that fits the new data.
    if (isOpen(D))
        FUseRecordsetKey = ProbeRecordsetKey(D);

    // Runs even when the handler left no open data set, so the selection is checked against
    // whatever is bound now.
    ValidateSelection();

    if (isOpen(D)) {
        // With no key configured, the first field becomes the key for later reloads. This pass
        // does not relocate, because no key could be read before the reload.
        if (m_LookField.isEmpty()) {
            if (D->fieldCount() > 0)
                SetLookField(D->field(0)->fieldName());
        } else if (!Key.isNullOrEmpty() && !D->isEmpty()) {
            // The position is used only after the search by key has failed.
            if (!LocateKey(D, Key) && P > 0) {
                // Keeps the position within the reloaded rows: position 7 with 5 rows left becomes
                // 5. A count of 0 gives 0, and the test below then skips the move.
                P = std::min(P, D->recordCount());
                if (isOpen(D) && P > 0)
                    D->setRecNo(P);
            }
        }
    }
}

void TBaseListFrame::RefreshCurrent()
{
    RefreshData(plat::Variant::null());
    // The reload may have dropped every selected key. Selecting the current record gives actions,
    // which use the first selected key, something to work on again; an empty list has a Null key
    // and stays unselected. MultiSelect is tested first because FSelects exists only while it is
    // on.
    if (MultiSelect() && FSelects->Count() == 0) {
        const plat::Variant key = GetCurrentKey();
        if (!key.isNull())
            AddSelected(key);
    }
}

// --- Shortcuts -------------------------------------------------------------------------

void TBaseListFrame::setZOrder(bool topMost)
{
    // The base class does the actual move in both directions; everything after it concerns raising
    // only.
    plat::Frame::setZOrder(topMost);
    if (!topMost)
        return;
    // The focus proxy passes this on to the grid. A hidden or disabled frame keeps its hands off
    // the focus but still reorders the shortcuts below.
    if (isEnabled() && isVisible())
        setFocus();
    plat::Form *f = form();
    if (!f)
        return;
    // The form offers shortcuts to its lists in order: ours go first.
    const QList<plat::ActionList *> owned = ownedActionLists();
    // A copy of the order before any move, so reordering the form's lists does not disturb the
    // loop.
    const QList<plat::ActionList *> lists = f->actionLists();
    // Starts at 1 because a list at index 0 is in front already. Of the form's lists X, A, B with
    // A and B ours, A moves first and then B, giving B, A, X: ours lead, the last one moved
    // foremost.
    for (int i = 1; i < lists.size(); ++i) {
        if (owned.contains(lists.at(i)))
            f->bringActionListToFront(lists.at(i));
    }
}

} // namespace duredoz
