#pragma once
// What every benchmark program does the same way: steady heap behaviour, the --quick switch,
// the best time of each benchmark over its repetitions, and the closing ratio lines.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Fixed glibc heap thresholds: otherwise whether a run's large blocks come back from the
// system with fresh pages depends on what ran before, and that decides the figure.
void fixHeapThresholds();

// Removes --quick from the arguments and initialises Google Benchmark with the rest plus
// `extra` (the quick or the full run's settings, chosen by the caller after the return
// value). Returns whether --quick was given.
bool initialize(int argc, char **argv, const std::vector<std::string> &fullExtra,
                const std::vector<std::string> &quickExtra);

// Keeps the best time per iteration of each benchmark, keyed by its name and arguments
// ("BM_Paint/100"): the machine is shared, and noise only ever adds time.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run> &runs) override;
    double seconds(const std::string &name) const; // 0 when it did not run
    // seconds(name) / seconds(baseline), 0 when either is missing.
    double ratio(const std::string &name, const std::string &baseline) const;

private:
    std::map<std::string, double> m_seconds;
};

// "ratio NAME VALUE target OP LIMIT"; "n/a" for a value of 0 or less (a run that failed).
void printRatio(const char *name, double value, const char *op, double limit);

} // namespace bench
