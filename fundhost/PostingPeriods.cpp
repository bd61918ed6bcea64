#include "fundhost/PostingPeriods.h"

namespace fundhost {

std::optional<qint64> closedThrough(const Database &, qint64)
{
    return std::nullopt; // no period is closed until the books learn closing
}

bool isOpenForPostings(const Database &db, qint64 accountSetId, qint64 day)
{
    const std::optional<qint64> closed = closedThrough(db, accountSetId);
    return !closed || day > *closed;
}

} // namespace fundhost
