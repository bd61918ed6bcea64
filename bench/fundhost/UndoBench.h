#pragma once
// "CombiZC_Undo" of a 40-line transfer (ZH101 of set 1 into set 2 at cost) in books whose
// ledger has some 10,000 rows and in books whose ledger has some 1,000,000: a reversal's
// statements go by the entry's own legs, so its cost should not follow the ledger's size.
// Each iteration books the transfer first, with the clock stopped.

#include "fundhost/FundServices.h"

#include <QDate>

#include <memory>

namespace benchfund {

struct UndoBooks {
    QString label;
    std::unique_ptr<fundhost::FundServices> svc;
    qint64 day = 0;
    qint64 ledgerRows = 0;
};

// The SQLite books in `file` (demo books, however large their ZH109); nullptr with a message
// on stderr when they cannot be opened.
std::unique_ptr<UndoBooks> openUndoBooks(const QString &label, const QString &file, const QDate &day);

// Registers "Undo40/<label>".
void registerUndoBenchmark(UndoBooks &books, int repetitions);

} // namespace benchfund
