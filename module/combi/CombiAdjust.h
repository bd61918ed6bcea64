#pragma once
// The portfolio adjustment window: pick an account set and a business date, choose an
// investment portfolio (which has the host generate its holdings), review the holdings in
// the embedded list frame, and transfer them out into another account set.
//
// The host creates windows through the export FormCombiAdjust; each is owned by the
// application object. Each window has its own current portfolio and transfers exactly the
// portfolio and business date whose rows it lists: choosing in one window never changes
// what another lists or transfers.

#include "hostlibs/qxfa/QxfaExport.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/Variant.h"
#include "platform/ui/Form.h"

#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QFrame;
class TqxComboBoxValue;

namespace plat {
class ColumnEh;
class DataSet;
class DateTimePicker;
class ToolBar;
class ToolButton;
class MenuItem;
} // namespace plat

namespace duredoz {

class TqxPortNode;

class TCombiAdjustForm : public plat::Form {
    Q_OBJECT
public:
    // Lays the window out and runs FormCreate.
    explicit TCombiAdjustForm(QObject *owner);
    ~TCombiAdjustForm() override;

    // Creation: the frame's key field and add handler, the account sets ("<全部>" first and
    // selected), the code columns and the business date.
    void FormCreate();
    // Lists the holdings of CurrentPortfolio for the picker's date; without one, nothing.
    // A successful load makes that portfolio and date the listed ones.
    void LoadHoldings();
    // Lists the listed portfolio again for the date of its rows (after a transfer).
    void ReloadListed();
    // The first grid column whose field name equals fieldName without regard to case.
    plat::ColumnEh *FindGridColumn(const QString &fieldName) const;

    // The frame's add handler: runs the chooser, has the holdings generated and reloads
    // the list. Always false, NodeID untouched (the window reloads by itself).
    bool AddPortfolio(plat::Variant &NodeID);
    // "持仓调出": the transfer-out dialog for the listed portfolio and the date of its rows,
    // then every adjustment window listing that portfolio on that day reloaded.
    void btnacFindClick(QObject *Sender);

    // The portfolio this window chose last, or nullptr: a copy of the chooser's node, so
    // it lives as long as the window. Set by AddPortfolio (nullptr when cancelled).
    const TqxPortNode *CurrentPortfolio() const { return FCurrentPortfolio.get(); }
    void SetCurrentPortfolio(const TqxPortNode *node);
    // The portfolio whose rows the list shows and the business date they were listed
    // for, or nullptr before the first successful load.
    const TqxPortNode *ListedPortfolio() const { return FListedPortfolio.get(); }
    double ListedDate() const { return FListedDate; }

    plat::ToolBar *ToolBar1 = nullptr;
    plat::ToolButton *btnacAdd = nullptr;
    plat::ToolButton *ToolButton6 = nullptr;
    plat::ToolButton *btnacFind = nullptr;
    plat::ToolButton *ToolButton7 = nullptr;
    plat::ToolButton *ToolButton9 = nullptr;
    QWidget *pnl1 = nullptr;
    QLabel *lbl2 = nullptr;
    TqxComboBoxValue *cbbZT = nullptr;
    QLabel *lbl1 = nullptr;
    plat::DateTimePicker *dtpywrq = nullptr;
    QFrame *bvl1 = nullptr;
    TBaseListFrame *CombiBlFrame = nullptr;
    plat::DataSet *adodsCombi = nullptr;
    plat::MenuItem *N1 = nullptr;
    plat::MenuItem *N2 = nullptr;

private:
    void SetupFrame();
    void AddGridColumns();
    // Lists the portfolio's holdings for the date; true when the list now shows them.
    bool ListHoldings(const TqxPortNode &node, double date);

    std::unique_ptr<TqxPortNode> FCurrentPortfolio;
    std::unique_ptr<TqxPortNode> FListedPortfolio;
    double FListedDate = 0;
};

// Every open adjustment window, in the order the application adopted them.
QList<TCombiAdjustForm *> AdjustmentWindows();

} // namespace duredoz

// The plug-in's one export: a new, unshown adjustment window owned by the application
// object. The first two arguments are the host's and unused; a non-null third one is
// cleared first.
using FormCombiAdjustProc = QWidget *(QX_STDCALL *)(const char16_t *, std::int32_t, std::int32_t *);
