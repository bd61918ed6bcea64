#pragma once
// The reports the host writes as PDF without a window, so that they can be scheduled:
// the holdings valuation table ("持仓估值表", Valuation_List) of an account set's portfolios
// on a day, and the transfer journal ("调出记录", CombiZC_List) of a range of business days.
// Each is asked of the business services as the logged-in user, as a window would ask, and
// printed on A4 landscape with its title block; the file appears only when complete.

#include <QDate>
#include <QString>
#include <QStringList>

namespace fundhost {
class FundServices;
}

namespace fundhost::app {

struct ReportRequest {
    enum Kind { Valuation, Journal };
    Kind kind = Valuation;
    QString pdf;   // the file to write
    int fund = 0;  // account set; 0 for the journal: every set of the user's
    QString combi; // the valuation's portfolio; empty: all of the set's
    QDate from, to; // the valuation's day is `to`; the journal's range from..to
    bool fitToWidth = false;
};

// Checks a request as the command line gives it; false with *error naming what is wrong.
bool checkReportRequest(const ReportRequest &r, QString *error);

// Writes the report; false with *error naming the cause (a refusal of the services, the
// file). Needs a Qt GUI application (fonts); no window is shown.
bool writeReport(const ReportRequest &r, FundServices &services, QString *error);

} // namespace fundhost::app
