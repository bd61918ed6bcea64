#pragma once
// "持仓估值表": the holdings of an account set's portfolios at the day's closing prices. An
// account set, one or all of its portfolios and a valuation day are chosen at the top (every
// change lists again); a list frame shows per holding its quantity, cost, price, market
// value, gain and shares ("Valuation_List"), with the subtotal rows the service makes per
// investment type and portfolio in bold and holdings without a price that day marked; the
// totals row under the list gives the totals per currency. A title click sorts within each
// group of rows, so that subtotals stay under their holdings. The title names the account
// set, the portfolios and the day listed. It exports, prints and writes PDF as the journal
// does, with a title block naming the account set, the portfolios and the day.
//
// A plat::Form owned by the application object, like the journal. The frame and the filter
// controls are reachable, as in the journal.

#include "platform/ui/Form.h"

class QLabel;
class TqxComboBoxValue;

namespace duredoz {
class TBaseListFrame;
struct TRowStyle;
} // namespace duredoz

namespace plat {
class DataSet;
class DateTimePicker;
class Recordset;
class ToolBar;
} // namespace plat

namespace fundhost::app {

class ValuationWindow : public plat::Form {
    Q_OBJECT
public:
    static constexpr char16_t ListMethod[] = u"Valuation_List";
    // The portfolios of an account set, as the chooser lists them.
    static constexpr char16_t PortfoliosMethod[] = u"Account_List_User1";
    // The window's title and the list's name.
    static constexpr char16_t Caption[] = u"持仓估值表";

    // Lays the window out, fills the account sets from "用户账套" (the first selected) and
    // its portfolios ("<全部>" first and selected), sets the day to the working date and
    // lists them (unless listNow is false: for a choice that follows at once).
    explicit ValuationWindow(QObject *owner, bool listNow = true);
    ~ValuationWindow() override;

    // Chooses an account set (by id), a portfolio (by code; empty for all) and the day, and
    // lists them; false with *error when the user has no such account set or it has no such
    // portfolio (nothing changes then).
    bool choose(int fundId, const QString &combi, double day, QString *error);

    duredoz::TBaseListFrame *frame() const { return m_frame; }
    plat::DataSet *holdings() const { return m_holdings; }
    plat::ToolBar *toolBar() const { return m_toolBar; }
    TqxComboBoxValue *accountSets() const { return m_accountSets; }
    TqxComboBoxValue *portfolios() const { return m_portfolios; }
    plat::DateTimePicker *valuationDate() const { return m_date; }
    // The account set, portfolios and day listed, as the title names them.
    QString scope() const { return m_scope; }

private:
    void buildFrame();
    // The account set's portfolios into the second box, "<全部>" selected.
    void fillPortfolios();
    void reload();
    // OnRefresh: the valuation of the chosen set, portfolios and day.
    void loadHoldings(plat::DataSet *&dataSet);
    // OnRowStyle: sums in bold, holdings without a price marked.
    void rowStyle(const plat::Recordset &rows, int position, duredoz::TRowStyle &style);

    plat::ToolBar *m_toolBar = nullptr;
    TqxComboBoxValue *m_accountSets = nullptr;
    TqxComboBoxValue *m_portfolios = nullptr;
    plat::DateTimePicker *m_date = nullptr;
    duredoz::TBaseListFrame *m_frame = nullptr;
    plat::DataSet *m_holdings = nullptr;
    QString m_scope;
    bool m_filling = false; // the boxes are being filled: no listing on each change

    // The columns rowStyle reads, for the record set they were found in.
    const plat::Recordset *m_styled = nullptr;
    int m_kindColumn = -1, m_noteColumn = -1;
};

} // namespace fundhost::app
