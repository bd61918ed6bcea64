#pragma once
// "CombiCC_ZC" at cost on a 100,000-holding portfolio against the same transfer written by
// hand as set-based statements run directly on the same books in one transaction, writing
// the same rows; and "CombiZC_Undo" of that transfer, and "CombiZC_Reverse" of it verified. Every iteration starts from the same books: the ledger of both portfolios
// and the journal are put back while the clock is stopped.

#include "fundhost/FundServices.h"

#include <QDate>
#include <QString>

#include <memory>

namespace benchfund {

struct TransferBooks {
    QString label; // "SQLite", "PostgreSQL"
    std::unique_ptr<fundhost::FundServices> svc;
    qint64 giving = 0, receiving = 0, day = 0;
    int size = 0;
};

// Demo books with ZH109 of `size` holdings generated for `day`, the receiving portfolio of
// account set 2 made; nullptr with a message on stderr when they cannot be made.
std::unique_ptr<TransferBooks> makeTransferBooks(const QString &label, const fundhost::DatabaseSettings &settings,
                                                 const QDate &day, int size);

// Empties the server database (every table of its public schema).
bool wipeServerDatabase(const fundhost::DatabaseSettings &settings, QString *error);

// Registers "Transfer/<label>" (the service), "TransferSetBased/<label>" (by hand) and, when
// asked, "Undo/<label>" (the transfer's reversal) and "RedEntry/<label>" (its red entry).
void registerTransferBenchmarks(TransferBooks &books, int repetitions, bool withUndo);

} // namespace benchfund
