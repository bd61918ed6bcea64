#pragma once
// "CombiZC_List" of one day of 50 transfers, in books that hold 100 transfers and in books
// that hold 10,000, each of 40 lines, a tenth of them reversed: what the listing costs
// should follow the day asked for, not the size of the journal. The journals are written
// directly (set-based SQL on demo books), as if booked over 2 and 200 days.

#include "fundhost/FundServices.h"

#include <QTemporaryDir>

#include <memory>

namespace benchfund {

struct JournalBooks {
    std::unique_ptr<fundhost::FundServices> svc;
    qint64 day = 0;     // the day listed
    qint64 entries = 0; // transfers in the books
};

// Demo books in `dir` with `entries` transfers; nullptr with a message on stderr.
std::unique_ptr<JournalBooks> makeJournalBooks(const QTemporaryDir &dir, int entries);

// Registers "JournalDay/<entries>".
void registerJournalBenchmark(JournalBooks &books, int repetitions);

} // namespace benchfund
