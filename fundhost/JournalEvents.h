#pragma once
// The journal's history: every change of an entry's state, and every closing or reopening of
// an account set's books, is an event appended in the change's own transaction
// (journal_events). The database refuses to update or delete an event, so the history only
// grows; l_id gives its order, and each event is linked to the one before it by a hash
// (JournalChain.h).

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

#include <QString>

namespace fundhost::journal {

// An entry's states, as transfers.c_state keeps them.
inline const QString kMade = QStringLiteral("0");
inline const QString kVerified = QStringLiteral("1");
inline const QString kReversed = QStringLiteral("2");
// In the history only: an entry a red entry takes back (transfers.l_reversed_by names it);
// its c_state stays as it was.
inline const QString kRedReversed = QStringLiteral("3");

struct Event {
    qint64 transfer = 0;
    QString method;  // the business method that made the change
    QString from;    // the state before; empty for a new entry
    QString to;      // the state after
    qint64 user = 0; // who
    QString reason;  // as the operator gave it; empty when none was asked for
    qint64 fund = 0; // for an event of an account set's books as a whole (transfer 0)
};

// Appends the event inside the caller's write transaction, timed by the server's clock to
// the millisecond and linked to the event before it. DatabaseError when the database
// refuses it.
FUNDHOST_EXPORT void appendEvent(const Database &db, const Event &event);

// The caption of a state ("未复核", "已复核", "已撤销", "已冲销"); other texts (the days of a
// closing) as they are.
FUNDHOST_EXPORT QString stateCaption(const QString &state);

} // namespace fundhost::journal
