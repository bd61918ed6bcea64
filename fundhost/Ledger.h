#pragma once
// The positions ledger and the legs that move it.
//
// A portfolio's position in a security on a day is its latest ledger row (positions) at or
// before that day. A leg (transfer_legs) is one movement of a security in a portfolio from a
// day on, belonging to one journal entry (transfers). Booking a leg adds its amounts to every
// ledger row of that portfolio's security dated on or after the leg's day; when the portfolio
// has no row on that day, one is started first from the latest earlier row (or zero), and
// the leg's c_started says so. Unbooking subtracts the same amounts and drops the started rows
// that then repeat the row before them, so booking and unbooking an entry's legs leaves every
// position of every day as it was, whatever was booked in between.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

namespace fundhost::ledger {

// SQL for a new leg's c_started, read from the ledger as it is before booking: '1' when the
// portfolio has no row of the security on the leg's day. The arguments are SQL expressions.
FUNDHOST_EXPORT QString startedFlagSql(const QString &combi, const QString &security, const QString &day);

// Books every leg of the journal entry (started rows first, then one update of all rows the
// legs reach). ServiceError, with the transaction to be rolled back, when an amount of a
// ledger row would leave the range of a 64-bit integer.
FUNDHOST_EXPORT void bookLegs(const Database &db, qint64 transferId);
// The same, for a caller that knows whether the entry has one leg per portfolio and
// security (no later movements), which spares finding it out.
FUNDHOST_EXPORT void bookLegs(const Database &db, qint64 transferId, bool oneLegEach);

// What the operator reads when a booking would leave the range.
FUNDHOST_EXPORT QString outOfRangeMessage();

// Takes every leg of the entry back out of the ledger (dropping the rows it started that
// then repeat the row before them); the legs themselves stay.
FUNDHOST_EXPORT void unbookLegs(const Database &db, qint64 transferId);

} // namespace fundhost::ledger
