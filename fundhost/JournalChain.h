#pragma once
// The journal's history as a hash chain. Each event carries the SHA-256 of its content and of
// the previous event's hash (journal_events.vc_prev_hash, vc_hash), and the one row of
// journal_chain names the last event, their number and its hash. An event changed, removed
// or put in between behind the program's back then shows as the first event whose content
// or link does not match, and events removed from the end as a head that names more.
//
// Appending is serialised by the head: on PostgreSQL its row is locked until the appending
// transaction ends, so that events are numbered and linked in the order they commit (SQLite
// serialises every writer already).

#include "fundhost/Database.h"
#include "fundhost/EventHash.h"
#include "fundhost/FundhostExport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace fundhost::journal {

// Inside the caller's write transaction: the next event's number and the hash it links to,
// the head locked (PostgreSQL) until the transaction ends. ServiceError when the head is gone.
struct NextEvent {
    qint64 id = 0;
    QByteArray previous;
};
NextEvent beginAppend(const Database &db);
// The head names the event just appended.
void endAppend(const Database &db, qint64 id, const QByteArray &hash);

struct ChainCheck {
    bool intact = false;
    qint64 events = 0;    // read, up to and including the first that does not match
    qint64 brokenAt = 0;  // that event; 0 when only the head does not match
    QString problem;      // what does not match, for the operator
    qint64 lastEvent = 0; // the chain's end as read, and its hash
    QByteArray lastHash;
};

// Reads the whole history in order and checks every event's content and link, then the
// head. Only reads.
FUNDHOST_EXPORT ChainCheck checkChain(const Database &db);

} // namespace fundhost::journal
