#pragma once
// Which days of an account set's books still take postings. Closing a period (结账,
// "Account_Close") keeps the last closed day of each account set (account_sets.
// l_closed_through); every posting dated on or before it is refused, so that the books of a
// published day stay as published. Callers ask here.
//
// A posting holds the closing of its account sets where it is until its transaction ends
// (holdClosing): on PostgreSQL a share lock on their rows, which a close, taking the row for
// update, waits for (and a posting waits for a close), so that no posting is ever booked into
// a period that a close reported closed. SQLite serialises every writer already.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace fundhost {

// The last day of the account set's closed period, none while it was never closed (or was
// reopened entirely).
FUNDHOST_EXPORT std::optional<qint64> closedThrough(const Database &db, qint64 accountSetId);

// Whether a posting dated `day` may go into the account set's books.
FUNDHOST_EXPORT bool isOpenForPostings(const Database &db, qint64 accountSetId, qint64 day);

// Inside a write transaction: the closing of these account sets stays as it is until the
// transaction ends (see above). Locked in the order of their ids.
FUNDHOST_EXPORT void holdClosing(const Database &db, std::vector<qint64> accountSetIds);

// holdClosing, then ServiceError "账套 1_… 已结账至 2026-12-21，不能" + what when `day` is
// in a closed period of one of the sets (the first by id).
FUNDHOST_EXPORT void requireOpenForPostings(const Database &db, std::initializer_list<qint64> accountSetIds, qint64 day,
                                            const QString &what);

// "账套 1_稳健增长证券投资基金 已结账至 2026-12-21": the start of every refusal of a closed day.
FUNDHOST_EXPORT QString closedText(const Database &db, qint64 accountSetId);

} // namespace fundhost
