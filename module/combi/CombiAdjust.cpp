/*
 * Shows the holdings of one portfolio on one date in a grid, with formatted amounts and captions
 * for codes. The constructor builds the widgets, then binds the grid, adds its columns and fills
 * the pick lists. SetCurrentPortfolio stores a choice, LoadHoldings lists it for the picked date,
 * and ReloadListed repeats the last list that succeeded. Both go through ListHoldings, which calls
 * the service and turns the answer into the grid's recordset. The chosen and the listed portfolio
 * are separate state, so a new choice leaves a reload unaffected.
 */
#include "module/combi/CombiAdjust.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/combi/CombiChoose.h"
#include "module/combi/CombiParams.h"
#include "module/combi/CombiWidgets.h"
#include "module/host/HostHelpers.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace duredoz {

namespace {

// The codes of a chooser's node, held apart from the chooser's tree.
std::unique_ptr<TqxPortNode> CopyPortNode(const TqxPortNode *node)
{
    if (!node)
        return nullptr;
    // Only the members named here and the text are carried over, so a member that ListHoldings
    // comes to need must be added here too. The caller owns the copy.
    auto copy = std::make_unique<TqxPortNode>();
    copy->FNodeType = node->FNodeType;
    copy->FParentCode = node->FParentCode;
    copy->FCode = node->FCode;
    copy->FNodeName = node->FNodeName;
    copy->setText(node->text());
    return copy;
}

// One row of the column table. AddGridColumns right-aligns the Amount kind and scales a positive
// width with Px; captions for codes are attached later, in FormCreate, by field name.
struct HoldingColumn {
    const char16_t *field;
    const char16_t *title;
    int width; // -1: the grid's default for the field
    enum Kind { Text, Amount, Code } kind;
};

// The holdings columns in their order; the first is the hidden row key.
const HoldingColumn kColumns[] = {
    {u"l_id", u"编号", -1, HoldingColumn::Text},
    {u"l_ztbh", u"账套编号", 77, HoldingColumn::Text},
    {u"vc_fund_code", u"基金代码", 65, HoldingColumn::Text},
    {u"vc_zhbm", u"组合编码", 84, HoldingColumn::Text},
    {u"d_ywrq", u"业务日期", -1, HoldingColumn::Text},
    {u"vc_zqdm", u"证券代码", 68, HoldingColumn::Text},
    {u"vc_zqjc", u"证券名称", 65, HoldingColumn::Text},
    {u"l_sclb", u"市场类别", -1, HoldingColumn::Code},
    {u"l_tzlx", u"投资类型", -1, HoldingColumn::Code},
    {u"en_ybcb", u"成本", 73, HoldingColumn::Amount},
    {u"EN_QUANTITY", u"持仓数量", 79, HoldingColumn::Amount},
    {u"vc_sx", u"属性", 62, HoldingColumn::Text},
    {u"en_yblx", u"应收利息", 82, HoldingColumn::Amount},
    {u"en_ybzyj", u"利息调整", 84, HoldingColumn::Amount},
    {u"en_ybgzzz", u"公允价值变动", 80, HoldingColumn::Amount},
    {u"vc_jsbz", u"结算币种", 67, HoldingColumn::Text},
    {u"c_finish", u"处理标志", -1, HoldingColumn::Code},
};

// The amount fields, in the order their display format is set.
const char16_t *const kAmountFields[] = {u"EN_QUANTITY", u"en_ybzyj", u"en_ybgzzz", u"en_ybcb", u"en_yblx"};

// Cell padding beside the text, as the grid draws it.
constexpr int kCellPadding = 10;

// Widens a column so that every text fits; never narrows it below its designed width.
void FitColumn(plat::ColumnEh *c, const QStringList &texts)
{
    // Measured in the column's own font, which differs between columns, so fonts must be set
    // before a column is fitted.
    const QFontMetrics fm(c->font());
    int widest = 0;
    for (const QString &t : texts)
        widest = qMax(widest, fm.horizontalAdvance(t));
    // For a column 73 wide, a widest text of 70 needs 70 + 10 = 80 and widens it to 80, while a
    // text of 60 needs 70 and changes nothing. A widened column keeps its width for later lists.
    if (widest + kCellPadding > c->width())
        c->setWidth(widest + kCellPadding);
}

// The display texts of a numeric field's smallest and largest value: the widest texts it
// shows, found without formatting every row.
QStringList ExtremeTexts(const plat::DataSet *ds, const plat::Field *f)
{
    const plat::RecordsetPtr rs = ds->recordset();
    const int column = rs ? rs->fieldIndex(f->fieldName()) : -1;
    if (column < 0 || rs->recordCount() == 0)
        return {};
    // A null lower bound counts as a column with nothing to measure, and the empty result leaves
    // its width alone.
    const auto [lo, hi] = rs->columnRange(column);
    if (lo.isNull())
        return {};
    // Both ends are needed because the smallest value can have the longer text, as -12000 against
    // 5. The texts follow the field's display format, so that has to be set before this is called.
    return {f->format(lo), f->format(hi)};
}

} // namespace

TCombiAdjustForm::TCombiAdjustForm(QObject *owner) : plat::Form(owner)
{
    setObjectName(QStringLiteral("CombiAdjustForm"));
    setCaption(QStringLiteral("投资组合调整"));
    setFormFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    setClientSize(Px(959), Px(643));

    adodsCombi = new plat::DataSet(this);
    adodsCombi->setObjectName(QStringLiteral("adodsCombi"));

    // Created before the toolbar, which borrows the frame's image list and its add action.
    CombiBlFrame = new TBaseListFrame(this);
    CombiBlFrame->setObjectName(QStringLiteral("CombiBlFrame"));

    ToolBar1 = new plat::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFlat(true);
    ToolBar1->setShowCaptions(true);
    ToolBar1->setButtonSize(79, 36);
    ToolBar1->setImages(CombiBlFrame->ImageList());
    btnacAdd = ToolBar1->addButton(QString(), CombiBlFrame->acAdd());
    btnacAdd->setObjectName(QStringLiteral("btnacAdd"));
    btnacAdd->setCaption(QStringLiteral("选择投资组合"));
    ToolButton6 = ToolBar1->addSeparator(8);
    ToolButton6->setObjectName(QStringLiteral("ToolButton6"));
    btnacFind = ToolBar1->addButton(QStringLiteral("持仓调出"));
    btnacFind->setObjectName(QStringLiteral("btnacFind"));
    btnacFind->setImageIndex(10);
    btnacFind->onClick = plat::Event<void(QObject *)>(this, &TCombiAdjustForm::btnacFindClick);
    ToolButton7 = ToolBar1->addSeparator(8);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton9 = ToolBar1->addSeparator(8);
    ToolButton9->setObjectName(QStringLiteral("ToolButton9"));
    ToolButton9->setVisible(false);

    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFixedHeight(Px(37));
    lbl2 = NewLabel(QStringLiteral("帐套选择："), pnl1, 16, 11);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    cbbZT = new TqxComboBoxValue(pnl1);
    cbbZT->setObjectName(QStringLiteral("cbbZT"));
    cbbZT->SetStyle(TqxComboBoxValue::csDropDownList);
    cbbZT->SetDropDownCount(16);
    cbbZT->setGeometry(Px(QRect(75, 7, 179, 21)));
    lbl1 = NewLabel(QStringLiteral("业务日期："), pnl1, 272, 11);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    dtpywrq = new plat::DateTimePicker(pnl1);
    dtpywrq->setObjectName(QStringLiteral("dtpywrq"));
    dtpywrq->setGeometry(Px(QRect(331, 7, 105, 21)));
    // Much wider than the designed 959, so that the line still reaches the right edge after the
    // window is enlarged.
    bvl1 = NewBevel(pnl1, QRect(0, 35, 4000, 2));
    bvl1->setObjectName(QStringLiteral("bvl1"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar1);
    column->addWidget(pnl1);
    // The stretch factor gives the grid frame the height that the toolbar and the panel leave
    // over.
    column->addWidget(CombiBlFrame, 1);

    // The order matters. FormCreate finds columns by field name and silently skips any it does not
    // find, so without AddGridColumns before it the code columns would get no captions.
    SetupFrame();
    AddGridColumns();
    FormCreate();
}

TCombiAdjustForm::~TCombiAdjustForm() = default;

void TCombiAdjustForm::SetupFrame()
{
    const plat::Font font = plat::makeFont(QStringLiteral("宋体"), 12);
    CombiBlFrame->setFont(font);
    plat::DBGridEh *grid = CombiBlFrame->DBGridEh1();
    grid->setGridFont(font);
    grid->setTitleFont(font);
    grid->setFooterFont(font);
    // Bound once: ListHoldings later exchanges the recordset inside adodsCombi and never the data
    // set itself.
    CombiBlFrame->dsData()->setDataSet(adodsCombi);
    grid->setFrozenCols(4);

    CombiBlFrame->acAdd()->setVisible(false);
    CombiBlFrame->acDel()->setVisible(false);
    CombiBlFrame->NacAdd()->setVisible(false);
    CombiBlFrame->NacDel()->setVisible(false);
    CombiBlFrame->NacFind()->setVisible(false);

    plat::PopupMenu *menu = CombiBlFrame->PopupMenu1();
    N1 = new plat::MenuItem(menu, QStringLiteral("-"));
    N1->setObjectName(QStringLiteral("N1"));
    menu->items()->add(N1);
    N2 = new plat::MenuItem(menu, QString());
    N2->setObjectName(QStringLiteral("N2"));
    menu->items()->add(N2);
}

void TCombiAdjustForm::AddGridColumns()
{
    plat::DBGridEh *grid = CombiBlFrame->DBGridEh1();
    const plat::Font cellFont = plat::makeFont(QStringLiteral("MS Sans Serif"), 12);
    bool first = true;
    for (const HoldingColumn &col : kColumns) {
        plat::ColumnEh *c = grid->columns()->add();
        const QString field = QString::fromUtf16(col.field);
        c->setFieldName(field);
        c->title()->setCaption(QString::fromUtf16(col.title));
        if (!first)
            c->title()->setAlignment(Qt::AlignCenter);
        if (col.width > 0)
            c->setWidth(Px(col.width));
        if (col.kind == HoldingColumn::Amount)
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Goes by position, not by name: whatever stands first in kColumns is hidden and keeps its
        // default title alignment, so l_id has to stay the first row.
        if (first)
            c->setVisible(false);
        // These comparisons respect case, unlike FindGridColumn, so the names must be spelled
        // exactly as in kColumns.
        if (field == u"EN_QUANTITY" || field == u"vc_jsbz")
            c->setFont(cellFont);
        if (field == u"l_sclb")
            c->keyList()->assign({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        first = false;
    }
}

void TCombiAdjustForm::FormCreate()
{
    CombiBlFrame->SetLookField(QStringLiteral("l_id"));
    CombiBlFrame->SetOnAddNode(TAddNodeEvent(this, &TCombiAdjustForm::AddPortfolio));
    // SetupFrame has hidden acAdd, the action behind this button. Only the button is shown again,
    // so this has to run after SetupFrame.
    btnacAdd->setVisible(true);
    btnacAdd->setCaption(QStringLiteral("选择投资组合"));

    FillDictionary(QStringLiteral("基金账套"), cbbZT->Values(), cbbZT->Items());
    // The extra entry goes to index 0 of both lists, since captions and values are paired by
    // position. Inserting into only one of them would give every account set its neighbour's
    // value. Selecting <全部> makes cbbZT->Value() return "0".
    cbbZT->Items().insert(0, QStringLiteral("<全部>"));
    cbbZT->Values().insert(0, QStringLiteral("0"));
    cbbZT->SetItemIndex(0);

    if (plat::ColumnEh *c = FindGridColumn(QStringLiteral("L_SCLB"))) {
        FillDictionary(QStringLiteral("交易市场"), *c->keyList(), *c->pickList());
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (plat::ColumnEh *c = FindGridColumn(QStringLiteral("l_tzlx"))) {
        FillDictionary(QStringLiteral("投资类型"), *c->keyList(), *c->pickList());
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (plat::ColumnEh *c = FindGridColumn(QStringLiteral("c_finish"))) {
        // The captions for this field are fixed here and not read from a dictionary: key 0 shows
        // 未调整 and key 1 shows 已调整. A further state needs an entry at the same position in both
        // lists.
        c->keyList()->add(QStringLiteral("0"));
        c->keyList()->add(QStringLiteral("1"));
        c->pickList()->add(QStringLiteral("未调整"));
        c->pickList()->add(QStringLiteral("已调整"));
    }
    // Code captions are shown whole.
    for (const QString &name : {QStringLiteral("l_sclb"), QStringLiteral("l_tzlx"), QStringLiteral("c_finish")})
        if (plat::ColumnEh *c = FindGridColumn(name))
            FitColumn(c, c->pickList()->items());

    // Only the starting date; LoadHoldings reads the picker anew at each call.
    dtpywrq->setDateTime(GetWorkDate());
}

plat::ColumnEh *TCombiAdjustForm::FindGridColumn(const QString &fieldName) const
{
    // Case is ignored because spellings are mixed: FormCreate asks for L_SCLB and gets the column
    // l_sclb. The result is nullptr when no column has the field, so callers test it.
    plat::DBGridColumnsEh *cols = CombiBlFrame->DBGridEh1()->columns();
    for (int i = 0; i < cols->count(); ++i)
        if (cols->at(i)->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return cols->at(i);
    return nullptr;
}

void TCombiAdjustForm::SetCurrentPortfolio(const TqxPortNode *node)
{
    // The caller keeps its node. A null node clears the choice, after which LoadHoldings does
    // nothing. The grid is not touched until the next load.
    FCurrentPortfolio = CopyPortNode(node);
}

void TCombiAdjustForm::LoadHoldings()
{
    // The result is not passed on: if listing fails, the rows already shown stay.
    if (FCurrentPortfolio)
        ListHoldings(*FCurrentPortfolio, dtpywrq->dateTime());
}

// Repeats the list on screen, not the current choice: with portfolio A listed, then B chosen and
// the picker moved, this fetches A again for its old date. Before the first successful list it
// does nothing.
void TCombiAdjustForm::ReloadListed()
{
    // The node is replaced by a copy of itself on success: list from a copy.
    if (const std::unique_ptr<TqxPortNode> listed = CopyPortNode(FListedPortfolio.get()))
        ListHoldings(*listed, FListedDate);
}

// Gives up with false at the first step that fails. Until the answer has become a recordset,
// neither the grid nor the remembered portfolio and date change, so a failed call leaves the
// earlier list whole.
bool TCombiAdjustForm::ListHoldings(const TqxPortNode &node, double date)
{
    int fundId = 0;
    // An account-set code that is no integer names no account set: nothing is asked.
    if (!AccountSetId(node.FParentCode, fundId))
        return false;
    // The node's parent code names the account set and its own code the portfolio; the date goes
    // as "yyyy-MM-dd" without a time.
    const QString param = CombiListParam(fundId, node.FCode, qxDateToStr(date));
    const std::optional<plat::Variant> answer = CallForList(QStringLiteral("CombiCC_List"), param, QStringLiteral("获取资金划出列表"));
    if (!answer)
        return false;
    plat::RecordsetPtr rs;
    // Both the result and the pointer are tested, so rs is not null from here on.
    if (!qxfa::XmlToRecordSet(*answer, rs) || !rs)
        return false;
    // Remembered only now, so that ReloadListed asks for what the grid really shows.
    FListedPortfolio = CopyPortNode(&node);
    FListedDate = date;

    // One repaint for the new rows, their formats and their order.
    plat::ControlsDisabled quiet(adodsCombi);
    // Comes before the formats, the sorting and the widths, which all work on the new recordset.
    adodsCombi->setRecordset(rs);
    for (const char16_t *name : kAmountFields) {
        // An answer without the field simply shows it unformatted.
        if (plat::Field *f = adodsCombi->findField(QString::fromUtf16(name)))
            f->setDisplayFormat(QStringLiteral(",##0.00"));
    }
    // An answer without this field keeps its own order.
    if (adodsCombi->findField(QStringLiteral("vc_zqdm")))
        adodsCombi->setSort(QStringLiteral("vc_zqdm"));
    // Sorting keeps the record that came first in the answer; a new list starts at its top.
    adodsCombi->first();

    // Large amounts would lose their leading digits in the designed widths.
    for (const char16_t *name : kAmountFields) {
        // The widths come last because ExtremeTexts formats the new rows with the display format
        // set above. An amount is skipped if either the answer lacks the field or the grid lacks
        // the column.
        const plat::Field *f = adodsCombi->findField(QString::fromUtf16(name));
        plat::ColumnEh *c = FindGridColumn(QString::fromUtf16(name));
        if (f && c)
            FitColumn(c, ExtremeTexts(adodsCombi, f));
    }
    return true;
}

QList<TCombiAdjustForm *> AdjustmentWindows()
{
    // The pointers are plain and give the caller no ownership, so use the list at once: a window
    // destroyed later leaves its pointer dangling. Without an application object the list is
    // empty, and windows of other types are left out by the cast.
    QList<TCombiAdjustForm *> out;
    if (plat::Application *app = plat::Application::instance())
        for (QWidget *w : app->ownedWindows())
            if (auto *form = qobject_cast<TCombiAdjustForm *>(w))
                out.append(form);
    return out;
}

// AddPortfolio lives with the chooser (CombiChoose.cpp), btnacFindClick with the transfer
// dialog (Combizzzc.cpp).

} // namespace duredoz
