#pragma once
// Positions held against the ledger. The rows of one portfolio and day are that day's whole
// holdings: a security the ledger holds on that day and the file leaves out is closed out
// (set to 0 from that day on), as a custodian's holdings file means it. A row that equals
// the position the ledger already gives for its day changes nothing and writes nothing, so
// the same file imported twice changes nothing the second time.
//
// A row that changes the ledger is refused, so that the transfer journal and the ledger
// never disagree, when
//   - its day is in a closed period of the account set (isOpenForPostings);
//   - a transfer has booked a leg on that portfolio and security on that day or later;
//   - the portfolio's holdings are generated (or transferred) on a day the change reaches:
//     from the row's day up to the ledger's next row of that security.
// The portfolios whose positions change are locked first (PostgreSQL), in the order of
// their ids, as a transfer locks them, and then their account sets' closing is held
// (holdClosing), so that a close and the import wait for each other.

#include "fundhost/Database.h"
#include "fundhost/import/ImportBooks.h"

#include <vector>

namespace fundhost::importing {

class ImportPositions {
public:
    enum Action : qint8 { Skip = 0, Write = 1, Duplicate = 2 };

    ImportPositions(const Database &db, ImportData &data, ImportReport &report, ImportBooks &books,
                    const Progress &progress);

    // Classifies every resolved row (PositionRow::action) and finds the positions to close
    // out; locks the portfolios when `lock`.
    void check(bool lock);

    struct ClosedOut {
        qint64 combi, security;
        qint32 day;
    };
    std::vector<ClosedOut> closedOut;

private:
    struct Group; // one portfolio's rows of one day
    void checkGroup(const Group &g, bool manyDays);
    // Whether a change of that day may be refused at all.
    bool mayRefuse(const Group &g) const;
    void refuseChanges(const Group &g, const std::vector<std::pair<qint64, qint64>> &changed);
    qint64 combiOf(const PositionRow &r) const { return r.security == 0 ? 0 : m_books.positionCombis[r.portfolio]; }

    const Database &m_db;
    ImportData &m_data;
    ImportReport &m_report;
    ImportBooks &m_books;
    Problems m_problems;
    const Progress &m_progress;

    // Per security, the latest state the file's earlier days give a portfolio.
    struct Carried {
        qint32 day = 0, seen = 0;
        qint64 amounts[5] = {};
    };
    QHash<qint64, Carried> m_carried;
};

} // namespace fundhost::importing
