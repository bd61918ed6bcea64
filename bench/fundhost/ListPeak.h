#pragma once
// Peak memory of "CombiCC_List" for one big portfolio, each time in a fresh process: the
// resident memory the call adds at its peak (VmHWM, after resetting it, above the resident
// memory just before the call) against the size of the answer's text in UTF-8.

#include <QDate>
#include <QString>

namespace benchfund {

// The child's side: lists ZH109 of account set 1 on `day` from the SQLite file once and
// prints "list_peak PEAK_BYTES ANSWER_BYTES". Returns the exit status.
int runListPeakChild(const QString &dbFile, const QDate &day);

// Makes books with `size` holdings generated for `day`, runs `exe` as a child `runs` times
// and returns the largest ratio (0 on failure); prints the figures of every run.
double measureListPeak(const QString &exe, const QDate &day, int size, int runs);

} // namespace benchfund
