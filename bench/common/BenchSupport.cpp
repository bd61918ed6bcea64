#include "bench/common/BenchSupport.h"

#include <cstdio>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

void fixHeapThresholds()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
#endif
}

bool initialize(int argc, char **argv, const std::vector<std::string> &fullExtra,
                const std::vector<std::string> &quickExtra)
{
    std::vector<char *> args;
    bool quick = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            args.push_back(argv[i]);
    }
    // Google Benchmark keeps pointers to its arguments for the program's life.
    static std::vector<std::string> extra;
    extra = quick ? quickExtra : fullExtra;
    for (std::string &e : extra)
        args.push_back(e.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    return quick;
}

void BestTimeReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &r : runs) {
        if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred)
            continue;
        const double t = r.real_accumulated_time / double(r.iterations);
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
