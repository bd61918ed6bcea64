/*
 * Measures the process's memory through /proc and getrusage(), and wraps Google Benchmark's
 * start-up and console report. A program calls initialize() first and then runs its benchmarks
 * with a BestTimeReporter, whose ReportRuns() fills m_seconds as results come in. Afterwards
 * ratio() divides two of those times and printRatio() prints the result. A missing time travels as
 * 0 through seconds() and ratio() and ends as "n/a".
 */
#include "bench/common/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

void coldHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

long long statusBytes(const char *field)
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    const std::size_t n = std::strlen(field);
    long long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        // The colon keeps a field from matching a longer name that begins with it. The kernel
        // counts in kB, so "VmRSS: 2048 kB" is read as 2048 and returned as 2097152.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atoll(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

bool resetPeakMemory()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    // fputs() may only fill the buffer, and the write can then fail as late as fclose(), so both
    // results count. The file is closed even when fputs() failed.
    return std::fclose(f) == 0 && ok;
}

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

void FreshPages::start()
{
    m_started = minorFaults();
}

void FreshPages::stop()
{
    // Adds to the total, so several start() and stop() pairs within one run sum up.
    m_total += minorFaults() - m_started;
}

void FreshPages::report(benchmark::State &state) const
{
    state.counters["fresh_pages"] = benchmark::Counter(double(m_total), benchmark::Counter::kAvgIterations);
}

bool initialize(int argc, char **argv, const std::vector<std::string> &fullExtra,
                const std::vector<std::string> &quickExtra)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
    // Google Benchmark keeps pointers to its arguments for the program's life. The program's
    // settings come first, so that the command line's own flags win.
    static std::vector<std::string> extra;
    extra = quick ? quickExtra : fullExtra;
    std::vector<char *> args = {argv[0]};
    for (std::string &e : extra)
        args.push_back(e.data());
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") != 0)
            args.push_back(argv[i]);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    return quick;
}

BestTimeReporter::BestTimeReporter(OutputOptions options) : ConsoleReporter(options) {}

benchmark::ConsoleReporter::OutputOptions BestTimeReporter::defaultOptions()
{
    return isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular;
}

void BestTimeReporter::Finalize()
{
    ConsoleReporter::Finalize();
    GetOutputStream() << std::endl;
}

void BestTimeReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &r : runs) {
        // Aggregates such as the mean or median are no runs of their own, and a failed run has no
        // usable time.
        if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred)
            continue;
        const double t = r.real_accumulated_time / double(r.iterations);
        // Built from the function name and arguments alone, without suffixes such as "/repeats:5"
        // or "/real_time", so that callers can look up the plain registered name.
        std::string name = r.run_name.function_name;
        if (!r.run_name.args.empty())
            name += "/" + r.run_name.args;
        const auto it = m_seconds.find(name);
        if (it == m_seconds.end() || t < it->second)
            m_seconds[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
}

double BestTimeReporter::seconds(const std::string &name) const
{
    const auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0.0 : it->second;
}

double BestTimeReporter::ratio(const std::string &name, const std::string &baseline) const
{
    const double a = seconds(name), b = seconds(baseline);
    return a > 0 && b > 0 ? a / b : 0.0;
}

void printRatio(const char *name, double value, const char *op, double limit)
{
    if (value > 0)
        std::printf("ratio %s %.2f target %s %g\n", name, value, op, limit);
    else
        std::printf("ratio %s n/a target %s %g\n", name, op, limit);
}

} // namespace bench
