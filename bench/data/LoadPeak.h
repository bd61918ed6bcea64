#pragma once
// Peak memory of loading an answer, measured in a fresh process: the program runs itself
// with --load-peak-child ROWS, which builds the answer as the host hands it over (a text
// kept as UTF-8), gives the heap back, and then reports how far above that start the
// resident memory peaks while XmlToRecordSet loads it, and what stays afterwards.

#include <QString>

namespace benchdata {

// The child's part; prints "load_peak PEAK RETAINED ANSWER" in bytes.
int runLoadPeakChild(int rows);

struct LoadPeak {
    double worstPeak = 0; // peak above the start / the answer's UTF-8 size, worst run
    double bestPeak = 0;
    double worstRetained = 0; // resident after the load above the start / answer size
};

// Runs the child `runs` times; zeros when a run fails.
LoadPeak measureLoadPeak(const QString &exe, int rows, int runs);

} // namespace benchdata
