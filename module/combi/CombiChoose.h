#pragma once
// The portfolio chooser: a modal window that shows the account sets and portfolios the host
// lists for an account-set id as a tree, and returns the investment portfolio the operator
// accepts. Every chooser window stays alive, hidden and owned by the application object,
// after it closes, so the node it returned (and the gateway item behind it) stays valid.

#include "hostlibs/qxfa/TreeData.h"
#include "platform/ui/Form.h"
#include "platform/ui/TreeView.h"

#include <QString>

class QLabel;
class QWidget;

namespace duredoz {

// A tree node carrying the host's codes of the record it shows.
class TqxPortNode : public plat::TreeNode {
public:
    // The type that marks an investment portfolio.
    static constexpr quint8 PortfolioType = 3;

    TqxPortNode();
    ~TqxPortNode() override;

    // The platform node's copy, then (unless this node is being deleted, and only from a
    // TqxPortNode) the type, code and name. The item and the parent code are not copied.
    void assign(const plat::TreeNode &source) override;
    void Assign(const plat::TreeNode &source) { assign(source); }

    quint8 FNodeType = 0;       // "VC_ZTLX", low 8 bits
    QString FParentCode;        // "VC_SJCODE"; for a portfolio its account set's id
    QString FCode;              // "VC_CODE"; for a portfolio its code
    qxfa::ITreeDataPtr FTreeData; // the item the node was built from, held for its lifetime
    QString FNodeName;          // "VC_NAME", also the displayed text
};

class TCombiChooseForm : public plat::Form {
    Q_OBJECT
public:
    // Builds the tree for ChooseFundID (FormCreate).
    explicit TCombiChooseForm(QObject *owner);
    ~TCombiChooseForm() override;

    void FormCreate();
    void InitLeftControl();
    void BuildPortTree(const qxfa::ITreeDataPtr &root, plat::TreeView *nodes, const QString &codeField,
                       const QString &parentCodeField, const QString &nameField, const QString &typeField);
    void AddPortNode(const qxfa::ITreeDataPtr &item, TqxPortNode *parent);
    void btnBtnOkClick(QObject *sender);
    void FormDestroy();

    QWidget *pnl1 = nullptr;
    QLabel *img1 = nullptr;
    QLabel *lbl_Caption = nullptr;
    plat::TreeView *tvCombi = nullptr;
    QWidget *pnl3 = nullptr;
    plat::Button *btnBtnOk = nullptr;
    plat::Button *btnClose = nullptr;

private:
    // Field names and node collection of the current BuildPortTree.
    plat::TreeView *m_nodes = nullptr;
    QString m_codeField, m_parentCodeField, m_nameField, m_typeField;
};

// The account-set id the next chooser builds its tree for.
extern int ChooseFundID;
// The portfolio node accepted last by a chooser's OK button, or nullptr.
extern TqxPortNode *ChosenPortNode;

// Runs a new chooser modally for the account-set id (0: all account sets) and returns the
// accepted portfolio node, or nullptr when the operator cancelled.
TqxPortNode *ChoosePortfolio(int fundId);

} // namespace duredoz
