#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxfa/TpsADOData.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/host/HostHelpers.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

#include <algorithm>
#include <optional>

namespace duredoz {

namespace {

// The platform's data set over an ADO record set: ours always has one once it opened.
bool isAdoDataSet(const plat::DataSet *ds) { return ds && ds->recordset(); }

bool isOpen(const plat::DataSet *ds) { return ds && ds->active(); }

bool hasRecords(const plat::DataSet *ds) { return isOpen(ds) && !ds->isEmpty(); }

// Blanks as the platform trims them: every character up to U+0020.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// Latin letters only, as column descriptions are read.
QString upperLatin(QString s)
{
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return s;
}

std::optional<int> readInteger(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Boolean text as the platform reads it: TRUE, FALSE or a number (0 is false).
std::optional<bool> readBoolean(const QString &s)
{
    if (s.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? std::optional<bool>(v != 0) : std::nullopt;
}

// a × b ÷ c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) { return int(std::lround(double(a) * double(b) / double(c))); }

bool isNumeric(plat::DataType t)
{
    switch (t) {
    case plat::DataType::SmallInt:
    case plat::DataType::Integer:
    case plat::DataType::LargeInt:
    case plat::DataType::Word:
    case plat::DataType::Float:
    case plat::DataType::Currency:
    case plat::DataType::BCD:
        return true;
    default:
        return false;
    }
}

const QString StatusField = QStringLiteral("L_XGBZ");
const QString SelectField = QStringLiteral("_Select");
const QString MakerField = QStringLiteral("VC_MAKER");
const QString VerifierField = QStringLiteral("VC_FHR");
const QString UserDictionary = QStringLiteral("用户列表");

} // namespace

// --- Find dialog -----------------------------------------------------------------------

QSize GetAveCharSize(const plat::Canvas &Canvas)
{
    const QSize extent = Canvas.textExtent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_qs);
    return QSize(extent.width() / 52, extent.height());
}

TqxFindDialog::TqxFindDialog(QObject *AOwner)
    : QObject(AOwner)
{
    FForm = new plat::Form();
    if (plat::Application *app = plat::Application::instance(); app && app->mainForm()) {
        QWidget *main = app->mainForm();
        auto *mainForm = qobject_cast<plat::Form *>(main);
        FForm->setFormFont(mainForm ? mainForm->formFont() : plat::Font(main->font()));
    }
    const QSize units = GetAveCharSize(FForm->canvas());
    const int w = units.width(), h = units.height();
    auto horz = [w](int n) { return MulDiv(n, w, 4); };
    auto vert = [h](int n) { return MulDiv(n, h, 8); };

    FForm->setBorderStyle(plat::BorderStyle::Dialog);
    FForm->setCaption(u"查找"_qs);
    FForm->setPosition(plat::FormPosition::ScreenCenter);
    const int clientWidth = horz(180);

    auto *findLabel = new QLabel(u"查找内容"_qs, FForm);
    findLabel->adjustSize();
    findLabel->move(horz(8), vert(12));

    FFindEdit = new QLineEdit(FForm);
    FFindEdit->setMaxLength(255);
    FFindEdit->setGeometry(horz(48), vert(12) - 4, horz(124), FFindEdit->sizeHint().height());
    FFindEdit->selectAll();

    auto *scopeLabel = new QLabel(u"查找范围"_qs, FForm);
    scopeLabel->adjustSize();
    scopeLabel->move(horz(8), FFindEdit->geometry().bottom() + 1 + 16);

    FScopeBox = new TqxComboBoxValue(FForm);
    FScopeBox->SetStyle(TqxComboBoxValue::csDropDownList);
    FScopeBox->SetDropDownCount(24);
    FScopeBox->setGeometry(horz(48), FFindEdit->geometry().bottom() + 1 + 12, horz(124),
                           FScopeBox->sizeHint().height());

    const int buttonTop = FScopeBox->geometry().bottom() + 1 + 15;
    FFindButton = new plat::Button(u"查找"_qs, FForm);
    FFindButton->setGeometry(horz(63), buttonTop, horz(50), vert(14));
    FFindButton->setDefaultButton(true);
    FFindButton->onClick = {this, &TqxFindDialog::FindClick};
    FCancelButton = new plat::Button(u"取消"_qs, FForm);
    FCancelButton->setGeometry(horz(117), buttonTop, horz(50), vert(14));
    FCancelButton->setCancel(true);
    FCancelButton->setModalResult(plat::mrCancel);

    FForm->setClientSize(clientWidth, FCancelButton->geometry().bottom() + 1 + 13);
    FFindEdit->setFocus();
}

TqxFindDialog::~TqxFindDialog() { delete FForm; }

void TqxFindDialog::AddScope(const QString &Value, const QString &Caption) { FScopeBox->AddItemValue(Caption, Value); }

void TqxFindDialog::Execute()
{
    FFindEdit->setFocus();
    FForm->showModal();
}

QString TqxFindDialog::Scope() const
{
    const plat::Variant v = FScopeBox->Value();
    return v.isNullOrEmpty() ? QString() : v.toString();
}

void TqxFindDialog::SetScope(const QString &v)
{
    FScopeBox->SetValue(plat::Variant(v));
    if (FScopeBox->ItemIndex() < 0 && FScopeBox->Items().count() > 0) {
        FScopeBox->SetItemIndex(0);
        FFindEdit->clear();
    }
}

QString TqxFindDialog::FindText() const { return trimBlanks(FFindEdit->text()); }

void TqxFindDialog::SetFindText(const QString &v) { FFindEdit->setText(v); }

void TqxFindDialog::FindClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (OnFind.assigned())
        OnFind(this);
}

// --- The frame -------------------------------------------------------------------------

TBaseListFrame::TBaseListFrame(QWidget *AOwner)
    : plat::Frame(AOwner)
{
    setObjectName(QStringLiteral("BaseListFrame"));
    resize(DesignWidth, DesignHeight);

    m_ImageList = plat::ImageList::createActionImages(this);
    m_ImageList->setObjectName(QStringLiteral("ImageList"));

    m_dsData = new plat::DataSource(this);
    m_dsData->setObjectName(QStringLiteral("dsData"));

    m_ActionList1 = new plat::ActionList(this);
    m_ActionList1->setObjectName(QStringLiteral("ActionList1"));
    m_ActionList1->setImages(m_ImageList);

    using Handler = plat::Action::Handler;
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
    const Handler selectUpdate(this, &TBaseListFrame::acSelectUpdate);
    m_acAdd = makeAction("acAdd", u"新建"_qs, 2, QKeySequence(Qt::Key_Insert), true, true,
                         Handler(this, &TBaseListFrame::acAddExecute), {});
    m_acOpen = makeAction("acOpen", u"查看"_qs, 19, QKeySequence(Qt::Key_Return), false, true,
                          Handler(this, &TBaseListFrame::acOpenExecute), selectUpdate);
    m_acEdit = makeAction("acEdit", u"编辑"_qs, 3, QKeySequence(), true, true,
                          Handler(this, &TBaseListFrame::acEditExecute), selectUpdate);
    m_acDel = makeAction("acDel", u"删除"_qs, 4, QKeySequence(Qt::Key_Delete), true, true,
                         Handler(this, &TBaseListFrame::acDelExecute), selectUpdate);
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
    m_Nac_Sep1->setVisible(false);
    m_NacAdd = addItem("NacAdd", m_acAdd);
    m_NacEdit = addItem("NacEdit", m_acEdit);
    m_NacDel = addItem("NacDel", m_acDel);
    m_NacUndo = addItem("NacUndo", m_acUndo);
    m_Nac_Sep2 = addItem("Nac_Sep2", nullptr);
    m_NacRefresh = addItem("NacRefresh", m_acRefresh);
    m_NacFind = addItem("NacFind", m_acFind);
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
    FKeyFields->setDelimiter(u',');
    FSelects.reset();
    FAnchorRecNo = -1;
    FOldPopup.clear();
    m_VerifyEnabled = false;
    m_VerifyModes = TVerifyModes{vmUndo};
    setAttribute(Qt::WA_AlwaysShowToolTips); // hints on

    m_DBGridEh1->setDefaultRowHeight(18 * plat::Screen::pixelsPerInch() / 96);
    m_DBGridEh1->onDrawColumnCell = {this, &TBaseListFrame::GridDrawColumnCell};

    for (plat::Action *a : findChildren<plat::Action *>()) {
        if (a->hint().isEmpty() && !a->caption().isEmpty())
            a->setHint(a->caption());
    }
}

TBaseListFrame::~TBaseListFrame()
{
    // The grid first: it calls back into the frame while it has a data source.
    delete m_DBGridEh1;
    m_DBGridEh1 = nullptr;
    FSelects.reset();
    FKeyFields.reset();
}

// --- Properties ----------------------------------------------------------------------

void TBaseListFrame::SetSortEnabled(bool v)
{
    if (v == m_SortEnabled)
        return;
    m_SortEnabled = v;
    m_DBGridEh1->setDefaultTitleButton(v);
    if (v)
        m_DBGridEh1->onTitleBtnClick = {this, &TBaseListFrame::GridTitleBtnClick};
    else
        m_DBGridEh1->onTitleBtnClick.clear();
}

bool TBaseListFrame::FindEnabled() const { return m_acFind->onExecute().assigned(); }

void TBaseListFrame::SetFindEnabled(bool v)
{
    if (v == FindEnabled())
        return;
    m_acFind->setOnExecute(v ? plat::Action::Handler(this, &TBaseListFrame::acFindExecute) : plat::Action::Handler());
}

void TBaseListFrame::SetColVisibility(bool v)
{
    if (v == m_ColVisibility)
        return;
    m_ColVisibility = v;
    plat::PopupMenu *menu = m_DBGridEh1->popupMenu();
    if (v) {
        // Another frame's GridPopup counts as installed: the method decides, not the object.
        if (menu && !menu->onPopup.isMethod<TBaseListFrame>(&TBaseListFrame::GridPopup)) {
            FOldPopup = menu->onPopup;
            menu->onPopup = {this, &TBaseListFrame::GridPopup};
        }
        return;
    }
    // While sorting is on GridPopup stays and only passes the popup on.
    if (menu && !m_SortEnabled)
        menu->onPopup = FOldPopup;
    if (plat::MenuItem *show = AddMenuPath(menu, u"显示"_qs, false, {})) {
        plat::MenuItem *parent = show->parentItem();
        const int at = parent ? parent->indexOf(show) : -1;
        if (at > 0 && parent->item(at - 1)->isSeparator())
            parent->item(at - 1)->setVisible(false);
        show->setVisible(false);
    }
}

void TBaseListFrame::SetMultiSelect(bool v)
{
    if (v == MultiSelect())
        return;
    FAnchorRecNo = -1;
    plat::DBGridEh *grid = m_DBGridEh1;
    if (v) {
        FSelects = std::make_unique<TVariantList>();
        plat::ColumnEh *column = FindColumn(SelectField, true);
        ApplyColumnSpec(column, u"Width=30;Title=选择;Checkbox=true;Index=0"_qs);
        column->onGetCellParams = {this, &TBaseListFrame::SelectCellParams};
        grid->onTitleClick = {this, &TBaseListFrame::SelectTitleClick};
        grid->onMouseDown = {this, &TBaseListFrame::GridMouseDown};
        // The same data columns stay frozen beside the new first column.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() + 1);
        const plat::Variant key = GetCurrentKey();
        if (!key.isNull())
            FSelects->Add(key);
    } else {
        FSelects.reset();
        if (grid->onTitleClick.belongsTo(this))
            grid->onTitleClick.clear();
        if (grid->onMouseDown.belongsTo(this))
            grid->onMouseDown.clear();
        if (plat::ColumnEh *column = FindColumn(SelectField, false))
            grid->columns()->remove(column);
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() - 1);
    }
    grid->invalidate();
}

void TBaseListFrame::SetLookField(const QString &v)
{
    if (v == m_LookField)
        return;
    m_LookField = trimBlanks(v);
    if (m_LookField.isEmpty())
        return; // readers check LookField first, so the old key fields do no harm
    const QChar delim = FKeyFields->delimiter();
    m_LookField.replace(u';', delim);
    m_LookField.replace(u'|', delim);
    if (m_LookField.startsWith(delim))
        m_LookField.remove(0, 1);
    if (!m_LookField.isEmpty() && m_LookField.endsWith(delim))
        m_LookField.chop(1);
    FKeyFields->setDelimitedText(m_LookField);
}

void TBaseListFrame::SetOnOpenNode(const TEditNodeEvent &e)
{
    m_OnOpenNode = e;
    if (m_OnOpenNode.assigned()) {
        m_acOpen->setVisible(true);
        m_Nac_Sep1->setVisible(true);
        m_NacOpen->setDefault(true);
    }
}

void TBaseListFrame::SetVerifyEnabled(bool v)
{
    const bool effective = v && !m_VerifyModes.isEmpty();
    if (effective == m_VerifyEnabled)
        return;
    m_VerifyEnabled = effective;
    plat::DBGridEh *grid = m_DBGridEh1;
    if (m_VerifyEnabled) {
        plat::ColumnEh *status = FindColumn(StatusField, true);
        ApplyColumnSpec(status, u"Width=30;Title=状态;align=left;Index="_qs + (MultiSelect() ? u"1"_qs : u"0"_qs));
        status->keyList()->setCommaText(u"1,2,3"_qs);
        status->pickList()->setCommaText(u"新增,修改,删除"_qs);
        plat::ColumnEh *maker = FindColumn(MakerField, true);
        ApplyColumnSpec(maker, u"Width=60;Title=修改人"_qs);
        FillDictionary(UserDictionary, *maker->keyList(), *maker->pickList());
        plat::ColumnEh *verifier = FindColumn(VerifierField, true);
        ApplyColumnSpec(verifier, u"Width=60;Title=复核人"_qs);
        FillDictionary(UserDictionary, *verifier->keyList(), *verifier->pickList());
        // Only the status column joins the frozen ones.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() + 1);
    } else {
        for (const QString &name : {StatusField, MakerField, VerifierField}) {
            if (plat::ColumnEh *c = FindColumn(name, false))
                grid->columns()->remove(c);
        }
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() - 1);
    }
    m_acVerify->setVisible(m_VerifyEnabled);
    m_acUndo->setVisible(m_VerifyEnabled && m_VerifyModes.contains(vmUndo));
    m_acUnVerify->setVisible(m_VerifyEnabled && m_VerifyModes.contains(vmUnVerify));
}

void TBaseListFrame::SetVerifyModes(const TVerifyModes &v)
{
    if (v == m_VerifyModes)
        return;
    m_VerifyModes = v;
    if (!m_VerifyEnabled)
        return;
    if (v.isEmpty()) {
        SetVerifyEnabled(false); // verification needs a mode
        return;
    }
    m_acUndo->setVisible(v.contains(vmUndo));
    m_acUnVerify->setVisible(v.contains(vmUnVerify));
}

// --- Columns ---------------------------------------------------------------------------

plat::ColumnEh *TBaseListFrame::FindColumn(const QString &FieldName, bool CanCreate) const
{
    plat::DBGridColumnsEh *columns = m_DBGridEh1->columns();
    for (plat::ColumnEh *c : columns->list()) {
        if (c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    if (!CanCreate)
        return nullptr;
    plat::ColumnEh *c = columns->add();
    c->setFieldName(FieldName);
    c->title()->setAlignment(Qt::AlignCenter);
    return c;
}

void TBaseListFrame::ApplyColumnSpec(plat::ColumnEh *Column, const QString &Spec) const
{
    if (!Column || Spec.isEmpty())
        return;
    plat::StringList items;
    items.setDelimiter(Spec.contains(u';') ? u';' : u',');
    items.setDelimitedText(upperLatin(Spec));
    for (const QString &item : items.items()) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = trimBlanks(item.mid(eq + 1));
        if (value.isEmpty())
            continue;
        if (key == u"WIDTH") {
            // A width that is no number keeps the current one, scaled all the same.
            const int w = readInteger(value).value_or(Column->width());
            Column->setWidth(plat::Screen::scaled(w));
        } else if (key == u"TITLE") {
            Column->title()->setCaption(value);
        } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
            if (value.contains(u"LEFT"))
                Column->setAlignment(Qt::AlignLeft);
            else if (value.contains(u"RIGHT"))
                Column->setAlignment(Qt::AlignRight);
            else if (value.contains(u"CENTER"))
                Column->setAlignment(Qt::AlignHCenter);
        } else if (key == u"WORDWRAP") {
            if (const auto b = readBoolean(value))
                Column->setWordWrap(*b);
        } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
            if (const auto b = readBoolean(value))
                Column->setCheckboxes(*b);
        } else if (key == u"AUTOWIDTH") {
            if (const auto b = readBoolean(value))
                Column->setAutoFitColWidth(*b);
        } else if (key == u"INDEX") {
            const std::optional<int> i = readInteger(value);
            if (i && *i >= 0 && *i < m_DBGridEh1->columns()->count())
                Column->setIndex(*i);
        }
    }
}

// --- Keys ------------------------------------------------------------------------------

plat::Variant TBaseListFrame::ReadKeyValue(plat::DataSet *DataSet, const plat::Recordset *Recordset) const
{
    if (m_LookField.isEmpty())
        return plat::Variant::null();
    auto readField = [&](const QString &name) -> plat::Variant {
        if (Recordset)
            return qxfa::TpsADOData::GetFieldValue(Recordset->field(name));
        return DataSet->fieldValues(name);
    };
    if (FKeyFields->count() == 1)
        return readField(m_LookField);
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
    if (FUseRecordsetKey && isAdoDataSet(ds)) {
        // The data set's fields round decimals to four places and hide hidden columns: read
        // the exact values from a clone positioned on the same row.
        const plat::RecordsetPtr rs = ds->recordset();
        const plat::RecordsetPtr clone = rs->clone(plat::LockType::ReadOnly);
        clone->setFilter(rs->filter());
        clone->setAbsolutePosition(ds->recNo());
        return ReadKeyValue(ds, clone.get());
    }
    return ReadKeyValue(ds);
}

bool TBaseListFrame::ProbeRecordsetKey(plat::DataSet *DataSet) const
{
    if (!isAdoDataSet(DataSet))
        return false;
    const plat::Recordset &rs = *DataSet->recordset();
    auto decimalWithWideScale = [&rs](const QString &name) {
        const int column = rs.fieldIndex(name);
        return column >= 0 && rs.fieldInfo(column).scale > 4;
    };
    if (m_LookField.isEmpty()) {
        if (DataSet->fieldCount() == 0)
            return false;
        const plat::Field *first = DataSet->field(0);
        return first->dataType() == plat::DataType::BCD && decimalWithWideScale(first->fieldName());
    }
    for (const QString &name : FKeyFields->items()) {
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

bool TBaseListFrame::LocateKey(plat::DataSet *DataSet, const plat::Variant &Key) const
{
    return DataSet->locate(FKeyFields->items().join(u';'), Key, plat::loCaseInsensitive);
}

// --- Reloading -------------------------------------------------------------------------

void TBaseListFrame::RefreshData(plat::Variant Key)
{
    if (!m_OnRefresh.assigned())
        return;

    plat::DataSet *D = m_dsData->dataSet();
    // Released in reverse order on every path: controls first, then the cursor.
    std::optional<plat::WaitCursor> wait;
    std::optional<plat::ControlsDisabled> controls;
    if (isOpen(D))
        controls.emplace(D);
    wait.emplace();

    int P = -1;
    if (Key.isNullOrEmpty())
        Key = GetCurrentKey();
    else if (isOpen(D))
        P = D->recNo();

    if (m_SortEnabled && isAdoDataSet(D)) {
        const QString sort = D->sort();
        m_OnRefresh(D);
        // The handler may have reopened or replaced the data set: the operator's order stays.
        if (!sort.isEmpty() && isAdoDataSet(D) && D->active())
            D->setSort(sort);
    } else {
        m_OnRefresh(D);
    }

    if (m_dsData->dataSet() != D)
        m_dsData->setDataSet(D);
    if (isOpen(D))
        FUseRecordsetKey = ProbeRecordsetKey(D);

    ValidateSelection();

    if (isOpen(D)) {
        if (m_LookField.isEmpty()) {
            if (D->fieldCount() > 0)
                SetLookField(D->field(0)->fieldName());
        } else if (!Key.isNullOrEmpty() && !D->isEmpty()) {
            if (!LocateKey(D, Key) && P > 0) {
                P = std::min(P, D->recordCount());
                if (isOpen(D) && P > 0)
                    D->setRecNo(P);
            }
        }
    }
}

void TBaseListFrame::ValidateSelection()
{
    if (!MultiSelect())
        return;
    plat::DataSet *ds = m_dsData->dataSet();
    if (!isOpen(ds) || m_LookField.isEmpty()) {
        FSelects->Clear();
        return;
    }
    // Locating moves the record; RefreshData relocates to its key afterwards.
    for (int i = FSelects->Count() - 1; i >= 0; --i) {
        const plat::Variant key = FSelects->Get(i);
        if (!LocateKey(ds, key) || !CanSelectKey(key))
            FSelects->Delete(i);
    }
}

// --- Multi-selection -------------------------------------------------------------------

bool TBaseListFrame::CanSelectKey(const plat::Variant &Key)
{
    bool canSelect = true;
    if (m_OnCanSelect.assigned())
        m_OnCanSelect(Key, canSelect);
    return canSelect;
}

void TBaseListFrame::ToggleKey(const plat::Variant &Key)
{
    const int at = FSelects->IndexOf(Key);
    if (at >= 0)
        FSelects->Delete(at);
    else
        FSelects->Add(Key);
}

void TBaseListFrame::AppendAccepted(plat::DataSet *DataSet, plat::Recordset &Clone, int Last)
{
    while (!Clone.eof()) {
        // As unsigned, the codes for an unknown position end the walk too.
        if (Last >= 0 && unsigned(Clone.absolutePosition()) > unsigned(Last))
            break;
        const plat::Variant key = ReadKeyValue(DataSet, &Clone);
        if (CanSelectKey(key))
            FSelects->Add(key);
        Clone.moveNext();
    }
}

void TBaseListFrame::SelectCellParams(QObject *Sender, bool EditMode, plat::ColCellParamsEh &Params)
{
    Q_UNUSED(Sender);
    Q_UNUSED(EditMode);
    if (!MultiSelect())
        return;
    Params.checkboxState =
        FSelects->IndexOf(GetCurrentKey()) >= 0 ? plat::CheckBoxState::Checked : plat::CheckBoxState::Unchecked;
}

void TBaseListFrame::SelectTitleClick(QObject *Sender, plat::ColumnEh *Column)
{
    Q_UNUSED(Sender);
    if (!MultiSelect() || !Column || Column->fieldName() != SelectField)
        return;
    FAnchorRecNo = -1;
    if (FSelects->Count() > 0) {
        FSelects->Clear();
        m_DBGridEh1->invalidate();
        return;
    }
    plat::DataSet *ds = m_dsData->dataSet();
    if (isAdoDataSet(ds) && ds->active()) {
        // The record set's own order under its filter; the grid does not scroll.
        const plat::RecordsetPtr rs = ds->recordset();
        const plat::RecordsetPtr clone = rs->clone(plat::LockType::ReadOnly);
        clone->setSort(QString());
        clone->setFilter(rs->filter());
        if (clone->recordCount() > 0) {
            clone->moveFirst();
            AppendAccepted(ds, *clone, -1);
        }
    }
    m_DBGridEh1->invalidate();
}

void TBaseListFrame::GridMouseDown(QObject *Sender, Qt::MouseButton Button, plat::ShiftState Shift, int X, int Y)
{
    Q_UNUSED(Sender);
    plat::DataSet *ds = m_dsData->dataSet();
    if (!hasRecords(ds) || !MultiSelect())
        return;
    plat::DBGridEh *grid = m_DBGridEh1;
    const plat::GridCoord cell = grid->mouseCoord(X, Y);
    if (cell.x < 0 || cell.y < grid->titleOffset())
        return; // title presses are SelectTitleClick's
    const plat::ColumnEh *column = cell.x < grid->indicatorOffset() ? nullptr : grid->cellColumn(cell.x);
    const int clicked = ds->recNo();
    const bool onSelect = column && column->fieldName() == SelectField;
    const bool left = Button == Qt::LeftButton;
    constexpr plat::ShiftState all = plat::ssShift | plat::ssAlt | plat::ssCtrl | plat::ssLeft | plat::ssRight
                                     | plat::ssMiddle | plat::ssDouble;

    if (onSelect || (left && (Shift & all) == (plat::ssCtrl | plat::ssLeft))) {
        if (!onSelect)
            FAnchorRecNo = clicked;
        const plat::Variant key = GetCurrentKey();
        if (!CanSelectKey(key))
            return;
        ToggleKey(key);
    } else if (left && (Shift & plat::ssShift)) {
        if (FAnchorRecNo < 0) {
            FAnchorRecNo = clicked;
            return;
        }
        FSelects->Clear();
        const int low = std::min(FAnchorRecNo, clicked), high = std::max(FAnchorRecNo, clicked);
        if (isAdoDataSet(ds)) {
            // A clone in the data set's order: its positions are the record numbers.
            const plat::RecordsetPtr rs = ds->recordset();
            const plat::RecordsetPtr clone = rs->clone(plat::LockType::ReadOnly);
            clone->setFilter(rs->filter());
            clone->setSort(rs->sort());
            if (clone->setAbsolutePosition(low))
                AppendAccepted(ds, *clone, high);
        }
    } else if (left) {
        FAnchorRecNo = clicked;
        const plat::Variant key = GetCurrentKey();
        if (!CanSelectKey(key))
            return;
        if (m_MultiSelectEx) {
            ToggleKey(key);
        } else {
            FSelects->Clear();
            FSelects->Add(key);
        }
    } else {
        FAnchorRecNo = -1;
        return;
    }
    grid->invalidate();
}

void TBaseListFrame::RefreshCurrent()
{
    RefreshData(plat::Variant::null());
    if (MultiSelect() && FSelects->Count() == 0) {
        const plat::Variant key = GetCurrentKey();
        if (!key.isNull())
            FSelects->Add(key);
    }
}

// --- Sorting and column visibility -----------------------------------------------------

void TBaseListFrame::GridTitleBtnClick(QObject *Sender, int ACol, plat::ColumnEh *Column)
{
    Q_UNUSED(Sender);
    Q_UNUSED(ACol);
    plat::MouseCapture capture(this);
    if (!Column || !Column->field())
        return;
    const plat::Variant key = GetCurrentKey();
    SortByColumn(Column->grid(), Column->fieldName());
    plat::DataSet *ds = m_dsData->dataSet();
    if (!key.isNull() && isOpen(ds))
        LocateKey(ds, key);
}

void TBaseListFrame::SortByColumn(plat::DBGridEh *Grid, const QString &FieldName)
{
    if (FieldName.isEmpty() || !Grid)
        return;
    plat::DataSet *ds = Grid->dataSet();
    if (!isAdoDataSet(ds) || !ds->active())
        return;
    // The last marked column in index order decides; the clicked one reverses its marker.
    QString direction = u" ASC"_qs;
    const QList<plat::ColumnEh *> &columns = Grid->columns()->list();
    for (const plat::ColumnEh *c : columns) {
        plat::SortMarker marker = c->title()->sortMarker();
        if (marker == plat::SortMarker::None)
            continue;
        if (c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            marker = marker == plat::SortMarker::Up ? plat::SortMarker::Down : plat::SortMarker::Up;
        direction = marker == plat::SortMarker::Up ? u" ASC"_qs : u" DESC"_qs;
    }
    ds->setSort(FieldName + direction);
    const plat::SortMarker marker = direction == u" DESC" ? plat::SortMarker::Down : plat::SortMarker::Up;
    for (plat::ColumnEh *c : columns)
        c->title()->setSortMarker(c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0 ? marker
                                                                                             : plat::SortMarker::None);
}

void TBaseListFrame::GridPopup(QObject *Sender)
{
    if (FOldPopup.assigned())
        FOldPopup(Sender);
    if (!m_ColVisibility)
        return;
    plat::PopupMenu *menu = m_DBGridEh1->popupMenu();
    plat::MenuItem *show = AddMenuPath(menu, u"显示"_qs, true, {});
    if (!show)
        return;
    show->setVisible(true);
    plat::MenuItem *parent = show->parentItem();
    const int at = parent->indexOf(show);
    if (at > 0) {
        if (plat::MenuItem *before = parent->item(at - 1); before->caption() == u"-")
            before->setVisible(true);
        else
            parent->insert(at, new plat::MenuItem(menu, u"-"_qs));
    }
    const QList<plat::ColumnEh *> &columns = m_DBGridEh1->columns()->list();
    for (int i = 0; i < columns.size(); ++i) {
        plat::MenuItem *item = AddMenuPath(menu, u"显示|"_qs + columns[i]->title()->caption(), true,
                                           {this, &TBaseListFrame::ColumnMenuClick});
        if (item) {
            item->setTag(i);
            item->setChecked(columns[i]->visible());
        }
    }
}

void TBaseListFrame::ColumnMenuClick(QObject *Sender)
{
    plat::MouseCapture capture(this);
    auto *item = qobject_cast<plat::MenuItem *>(Sender);
    if (!item || item->tag() < 0 || !item->menu())
        return;
    auto *grid = qobject_cast<plat::DBGridEh *>(item->menu()->popupComponent());
    if (!grid || item->tag() >= grid->columns()->count())
        return;
    const QList<plat::ColumnEh *> &columns = grid->columns()->list();
    if (item->checked()) {
        bool another = false;
        for (int i = 0; i < columns.size() && !another; ++i)
            another = i != item->tag() && columns[i]->visible();
        if (!another)
            return; // the last visible column stays
    }
    columns[item->tag()]->setVisible(!item->checked());
}

plat::MenuItem *TBaseListFrame::AddMenuPath(plat::PopupMenu *Menu, const QString &Path, bool CanCreate,
                                            const plat::MenuItem::Handler &OnClick)
{
    const QString path = trimBlanks(Path);
    if (!Menu || path.isEmpty())
        return nullptr;
    const QStringList pieces = StrToArray(path, u"|"_qs);
    if (pieces.isEmpty())
        return nullptr;
    plat::MenuItem *level = Menu->items();
    for (const QString &piece : pieces) {
        level = FindOrAddMenuItem(level, piece, CanCreate);
        if (!level)
            return nullptr;
    }
    level->setOnClick(OnClick);
    return level;
}

plat::MenuItem *TBaseListFrame::FindOrAddMenuItem(plat::MenuItem *Parent, const QString &Caption, bool CanCreate)
{
    if (!Parent || Caption.isEmpty())
        return nullptr;
    if (plat::MenuItem *found = Parent->find(Caption))
        return found;
    if (!CanCreate)
        return nullptr;
    QObject *owner = Parent->menu() ? static_cast<QObject *>(Parent->menu()) : static_cast<QObject *>(Parent);
    auto *item = new plat::MenuItem(owner, Caption);
    Parent->add(item);
    return item;
}

// --- Actions ---------------------------------------------------------------------------

plat::Variant TBaseListFrame::ActionKey() const
{
    if (MultiSelect())
        return FSelects->Count() > 0 ? FSelects->Get(0) : plat::Variant::null();
    return GetCurrentKey();
}

void TBaseListFrame::RunEditEvent(const TEditNodeEvent &event, bool reloadOnTrue)
{
    if (!event.assigned())
        return;
    const plat::Variant key = ActionKey();
    if (key.isNull())
        return;
    const bool changed = event(key);
    if (changed && reloadOnTrue)
        RefreshData(key);
}

void TBaseListFrame::acAddExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!m_OnAddNode.assigned())
        return;
    plat::Variant nodeId = plat::Variant::null();
    if (m_OnAddNode(nodeId))
        RefreshData(nodeId);
}

void TBaseListFrame::acOpenExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnOpenNode, false);
}

void TBaseListFrame::acEditExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnEditNode, true);
}

void TBaseListFrame::acDelExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnDelNode, true);
}

void TBaseListFrame::acVerifyExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnVerifyNode, true);
}

void TBaseListFrame::acUndoExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnUndoNode, true);
}

void TBaseListFrame::acUnVerifyExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(m_OnUnVerifyNode, true);
}

void TBaseListFrame::acRefreshExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RefreshCurrent();
}

bool TBaseListFrame::IsSearchable(const plat::ColumnEh *Column) const
{
    return Column->visible() && Column->fieldName().compare(u"_Select", Qt::CaseInsensitive) != 0
           && Column->fieldName().compare(StatusField, Qt::CaseInsensitive) != 0;
}

void TBaseListFrame::acFindExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QList<plat::ColumnEh *> &columns = m_DBGridEh1->columns()->list();
    if (!hasRecords(m_dsData->dataSet()) || columns.isEmpty())
        return;
    const std::unique_ptr<TqxFindDialog> dialog = std::make_unique<TqxFindDialog>(this);
    for (int i = 0; i < columns.size(); ++i) {
        if (IsSearchable(columns[i]))
            dialog->AddScope(QString::number(i), columns[i]->title()->caption());
    }
    TqxComboBoxValue *scopes = dialog->ScopeBox();
    if (scopes->Items().count() > 1) {
        scopes->Values().insert(0, u"All"_qs);
        scopes->Items().insert(0, u"<全部>"_qs);
    }
    // Text first: a remembered scope no longer offered empties the text again.
    dialog->SetFindText(FFindText);
    dialog->SetScope(FFindColumn);
    dialog->OnFind = {this, &TBaseListFrame::DoFind};
    dialog->Execute();
}

void TBaseListFrame::DoFind(TqxFindDialog *Dialog)
{
    FFindColumn = Dialog->Scope();
    FFindText = trimBlanks(Dialog->FindText());
    bool isIndex = false;
    int index = FFindColumn.toInt(&isIndex);
    if (!isIndex)
        index = -1;
    if (FFindText.isEmpty())
        return;

    plat::DataSet *ds = m_dsData->dataSet();
    if (!hasRecords(ds))
        return;
    struct Searched {
        plat::ColumnEh *column;
        const plat::Field *numeric;
    };
    QList<Searched> searched;
    const QList<plat::ColumnEh *> &columns = m_DBGridEh1->columns()->list();
    auto add = [&searched](plat::ColumnEh *c) {
        const plat::Field *f = c->field();
        searched.append({c, f && isNumeric(f->dataType()) ? f : nullptr});
    };
    if (index < 0) {
        for (plat::ColumnEh *c : columns) {
            if (IsSearchable(c))
                add(c);
        }
    } else if (index < columns.size()) {
        add(columns[index]);
    }

    plat::ControlsDisabled noRepaint(ds);
    const int start = ds->recNo();
    const int count = ds->recordCount();
    int i = start + 1 > count ? 1 : start + 1;
    while (i != start) {
        ds->setRecNo(i);
        for (const Searched &s : searched) {
            // The plain value finds 1234.5 also where the grid shows 1,234.50.
            if (s.column->displayText().contains(FFindText)
                || (s.numeric && !s.numeric->isNull() && s.numeric->asString().contains(FFindText)))
                return;
        }
        i = i + 1 > count ? 1 : i + 1;
    }
    ds->setRecNo(start);
}

void TBaseListFrame::acCloseExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (plat::Form *f = plat::Form::formOf(this))
        f->close();
}

void TBaseListFrame::acSelectUpdate(QObject *Sender)
{
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    const plat::DataSet *ds = m_dsData->dataSet();
    a->setEnabled(hasRecords(ds) && a->onExecute().assigned() && (!MultiSelect() || FSelects->Count() > 0));
}

void TBaseListFrame::acFindUpdate(QObject *Sender)
{
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    a->setEnabled(hasRecords(m_dsData->dataSet()) && a->onExecute().assigned());
}

// --- Grid events -----------------------------------------------------------------------

void TBaseListFrame::GridDrawColumnCell(QObject *Sender, const QRect &Rect, int DataCol, plat::ColumnEh *Column,
                                        plat::GridDrawState State)
{
    Q_UNUSED(Sender);
    Q_UNUSED(DataCol);
    Q_UNUSED(State);
    plat::DBGridEh *grid = m_DBGridEh1;
    plat::Canvas *canvas = grid->canvas();
    if (!Column || !canvas->canPaint())
        return;
    QRect r = Rect;
    int hMargin = 2;
    if (grid->optionsEh() & plat::dghData3D) {
        r.adjust(1, 1, -1, -1);
        hMargin = 1;
    }
    const int vMargin = hMargin - (grid->flat() ? 1 : 0);

    switch (Column->kind()) {
    case plat::ColumnKind::Plain:
    case plat::ColumnKind::PickList:
    case plat::ColumnKind::KeyPickList:
    case plat::ColumnKind::Lookup: {
        const QString text = Column->displayText();
        canvas->fillRect(r);
        int flags = int(Column->alignment() & Qt::AlignHorizontal_Mask);
        flags |= Column->wordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter | Qt::TextSingleLine);
        canvas->drawText(r.adjusted(hMargin, vMargin, -hMargin, -vMargin), text, flags);
        break;
    }
    case plat::ColumnKind::CheckBox: {
        canvas->fillRect(r);
        auto span = [](int start, int length) {
            return length < 13 ? std::pair(start, length) : std::pair(start + length / 2 - 6, 13);
        };
        const auto [left, width] = span(r.left(), r.width());
        const auto [top, height] = span(r.top(), r.height());
        const QRect box(left, top, width, height);
        const bool refused = Column->fieldName() == SelectField && MultiSelect() && m_OnCanSelect.assigned()
                             && !CanSelectKey(GetCurrentKey());
        if (refused) {
            canvas->drawCheckBox(box, plat::CheckBoxState::Unchecked, false, grid->flat());
        } else {
            plat::ColCellParamsEh params;
            Column->getColCellParams(false, params);
            canvas->drawCheckBox(box, params.checkboxState, true, grid->flat());
        }
        break;
    }
    default:
        break; // the grid's drawing stands
    }
}

void TBaseListFrame::GridListDblClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const plat::GridCoord cell = m_DBGridEh1->mouseCoord(m_DBGridEh1->mapFromGlobal(QCursor::pos()));
    if (cell.x < 0 || cell.y < m_DBGridEh1->titleOffset())
        return;
    auto runDefault = [](plat::MenuItem *item, plat::Action *fallback) {
        if (!item->isDefault())
            return;
        if (plat::Action *a = item->action())
            a->execute();
        else if (item->onClick().assigned())
            item->onClick()(item);
        else
            fallback->execute();
    };
    runDefault(m_NacEdit, m_acEdit);
    runDefault(m_NacOpen, m_acOpen);
}

void TBaseListFrame::DBGridEh1GetCellParams(QObject *Sender, plat::ColumnEh *Column, plat::Font &AFont,
                                            QColor &Background, plat::GridDrawState State)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Column);
    plat::DataSet *ds = m_DBGridEh1->dataSet();
    bool selected;
    if (MultiSelect())
        selected = FSelects->Count() > 0 && FSelects->IndexOf(GetCurrentKey()) >= 0;
    else
        selected = (State & plat::gdSelected) && hasRecords(ds);

    Background = plat::colorFromTColor(0xFFFFFF);
    if (selected)
        Background = plat::colorFromTColor(0xF6E8DF);
    else if (isOpen(ds) && ds->recNo() % 2 == 0)
        Background = plat::colorFromTColor(0xF0FFF5);

    AFont.setColor(plat::colorFromTColor(0));
    if (m_VerifyEnabled && isOpen(ds) && !ds->isEmpty()) {
        if (const plat::Field *status = ds->findField(QStringLiteral("L_XGBZ")); status && status->asInteger() != 0)
            AFont.setColor(plat::colorFromTColor(255));
    }
}

void TBaseListFrame::DBGridEh1KeyDown(QObject *Sender, int &Key, plat::ShiftState Shift)
{
    Q_UNUSED(Sender);
    // The key stays unconsumed: the grid goes on to handle it.
    if (Key != Qt::Key_C || !(Shift & plat::ssCtrl))
        return;
    plat::ColumnEh *column = m_DBGridEh1->selectedColumn();
    if (!column)
        return;
    if (Shift & plat::ssShift) {
        plat::Clipboard::setText(column->displayText());
        return;
    }
    // An empty list has no record to read: its text is empty, as the shown cells are.
    if (const plat::Field *f = column->field())
        plat::Clipboard::setText(hasRecords(m_DBGridEh1->dataSet()) ? f->displayText() : QString());
}

void TBaseListFrame::setZOrder(bool topMost)
{
    plat::Frame::setZOrder(topMost);
    if (!topMost)
        return;
    if (isEnabled() && isVisible())
        setFocus();
    plat::Form *f = form();
    if (!f)
        return;
    // The form offers shortcuts to its lists in order: ours go first.
    const QList<plat::ActionList *> owned = ownedActionLists();
    const QList<plat::ActionList *> lists = f->actionLists();
    for (int i = 1; i < lists.size(); ++i) {
        if (owned.contains(lists.at(i)))
            f->bringActionListToFront(lists.at(i));
    }
}

} // namespace duredoz
