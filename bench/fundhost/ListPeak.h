#pragma once
// Peak memory of "CombiCC_List" for one big portfolio, each time in a fresh process: the
// resident memory the call adds at its peak (VmHWM, after resetting it, above the resident
// memory just before the call) against the size of the answer's text in UTF-8; and the
// peak of a whole fundhost-call process printing that answer.

#include <QDate>
#include <QString>

namespace benchfund {

// The child's side: lists ZH109 of account set 1 on `day` from the SQLite file once and
// prints "list_peak PEAK_BYTES ANSWER_BYTES". Returns the exit status.
int runListPeakChild(const QString &dbFile, const QDate &day);

// Makes SQLite books in `file` whose ZH109 has `size` holdings generated for `day`; false
// with a message on stderr when they cannot be made.
bool makeBigListBooks(const QString &file, const QDate &day, int size);

// Runs `exe` as a child on those books (of `size` holdings) `runs` times and returns the
// largest ratio (0 on failure); prints the figures of every run.
double measureListPeak(const QString &exe, const QString &file, const QDate &day, int size, int runs);

// The whole fundhost-call process listing ZH109 of those books (standard output to a file):
// its peak resident memory against the answer's size, the largest ratio of `runs` runs (0
// on failure).
double measureCallToolPeak(const QString &tool, const QString &file, const QDate &day, int runs);

} // namespace benchfund
