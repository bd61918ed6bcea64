/*
 * Shows the dialog that transfers a listed portfolio's holdings into another account set, and
 * keeps the adjustment windows in step with it. btnacFindClick passes the listed node and date to
 * TransferHoldings, which parks them in two module-wide variables that the dialog reads while it
 * is constructed. The dialog shows the giving side read-only, asks the host for the possible
 * receiving sets and sends one CombiCC_ZC call per OK click that passes its checks. When it
 * closes, the lists showing the same portfolio code and day are reloaded.
 */
#include "module/combi/Combizzzc.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/combi/CombiParams.h"
#include "module/combi/CombiWidgets.h"
#include "module/host/HostHelpers.h"
#include "platform/data/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Graphics.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace duredoz {

// Borrowed, not owned: the node belongs to an adjustment window, and its destructor resets this
// pointer.
const TqxPortNode *TransferPortNode = nullptr;
double TransferDate = 0;

namespace {

TqxComboBoxValue *NewCombo(QWidget *parent, int x, int y)
{
    auto *c = new TqxComboBoxValue(parent);
    c->SetStyle(TqxComboBoxValue::csDropDownList);
    c->SetDropDownCount(16);
    c->SetItemHeight(Px(13));
    c->setGeometry(Px(QRect(x, y, 190, 21)));
    return c;
}

// Read-only fields are disabled and drawn in the inactive-caption text colour.
void MakeReadOnly(QWidget *w)
{
    w->setEnabled(false);
    QPalette p = w->palette();
    const QColor inactiveCaptionText(0x43, 0x4e, 0x54);
    // Only the disabled colour group is changed, so the widget would look normal if enabled again.
    // Different widgets draw their text with different roles, hence three.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, inactiveCaptionText);
    w->setPalette(p);
}

// The selected entry's value as an account-set id; false when nothing usable is selected.
bool SelectedId(const TqxComboBoxValue *c, int &id)
{
    // The index is tested first, so no value is read without a selection. On false, id is left as
    // it was.
    return c->ItemIndex() >= 0 && AccountSetId(c->Value().toString(), id);
}

} // namespace

TCombizzzcForm::TCombizzzcForm(QObject *owner) : plat::Form(owner)
{
    setObjectName(QStringLiteral("CombizzzcForm"));
    setCaption(QStringLiteral("选择组合资产转入账套"));
    setFormFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    setBorderStyle(plat::BorderStyle::Dialog);
    setPosition(plat::FormPosition::MainFormCenter);
    setClientSize(Px(328), Px(380));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Px(4), Px(4), Px(4), Px(4));
    column->setSpacing(0);

    pnl1 = NewPanel(this, "pnl1", 48);
    img1 = NewDialogPicture(pnl1, QRect(8, 4, 32, 40));
    img1->setObjectName(QStringLiteral("img1"));
    lbl_Caption = NewDialogCaption(pnl1, QStringLiteral("选择组合资产转入账套"), QRect(53, 8, 132, 12));

    pnl2 = NewPanel(this, "pnl2", 48);
    btn1 = NewDialogButton(pnl2, "btn1", QStringLiteral("确定"), true);
    btn1->onClick = plat::Event<void(QObject *)>(this, &TCombizzzcForm::btn1Click);
    btn2 = NewDialogButton(pnl2, "btn2", QStringLiteral("取消"), false);
    btn2->setCancel(true);
    btn2->setModalResult(plat::mrCancel);
    // Designed at (127, 15) and (215, 15) in a panel 320 wide.
    AnchorButtons(pnl2, {btn1, btn2}, 15, 215 - 127 - 73, 320 - 215 - 73, 48 - 15 - 25);

    pnl3 = NewPanel(this, "pnl3", 0);
    pnl3->setMinimumHeight(Px(276));
    lbl5 = NewLabel(QStringLiteral("划出信息："), pnl3, 8, 8);
    bvl1 = NewBevel(pnl3, QRect(4, 28, 449, 2));
    lbl1 = NewLabel(QStringLiteral("划出帐套："), pnl3, 32, 49);
    cbbZT = NewCombo(pnl3, 91, 47);
    cbbZT->setObjectName(QStringLiteral("cbbZT"));
    MakeReadOnly(cbbZT);
    lbl3 = NewLabel(QStringLiteral("组合编码"), pnl3, 32, 81);
    cbbzhbm = NewCombo(pnl3, 91, 79);
    cbbzhbm->setObjectName(QStringLiteral("cbbzhbm"));
    MakeReadOnly(cbbzhbm);
    lbl2 = NewLabel(QStringLiteral("业务日期："), pnl3, 32, 112);
    dtpYWRQ = new plat::DateTimePicker(pnl3);
    dtpYWRQ->setObjectName(QStringLiteral("dtpYWRQ"));
    dtpYWRQ->setGeometry(Px(QRect(91, 110, 190, 20)));
    dtpYWRQ->setReadOnly(true);
    MakeReadOnly(dtpYWRQ);
    bvl3 = NewBevel(pnl3, QRect(5, 148, 449, 2));
    lbl6 = NewLabel(QStringLiteral("划入信息："), pnl3, 8, 156);
    bvl2 = NewBevel(pnl3, QRect(2, 176, 449, 2));
    lbl7 = NewLabel(QStringLiteral("划入帐套："), pnl3, 32, 205);
    cbHRZT = NewCombo(pnl3, 91, 201);
    cbHRZT->setObjectName(QStringLiteral("cbHRZT"));
    lbl8 = NewLabel(QStringLiteral("价格模式："), pnl3, 32, 238);
    cbbms = NewCombo(pnl3, 91, 235);
    cbbms->setObjectName(QStringLiteral("cbbms"));
    cbbms->AddItemValue(QStringLiteral("按市值"), QStringLiteral("1"));
    cbbms->AddItemValue(QStringLiteral("按成本"), QStringLiteral("2"));
    // No price mode is preset: btn1Click refuses to send until the operator has chosen one.
    cbbms->SetItemIndex(-1);

    // The layout order differs from the creation order: pnl3 sits in the middle and takes any
    // extra height.
    column->addWidget(pnl1);
    column->addWidget(pnl3, 1);
    column->addWidget(pnl2);

    // pnl1, pnl2, pnl3; within pnl3 cbbZT, dtpYWRQ, cbHRZT, cbbzhbm, cbbms.
    QWidget::setTabOrder(btn1, btn2);
    QWidget::setTabOrder(btn2, cbbZT);
    QWidget::setTabOrder(cbbZT, dtpYWRQ);
    QWidget::setTabOrder(dtpYWRQ, cbHRZT);
    QWidget::setTabOrder(cbHRZT, cbbzhbm);
    QWidget::setTabOrder(cbbzhbm, cbbms);

    FormCreate();
}

TCombizzzcForm::~TCombizzzcForm() = default;

void TCombizzzcForm::FormCreate()
{
    // The entries must be there before SetValue looks for the parent code among them. When the
    // code is not in the list, the SelectedId check below ends the step.
    FillDictionary(QStringLiteral("用户账套"), cbbZT->Values(), cbbZT->Items());
    const QString parentCode = TransferPortNode ? TransferPortNode->FParentCode : QString();
    const QString code = TransferPortNode ? TransferPortNode->FCode : QString();
    cbbZT->SetValue(plat::Variant(parentCode));
    // The list holds just this one code, as caption and value, so index 0 is the portfolio being
    // transferred.
    cbbzhbm->AddItemValue(code, code);
    cbbzhbm->SetItemIndex(0);
    dtpYWRQ->setDateTime(TransferDate);

    // A giving account set the operator may not use is not asked about; OK says so.
    int fundId = 0;
    if (!SelectedId(cbbZT, fundId))
        return;
    try {
        LoadTargetAccountSets(fundId);
    } catch (const std::exception &e) {
        // The step ends here; the dialog opens with an empty receiving list.
        ReportError(e);
    }
}

// Captions and ids sit in two parallel lists joined by position: both are cleared and filled
// together, or a caption would stand for another set's id.
void TCombizzzcForm::LoadTargetAccountSets(int FundID)
{
    cbHRZT->Items().clear();
    cbHRZT->Values().clear();

    const QString param = BuildModuleParam(FundID);
    const std::optional<plat::Variant> answer = CallForList(QStringLiteral("Get_HrZtList1"), param, QStringLiteral("获取划入帐套"));
    if (!answer)
        return;
    plat::RecordsetPtr rs;
    // A failed call, an unreadable answer and one without rows all leave the list empty, and
    // btn1Click then refuses to send.
    if (qxfa::XmlToRecordSet(*answer, rs) && rs && rs->recordCount() > 0) {
        plat::UpdateBracket captions(cbHRZT->Items());
        plat::UpdateBracket values(cbHRZT->Values());
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            cbHRZT->Values().add(rs->value(u"L_ID").toString());
            cbHRZT->Items().add(rs->value(u"VC_NAME").toString());
        }
    }
    // Preselects the first receiving set unless a selection already exists.
    if (cbHRZT->Items().count() > 0 && cbHRZT->ItemIndex() < 0)
        cbHRZT->SetItemIndex(0);
}

// Checks the giving set, the receiving set and the price mode in that order; the first failure
// ends the click with nothing sent.
void TCombizzzcForm::btn1Click(QObject *)
{
    const QString code = TransferPortNode ? TransferPortNode->FCode : QString();
    int fundIdZc = 0;
    int fundIdZr = 0;
    if (!SelectedId(cbbZT, fundIdZc)) {
        qxMsgBox(QStringLiteral("组合所属的划出帐套不在您的用户账套中，不能调出"), QStringLiteral("提示"), 48);
        return;
    }
    if (!SelectedId(cbHRZT, fundIdZr)) {
        qxMsgBox(QStringLiteral("没有可选的划入帐套，不能调出"), QStringLiteral("提示"), 48);
        return;
    }
    if (cbbms->ItemIndex() < 0) {
        qxMsgBox(QStringLiteral("请选择价格模式"), QStringLiteral("提示"), 48);
        cbbms->SetFocus();
        return;
    }
    const int priceMode = cbbms->Value().toInt();
    // Both account-set ids are plain ints, so a swap would compile and reverse the transfer: the
    // giving one comes first. The date goes out as a whole day number, 45000.75 as 45000.
    const QString param = CombiTransferParam(fundIdZc, code, fundIdZr, priceMode, qxfa::Trunc(dtpYWRQ->dateTime()));
    plat::Variant result;
    QString errorText;
    // Below 0 the call failed. Otherwise the host may still send a text, which is shown; without
    // one nothing appears.
    if (qxfa::BussinessMethod(QStringLiteral("CombiCC_ZC"), param, result, errorText) < 0)
        qxMsgBox(errorText, QStringLiteral("生成组合持仓数据"), 48);
    else if (!errorText.isEmpty())
        qxMsgBox(errorText, QStringLiteral("获取资金划出列表"), 48);
    // The dialog stays open: the operator may send further transfers.
}

bool TransferHoldings(const TqxPortNode *node, double date)
{
    // Both must be set before the dialog is constructed, because its constructor runs FormCreate,
    // which reads them.
    TransferPortNode = node;
    TransferDate = date;
    // Unlike the chooser, the dialog is destroyed on return, as nothing in it is needed
    // afterwards.
    std::unique_ptr<TCombizzzcForm> form(new TCombizzzcForm(plat::Application::instance()));
    return form->showModal() == plat::mrOk;
}

void TCombiAdjustForm::btnacFindClick(QObject *)
{
    // Only what the list shows is offered: its portfolio and the date of its rows, whatever
    // the picker says now. A cancelled choice withdraws the offer; the rows stay to read.
    const TqxPortNode *listed = ListedPortfolio();
    if (!CurrentPortfolio() || !listed) {
        qxMsgBox(QStringLiteral("请选择转出组合信息!"), QStringLiteral("请选择转出组合信息"), 48);
        return;
    }
    // Code and day are copied before the reload, which may replace the listed node and date; the
    // loop below compares against them. Days are compared as whole numbers, so 45000.25 and
    // 45000.75 match.
    const QString code = listed->FCode;
    const int day = qxfa::Trunc(ListedDate());
    TransferHoldings(listed, ListedDate());
    // Reloads whatever TransferHoldings returns: transfers go out while the dialog is open, so
    // closing it with Cancel does not mean that nothing was sent.
    ReloadListed();
    // Every other window listing that portfolio code on that day shows the books as they
    // are now: those of the giving portfolio and of the receiving one of the same code.
    for (TCombiAdjustForm *w : AdjustmentWindows())
        if (const TqxPortNode *p = w->ListedPortfolio();
            w != this && p && p->FCode == code && qxfa::Trunc(w->ListedDate()) == day)
            w->ReloadListed();
}

} // namespace duredoz
