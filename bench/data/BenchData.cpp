// Rowset XML loading, record-set sorting and memory against baselines measured in the
// same run. Prints one "ratio" line per target at the end; --quick uses 10,000 rows.

#include "bench/common/HoldingsAnswer.h"
#include "platform/data/Recordset.h"
#include "platform/data/RowsetXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QDomDocument>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int g_rows = 100000;
QByteArray g_answer;
plat::RecordsetPtr g_recordset;
QList<QString> g_texts; // the sort field's values, extracted once
const QString SortField = u"vc_zqjc"_qs;

void BM_PugixmlParse(benchmark::State &state)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto res = doc.load_buffer(g_answer.constData(), std::size_t(g_answer.size()), pugi::parse_default,
                                         pugi::encoding_utf8);
        benchmark::DoNotOptimize(res.status);
    }
}

void BM_QDomLoad(benchmark::State &state)
{
    for (auto _ : state) {
        QDomDocument doc;
        benchmark::DoNotOptimize(doc.setContent(g_answer, true));
    }
}

void BM_ReadRowsetXml(benchmark::State &state)
{
    for (auto _ : state) {
        plat::RecordsetPtr rs = plat::readRowsetXml(g_answer);
        if (!rs)
            state.SkipWithError("the answer did not load");
        benchmark::DoNotOptimize(rs.get());
    }
}

// Loaded once the loading benchmarks are done, so that they start from the same heap.
void loadSortFixture()
{
    if (g_recordset)
        return;
    g_recordset = plat::readRowsetXml(g_answer);
    const int col = g_recordset->fieldIndex(SortField);
    for (int p = 1; p <= g_recordset->recordCount(); ++p)
        g_texts.append(g_recordset->valueAt(p, col).toString());
}

void BM_StableSortExtracted(benchmark::State &state)
{
    loadSortFixture();
    for (auto _ : state) {
        QList<QString> copy = g_texts;
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_RecordsetSortText(benchmark::State &state)
{
    loadSortFixture();
    for (auto _ : state) {
        g_recordset->setSort(SortField);
        benchmark::DoNotOptimize(g_recordset->absolutePosition());
    }
}

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            // The best repetition: the machine is shared, and noise only ever adds time.
            const double t = r.real_accumulated_time / double(r.iterations);
            const std::string name = r.run_name.function_name;
            const auto it = seconds.find(name);
            if (it == seconds.end() || t < it->second)
                seconds[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatio(const char *name, double value, const char *op, double limit)
{
    std::printf("ratio %s %.2f target %s %g\n", name, value, op, limit);
}

} // namespace

// Ours before QDom, whose many small blocks would otherwise leave the heap fragmented.
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsetXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QDomLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortExtracted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetSortText)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // Fixed heap thresholds: otherwise whether a run's blocks come back from the system
    // with fresh pages depends on what ran before, and that, not parsing, decides the figure.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
#endif
    std::vector<char *> args;
    bool quick = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            args.push_back(argv[i]);
    }
    std::string minTime = "--benchmark_min_time=0.5";
    std::string repetitions = "--benchmark_repetitions=5";
    if (quick) {
        g_rows = 10000;
        minTime = "--benchmark_min_time=0.1";
        repetitions = "--benchmark_repetitions=3";
    }
    args.push_back(minTime.data());
    args.push_back(repetitions.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    g_answer = bench::makeHoldingsAnswer(g_rows);
    QString error;
    if (!plat::readRowsetXml(g_answer, &error)) {
        std::fprintf(stderr, "the answer did not load: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("rows %d, answer %lld bytes\n", g_rows, qint64(g_answer.size()));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = [&](const char *name) {
        const auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    const double ours = t("BM_ReadRowsetXml");
    loadSortFixture();
    const double memory = double(g_recordset->memoryUsage());
    std::printf("\n"); // after the console reporter's last colour code
    std::printf("memory %.1f MB for %.1f MB of answer text\n", memory / 1e6, double(g_answer.size()) / 1e6);
    printRatio("xml_load_vs_parse", t("BM_PugixmlParse") > 0 ? ours / t("BM_PugixmlParse") : 0, "<=", 3);
    printRatio("qdom_vs_ours", ours > 0 ? t("BM_QDomLoad") / ours : 0, ">=", 3);
    printRatio("sort_text_vs_stable_sort",
               t("BM_StableSortExtracted") > 0 ? t("BM_RecordsetSortText") / t("BM_StableSortExtracted") : 0, "<=", 2);
    printRatio("memory_vs_answer_text", memory / double(g_answer.size()), "<=", 1);
    return 0;
}
