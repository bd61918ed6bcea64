#pragma once
// What every benchmark program does the same way: the --quick switch, a cold heap and the
// count of fresh pages for timed loads, the best time of each benchmark over its
// repetitions, and the closing ratio lines. The programs run with the C library's own heap
// settings, as the host does.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Gives the heap's free memory back to the system, so that a timed part that follows
// starts as the first load of a session does: every page it needs comes fresh from the
// system. Without it, whether a large block costs fresh pages depends on what ran before
// in the process, and that would decide a figure. Call it untimed, before each iteration.
void coldHeap();

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when there is none.
long long statusBytes(const char *field);
// Starts the peak resident memory (VmHWM) afresh from the present one, so that a peak read
// later is that of what ran since; false when the system does not allow it.
bool resetPeakMemory();

// Counts the pages the process took fresh from the system (minor faults) in the timed
// parts, reported per iteration as the counter "fresh_pages".
class FreshPages {
public:
    void start();
    void stop();
    void report(benchmark::State &state) const;

private:
    long m_started = 0;
    long m_total = 0;
};

// Initialises Google Benchmark with the quick or the full run's settings and then the
// command line without --quick, so that flags given there win. Returns whether --quick
// was given.
bool initialize(int argc, char **argv, const std::vector<std::string> &fullExtra,
                const std::vector<std::string> &quickExtra);

// Keeps the best time per iteration of each benchmark, keyed by its name and arguments
// ("BM_Paint/100"): the machine is shared, and noise only ever adds time. Colours only on
// a terminal, and ends the report with a line break, so that the ratio lines after it
// start their lines.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    explicit BestTimeReporter(OutputOptions options = defaultOptions());
    static OutputOptions defaultOptions();
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;
    double seconds(const std::string &name) const; // 0 when it did not run
    // seconds(name) / seconds(baseline), 0 when either is missing.
    double ratio(const std::string &name, const std::string &baseline) const;

private:
    std::map<std::string, double> m_seconds;
};

// "ratio NAME VALUE target OP LIMIT"; "n/a" for a value of 0 or less (a run that failed).
void printRatio(const char *name, double value, const char *op, double limit);

} // namespace bench
