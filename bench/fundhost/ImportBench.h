#pragma once
// The import of a custodian's holdings file: 1,000,000 positions of ZH109 (which holds the
// same securities the day before, so that every row is checked against the ledger and
// changes it) from a CSV file and from an XLSX workbook of the same rows, against the same
// rows already parsed and inserted by one prepared statement in one transaction. Every
// iteration starts from the same books: the day's rows are deleted while the clock is
// stopped. Peak memory is measured in a fresh process on a fresh copy of the books: the
// resident memory the import adds at its peak against the file's size.

#include "fundhost/FundServices.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace benchfund {

struct ImportBooksBench {
    QTemporaryDir dir;
    QString books, csv, xlsx; // paths
    std::unique_ptr<fundhost::FundServices> svc;
    qint64 combi = 0, day = 0;
    int size = 0;
    std::vector<std::array<qint64, 6>> rows; // security and the five amounts, as the files hold them
};

// Demo books with ZH109 of `size` positions, and the files of those positions on the day
// after `day`; nullptr with a message on stderr when they cannot be made.
std::unique_ptr<ImportBooksBench> makeImportBench(const QDate &day, int size);

// Registers "ImportCsv", "ImportXlsx" and "ImportBulkInsert".
void registerImportBenchmarks(ImportBooksBench &bench, int repetitions);

// The child's side: imports `file` into the books once and prints "import_peak PEAK_BYTES
// FILE_BYTES". Returns the exit status.
int runImportPeakChild(const QString &books, const QString &file);

// Runs `exe` as a child `runs` times, each on a fresh copy of the books, and returns the
// largest ratio (0 on failure); prints the figures of every run.
double measureImportPeak(const QString &exe, ImportBooksBench &bench, const QString &file, int runs);

} // namespace benchfund
