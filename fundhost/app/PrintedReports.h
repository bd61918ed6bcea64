#pragma once
// The reports the host writes as PDF without showing a window, so that they can be
// scheduled: the holdings valuation table ("持仓估值表") of an account set's portfolios on a
// day, and the transfer journal ("调出记录") of a range of business days. Each is the window
// that lists it, made hidden, choosing what the request names and writing its list as its
// "导出 PDF…" writes it: one code for the screen, the printer and the scheduled report. The
// file appears only when complete.

#include <QDate>
#include <QString>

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
// file). Needs the business service installed for the windows (qxfa) and a Qt GUI
// application (fonts). A message a window would show is taken as the cause instead, since
// nobody is there to read it.
bool writeReport(const ReportRequest &r, QString *error);

} // namespace fundhost::app
