// Rowset XML loading, record-set sorting and memory against baselines measured in the
// same run. Prints one "ratio" line per target at the end; --quick uses 10,000 rows (and
// 100,000 for the figures at a million).

#include "bench/common/BenchSupport.h"
#include "bench/common/HoldingsAnswer.h"
#include "bench/data/LoadPeak.h"
#include "platform/data/Recordset.h"
#include "platform/data/RowsetXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDomDocument>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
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

// Puts the rows back in storage order with the clock paused, so that every timed sort starts
// from the order a loaded answer has, not from the order the last iteration left.
void unsort(plat::Recordset &rs, benchmark::State &state)
{
    state.PauseTiming();
    rs.setSort(QString());
    state.ResumeTiming();
}

void BM_StableSortExtracted(benchmark::State &state)
{
    loadSortFixture();
    for (auto _ : state) {
        state.PauseTiming();
        QList<QString> copy = g_texts; // storage order again; copying is no part of sorting
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_RecordsetSortText(benchmark::State &state)
{
    loadSortFixture();
    for (auto _ : state) {
        unsort(*g_recordset, state);
        g_recordset->setSort(SortField);
        benchmark::DoNotOptimize(g_recordset->absolutePosition());
    }
}

// A decimal column of a million rows, a quarter of them Null, as amounts are; and the same
// values extracted once for the plain (key, row) sort it is held against.
int g_sortRows = 1000000;
plat::RecordsetPtr g_nullable;
std::vector<qint64> g_units;
std::vector<std::uint8_t> g_isNull;

void loadNullableFixture()
{
    if (g_nullable)
        return;
    g_nullable = plat::Recordset::create({{u"en_sz"_qs, plat::FieldType::Decimal, 18, 2}});
    g_nullable->reserve(g_sortRows);
    std::mt19937 rng(4);
    std::uniform_int_distribution<qint64> amount(-10000000, 100000000);
    for (int i = 0; i < g_sortRows; ++i) {
        if (rng() % 4 == 0)
            g_nullable->appendRow({plat::Variant::null()});
        else
            g_nullable->appendRow({plat::Variant(plat::Decimal(amount(rng), 2))});
    }
    for (int p = 1; p <= g_sortRows; ++p) {
        const plat::Variant v = g_nullable->valueAt(p, 0);
        g_isNull.push_back(v.isNull());
        g_units.push_back(v.isNull() ? 0 : qint64(v.toDecimal().units()));
    }
}

// What a developer would write for the same order: (key, row) pairs of the extracted
// values, Nulls keyed below every amount, sorted by std::sort; the row breaks ties, so the
// order is stable.
void BM_PairSortNullable(benchmark::State &state)
{
    loadNullableFixture();
    std::vector<std::pair<qint64, int>> keyed(static_cast<std::size_t>(g_sortRows));
    for (auto _ : state) {
        for (int i = 0; i < g_sortRows; ++i) {
            const auto r = std::size_t(i);
            keyed[r] = {g_isNull[r] ? std::numeric_limits<qint64>::min() : g_units[r], i};
        }
        std::sort(keyed.begin(), keyed.end());
        benchmark::DoNotOptimize(keyed.data());
    }
}

void BM_RecordsetSortNullableDecimal(benchmark::State &state)
{
    loadNullableFixture();
    for (auto _ : state) {
        unsort(*g_nullable, state);
        g_nullable->setSort(u"en_sz"_qs);
        benchmark::DoNotOptimize(g_nullable->absolutePosition());
    }
}

} // namespace

// Ours before QDom, whose many small blocks would otherwise leave the heap fragmented.
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsetXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QDomLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortExtracted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetSortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSortNullable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetSortNullableDecimal)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-peak-child") == 0)
        return benchdata::runLoadPeakChild(std::atoi(argv[2]));
    QCoreApplication app(argc, argv); // for the program's own path
    const bool quick = bench::initialize(argc, argv, {"--benchmark_min_time=0.5", "--benchmark_repetitions=5"},
                                         {"--benchmark_min_time=0.1", "--benchmark_repetitions=3"});
    if (quick) {
        g_rows = 10000;
        g_sortRows = 100000;
    }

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

    // Peak and kept memory of a load in fresh processes, three runs, the worst counting.
    const benchdata::LoadPeak peak = benchdata::measureLoadPeak(QCoreApplication::applicationFilePath(), g_sortRows, 3);

    using bench::printRatio;
    loadSortFixture();
    const double memory = double(g_recordset->memoryUsage());
    std::printf("\n"); // after the console reporter's last colour code
    std::printf("memory %.1f MB for %.1f MB of answer text\n", memory / 1e6, double(g_answer.size()) / 1e6);
    std::printf("best ms: read_rowset_xml %.2f, pugixml_parse %.2f, qdom_load %.2f, sort_text %.2f, stable_sort_extracted "
                "%.2f, sort_nullable_decimal %.2f, pair_sort_nullable %.2f\n",
                reporter.seconds("BM_ReadRowsetXml") * 1e3, reporter.seconds("BM_PugixmlParse") * 1e3,
                reporter.seconds("BM_QDomLoad") * 1e3, reporter.seconds("BM_RecordsetSortText") * 1e3,
                reporter.seconds("BM_StableSortExtracted") * 1e3, reporter.seconds("BM_RecordsetSortNullableDecimal") * 1e3,
                reporter.seconds("BM_PairSortNullable") * 1e3);
    printRatio("xml_load_vs_parse", reporter.ratio("BM_ReadRowsetXml", "BM_PugixmlParse"), "<=", 3);
    printRatio("qdom_vs_ours", reporter.ratio("BM_QDomLoad", "BM_ReadRowsetXml"), ">=", 3);
    printRatio("sort_text_vs_stable_sort", reporter.ratio("BM_RecordsetSortText", "BM_StableSortExtracted"), "<=", 2);
    printRatio("memory_vs_answer_text", memory / double(g_answer.size()), "<=", 1);
    printRatio("sort_nullable_decimal_vs_pair_sort",
               reporter.ratio("BM_RecordsetSortNullableDecimal", "BM_PairSortNullable"), "<=", 1.5);
    printRatio("peak_rss_vs_answer_text", peak.worstPeak, "<=", 2);
    printRatio("retained_rss_vs_answer_text", peak.worstRetained, "<=", 1);
    return 0;
}
