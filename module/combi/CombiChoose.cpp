/*
 * Lets the operator pick an investment portfolio from a tree and runs the adjustment window's add
 * step on the choice. ChoosePortfolio stores the account-set id module-wide and opens a chooser,
 * whose constructor fetches the account list, turns it into an item tree and copies that into
 * nodes. OK stores the selected node module-wide, and ChoosePortfolio hands it back once the modal
 * loop ends. AddPortfolio keeps it through SetCurrentPortfolio, has the host generate the holdings
 * and only then loads them into the list.
 */
#include "module/combi/CombiChoose.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiParams.h"
#include "module/combi/CombiWidgets.h"
#include "module/combi/Combizzzc.h"
#include "module/host/HostHelpers.h"
#include "platform/ui/Application.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Graphics.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace duredoz {

int ChooseFundID = 0;
// Keeps its value when a later chooser is cancelled, so ChoosePortfolio checks the modal result
// before reading it.
TqxPortNode *ChosenPortNode = nullptr;

// --- TqxPortNode --------------------------------------------------------------------------

TqxPortNode::TqxPortNode() = default;

TqxPortNode::~TqxPortNode()
{
    m_deleting = true;
    // The module-wide references never outlive the node they name.
    if (ChosenPortNode == this)
        ChosenPortNode = nullptr;
    // TCombizzzcForm tests this pointer for nullptr and falls back to empty codes, so clearing it
    // here keeps it from reading a freed node.
    if (TransferPortNode == this)
        TransferPortNode = nullptr;
}

void TqxPortNode::assign(const plat::TreeNode &source)
{
    plat::TreeNode::assign(source);
    if (deleting())
        return;
    // A copy made through assign into a fresh node has an empty FParentCode, yet AddPortfolio and
    // the transfer dialog read that field from a window's copy; whoever makes the copy has to set
    // it as well.
    if (const auto *s = dynamic_cast<const TqxPortNode *>(&source)) {
        FNodeType = s->FNodeType;
        FCode = s->FCode;
        FNodeName = s->FNodeName;
    }
}

// --- TCombiChooseForm ---------------------------------------------------------------------

TCombiChooseForm::TCombiChooseForm(QObject *owner) : plat::Form(owner)
{
    setObjectName(QStringLiteral("CombiChooseForm"));
    setCaption(QStringLiteral("选择投资组合"));
    setFormFont(plat::makeFont(QStringLiteral("MS Sans Serif"), 11));
    setBorderStyle(plat::BorderStyle::Dialog);
    setPosition(plat::FormPosition::MainFormCenter);
    setClientSize(Px(310), Px(344));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnl1 = NewPanel(this, "pnl1", 48);
    img1 = NewDialogPicture(pnl1, QRect(8, 4, 32, 40));
    img1->setObjectName(QStringLiteral("img1"));
    lbl_Caption = NewDialogCaption(pnl1, QStringLiteral("选择投资组合"), QRect(53, 17, 124, 12));
    column->addWidget(pnl1);

    tvCombi = new plat::TreeView(this);
    tvCombi->setObjectName(QStringLiteral("tvCombi"));
    tvCombi->setIndentation(Px(19));
    tvCombi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(tvCombi, 1);

    pnl3 = NewPanel(this, "pnl3", 48);
    btnBtnOk = NewDialogButton(pnl3, "btnBtnOk", QStringLiteral("确定"), true);
    // OK gets no modal result of its own: its handler decides whether the window may close.
    btnBtnOk->onClick = plat::Event<void(QObject *)>(this, &TCombiChooseForm::btnBtnOkClick);
    btnClose = NewDialogButton(pnl3, "btnClose", QStringLiteral("取消"), false);
    btnClose->setCancel(true);
    btnClose->setModalResult(plat::mrCancel);
    // Designed at (109, 15) and (197, 15) in a panel 310 wide.
    AnchorButtons(pnl3, {btnBtnOk, btnClose}, 15, 197 - 109 - 73, 310 - 197 - 73, 48 - 15 - 25);
    column->addWidget(pnl3);

    FormCreate();
}

TCombiChooseForm::~TCombiChooseForm()
{
    FormDestroy();
}

void TCombiChooseForm::FormCreate()
{
    try {
        InitLeftControl();
    } catch (const std::exception &e) {
        // The creation step ends; the chooser opens with an empty tree.
        ReportError(e);
    }
}

void TCombiChooseForm::InitLeftControl()
{
    const QString param = BuildModuleParam(ChooseFundID);
    const std::optional<plat::Variant> answer = CallForList(QStringLiteral("Account_List_User1"), param, QStringLiteral("获取账套信息"));
    if (!answer)
        return;
    qxfa::ITreeDataPtr root;
    if (!qxfa::XmlDataToXmlTree(answer->toString(), QStringLiteral("VC_SJCODE"), QStringLiteral("VC_CODE"),
                                plat::Variant(0), root)
        || !root)
        return;
    plat::TreeUpdate bracket(*tvCombi);
    // Code field first, then parent field: the reverse of the order XmlDataToXmlTree takes above.
    // All are strings, so a swap would compile.
    BuildPortTree(root, tvCombi, QStringLiteral("VC_CODE"), QStringLiteral("VC_SJCODE"), QStringLiteral("VC_NAME"),
                  QStringLiteral("VC_ZTLX"));
}

// The root item gets no node; its children become the top level. The field names are kept in
// members so that the recursion in AddPortNode need not pass them on.
void TCombiChooseForm::BuildPortTree(const qxfa::ITreeDataPtr &root, plat::TreeView *nodes, const QString &codeField,
                                     const QString &parentCodeField, const QString &nameField,
                                     const QString &typeField)
{
    m_nodes = nodes;
    m_codeField = codeField;
    m_parentCodeField = parentCodeField;
    m_nameField = nameField;
    m_typeField = typeField;
    nodes->clearNodes();
    for (int i = 0; i < root->ChildCount(); ++i)
        AddPortNode(root->Child(i), nullptr);
}

// Builds the node for one item and then, depth first, those of its children. A null field leaves
// the member at its default: an empty text, or type 0.
void TCombiChooseForm::AddPortNode(const qxfa::ITreeDataPtr &item, TqxPortNode *parent)
{
    auto *node = new TqxPortNode();
    node->FTreeData = item;
    // A node not yet in the tree is ours to free if reading a value fails.
    std::unique_ptr<TqxPortNode> pending(node);

    plat::Variant v = item->FieldValue(m_codeField);
    if (!v.isNull())
        node->FCode = v.toString();
    v = item->FieldValue(m_typeField);
    if (!v.isNull()) {
        bool ok = false;
        // A number is taken directly and a text is trimmed and parsed, so 3 and " 3 " both give
        // type 3. Only the low 8 bits are stored: 259 would become 3 too.
        const qint64 type = v.isNumber() ? v.toInt64() : v.toString().trimmed().toLongLong(&ok);
        // A type that is no integer marks nothing: the node stays of type 0.
        if (v.isNumber() || ok)
            node->FNodeType = quint8(type & 0xFF);
    }
    v = item->FieldValue(m_nameField);
    if (!v.isNull())
        node->FNodeName = v.toString();
    v = item->FieldValue(m_parentCodeField);
    if (!v.isNull())
        node->FParentCode = v.toString();

    node->setText(node->FNodeName);
    // The tree takes the node over here, before the recursion, because the children are added
    // under it; the raw pointer stays usable for that.
    m_nodes->addNode(pending.release(), parent);

    for (int i = 0; i < item->ChildCount(); ++i)
        AddPortNode(item->Child(i), node);
}

void TCombiChooseForm::btnBtnOkClick(QObject *)
{
    // The cast gives nullptr when nothing is selected. That case and a node of another type both
    // bring up the message, and the window stays open.
    auto *node = dynamic_cast<TqxPortNode *>(tvCombi->selectedNode());
    if (node && node->FNodeType == TqxPortNode::PortfolioType) {
        // Stored before the modal result is set, since ChoosePortfolio reads it once showModal
        // returns.
        ChosenPortNode = node;
        setModalResult(plat::mrOk);
        return;
    }
    plat::showMessage(QStringLiteral("请选择投资组合！"));
}

void TCombiChooseForm::FormDestroy()
{
    if (tvCombi)
        tvCombi->clearNodes();
}

TqxPortNode *ChoosePortfolio(int fundId)
{
    ChooseFundID = fundId;
    // Owned by the application and kept after it closes: the node returned lives in its tree.
    auto *form = new TCombiChooseForm(plat::Application::instance());
    if (form->showModal() == plat::mrOk)
        return ChosenPortNode;
    return nullptr;
}

// --- the adjustment window's add handler -----------------------------------------------

bool TCombiAdjustForm::AddPortfolio(plat::Variant &)
{
    int fundId = 0;
    if (!AccountSetId(cbbZT->Value().toString(), fundId)) {
        qxMsgBox(QStringLiteral("请选择帐套"), QStringLiteral("选择投资组合"), 48);
        return false;
    }
    // Cancelling forgets this window's earlier choice; the list keeps showing its rows.
    SetCurrentPortfolio(ChoosePortfolio(fundId));
    const TqxPortNode *chosen = CurrentPortfolio();
    if (!chosen)
        return false;

    // The id comes from the portfolio itself, not from the combo box, whose id may be 0 for all
    // account sets.
    int portfolioFund = 0;
    if (!AccountSetId(chosen->FParentCode, portfolioFund)) {
        // No generation for an account set that is not one.
        qxMsgBox(QStringLiteral("投资组合“%1”的所属帐套“%2”无效").arg(chosen->FCode, chosen->FParentCode),
                 QStringLiteral("生成组合持仓数据"), 48);
        return false;
    }
    const QString param = CombiRecordParam(portfolioFund, chosen->FCode, qxfa::Trunc(dtpywrq->dateTime()));
    plat::Variant result;
    QString errorText;
    // A negative return is a failure. The list is then left alone, so its rows still belong to the
    // portfolio listed before.
    if (qxfa::BussinessMethod(QStringLiteral("CombiCC_record"), param, result, errorText) < 0)
        qxMsgBox(errorText, QStringLiteral("生成组合持仓数据"), 48);
    else
        LoadHoldings();
    return false;
}

} // namespace duredoz
