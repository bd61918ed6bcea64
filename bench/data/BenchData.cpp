// Rowset XML loading, record-set sorting and memory against baselines measured in the
// same run. Prints one "ratio" line per target at the end; --quick uses 10,000 rows.

#include "bench/common/BenchSupport.h"
#include "bench/common/HoldingsAnswer.h"
#include "platform/data/Recordset.h"
#include "platform/data/RowsetXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QDomDocument>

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
} // namespace

// Ours before QDom, whose many small blocks would otherwise leave the heap fragmented.
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsetXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QDomLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortExtracted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetSortText)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (bench::initialize(argc, argv, {"--benchmark_min_time=0.5", "--benchmark_repetitions=5"},
                          {"--benchmark_min_time=0.1", "--benchmark_repetitions=3"}))
        g_rows = 10000;

    g_answer = bench::makeHoldingsAnswer(g_rows);
    QString error;
    if (!plat::readRowsetXml(g_answer, &error)) {
        std::fprintf(stderr, "the answer did not load: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("rows %d, answer %lld bytes\n", g_rows, qint64(g_answer.size()));

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench::printRatio;
    loadSortFixture();
    const double memory = double(g_recordset->memoryUsage());
    std::printf("\n"); // after the console reporter's last colour code
    std::printf("memory %.1f MB for %.1f MB of answer text\n", memory / 1e6, double(g_answer.size()) / 1e6);
    printRatio("xml_load_vs_parse", reporter.ratio("BM_ReadRowsetXml", "BM_PugixmlParse"), "<=", 3);
    printRatio("qdom_vs_ours", reporter.ratio("BM_QDomLoad", "BM_ReadRowsetXml"), ">=", 3);
    printRatio("sort_text_vs_stable_sort", reporter.ratio("BM_RecordsetSortText", "BM_StableSortExtracted"), "<=", 2);
    printRatio("memory_vs_answer_text", memory / double(g_answer.size()), "<=", 1);
    return 0;
}
