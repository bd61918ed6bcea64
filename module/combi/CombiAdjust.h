#pragma once
// The portfolio adjustment window: pick an account set and a business date, choose an
// investment portfolio (which has the host generate its holdings), review the holdings in
// the embedded list frame, and transfer them out into another account set.
//
// The host creates windows through the export FormCombiAdjust; each is owned by the
// application object. The current portfolio is one value for the whole module, shared by
// every adjustment window.

#include "hostlibs/qxfa/QxfaExport.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/Variant.h"
#include "platform/ui/Form.h"

#include <QString>

#include <cstdint>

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

// The portfolio chosen last, or nullptr. Set only by AddPortfolio; a window's destruction
// leaves it alone. The node lives in the tree of the chooser that produced it.
extern TqxPortNode *CurrentPortfolio;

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
    void LoadHoldings();
    // The first grid column whose field name equals fieldName without regard to case.
    plat::ColumnEh *FindGridColumn(const QString &fieldName) const;

    // The frame's add handler: runs the chooser, has the holdings generated and reloads
    // the list. Always false, NodeID untouched (the window reloads by itself).
    bool AddPortfolio(plat::Variant &NodeID);
    // "持仓调出": the transfer-out dialog for CurrentPortfolio, then the list reloaded.
    void btnacFindClick(QObject *Sender);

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
};

} // namespace duredoz

// The plug-in's one export: a new, unshown adjustment window owned by the application
// object. The first two arguments are the host's and unused; a non-null third one is
// cleared first.
using FormCombiAdjustProc = QWidget *(QX_STDCALL *)(const char16_t *, std::int32_t, std::int32_t *);
