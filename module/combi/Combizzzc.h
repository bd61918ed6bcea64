#pragma once
// The transfer-out dialog: shows the giving account set, the portfolio code and the
// business date read-only, lets the operator choose the receiving account set and the price
// mode, and asks the host to transfer the portfolio's holdings ("CombiCC_ZC"). OK never
// closes it, so several transfers can be sent; only cancel, Esc or the close box do.

#include "platform/ui/Form.h"

class QLabel;
class QFrame;
class TqxComboBoxValue;

namespace plat {
class DateTimePicker;
}

namespace duredoz {

class TqxPortNode;

// Set by TransferHoldings before the dialog is created; read by its creation and its OK.
extern const TqxPortNode *TransferPortNode;
extern double TransferDate;

class TCombizzzcForm : public plat::Form {
    Q_OBJECT
public:
    // Lays the dialog out for TransferPortNode and TransferDate and runs FormCreate.
    explicit TCombizzzcForm(QObject *owner);
    ~TCombizzzcForm() override;

    void FormCreate();
    // Fills cbHRZT from "Get_HrZtList1" for the giving account set; the first entry selected.
    void LoadTargetAccountSets(int FundID);
    // OK: checks the entries and sends "CombiCC_ZC".
    void btn1Click(QObject *Sender);

    QWidget *pnl1 = nullptr;
    QLabel *img1 = nullptr;
    QLabel *lbl_Caption = nullptr;
    QWidget *pnl2 = nullptr;
    plat::Button *btn1 = nullptr;
    plat::Button *btn2 = nullptr;
    QWidget *pnl3 = nullptr;
    QLabel *lbl5 = nullptr;
    QFrame *bvl1 = nullptr;
    QLabel *lbl1 = nullptr;
    TqxComboBoxValue *cbbZT = nullptr;
    QLabel *lbl3 = nullptr;
    TqxComboBoxValue *cbbzhbm = nullptr;
    QLabel *lbl2 = nullptr;
    plat::DateTimePicker *dtpYWRQ = nullptr;
    QFrame *bvl3 = nullptr;
    QLabel *lbl6 = nullptr;
    QFrame *bvl2 = nullptr;
    QLabel *lbl7 = nullptr;
    TqxComboBoxValue *cbHRZT = nullptr;
    QLabel *lbl8 = nullptr;
    TqxComboBoxValue *cbbms = nullptr;
};

// Runs the dialog modally for the node and the business date and destroys it. True only
// when it closed with the result OK, which its own controls never give.
bool TransferHoldings(const TqxPortNode *node, double date);

} // namespace duredoz
