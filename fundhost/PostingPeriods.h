#pragma once
// Which days of an account set's books still take postings. Closing a period (结账) will
// keep the last closed day of each account set; every posting dated on or before it is then
// refused. Until closing exists every day is open. Callers ask here, so that closing
// changes this one place.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

#include <optional>

namespace fundhost {

// The last day of the account set's closed period, none while it was never closed.
FUNDHOST_EXPORT std::optional<qint64> closedThrough(const Database &db, qint64 accountSetId);

// Whether a posting dated `day` may go into the account set's books.
FUNDHOST_EXPORT bool isOpenForPostings(const Database &db, qint64 accountSetId, qint64 day);

} // namespace fundhost
