// The list frame's reload: RefreshData over a 100,000-row holdings list relocating to the
// key of the last record (the handler reopens the data set, the key is searched from the
// first record), against loading the same answer with XmlToRecordSet. Offscreen; --quick
// uses 10,000 rows.

#include "bench/common/HoldingsAnswer.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int g_rows = 100000;
// Filled by main once g_rows is final; both benchmarks only read it.
QString g_answer;

// Each pass starts from an empty pointer, so releasing the loaded recordset is part of the
// measured time.
void BM_XmlToRecordSet(benchmark::State &state)
{
    for (auto _ : state) {
        plat::RecordsetPtr rs;
        if (!qxfa::XmlToRecordSet(g_answer, rs))
            state.SkipWithError("the answer did not load");
        benchmark::DoNotOptimize(rs.get());
    }
}

void BM_RefreshDataRelocate(benchmark::State &state)
{
    // Loaded once outside the loop, so the refresh time contains no XML parsing.
    plat::RecordsetPtr rs;
    if (!qxfa::XmlToRecordSet(g_answer, rs)) {
        state.SkipWithError("the answer did not load");
        return;
    }
    duredoz::TBaseListFrame frame;
    frame.resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
    plat::DataSet ds;
    ds.setRecordset(rs);
    frame.dsData()->setDataSet(&ds);
    frame.SetLookField(QStringLiteral("l_id"));
    // The handler hands back the same recordset by reference; rs is declared before the frame and
    // so outlives it.
    frame.SetOnRefresh(duredoz::TRefreshEvent([&rs](plat::DataSet *&d) { d->setRecordset(rs); }));
    // The key is read from the current record, so the move to the last one must come first.
    ds.last();
    const plat::Variant lastKey = frame.GetCurrentKey();
    for (auto _ : state) {
        // Going back to the first record is left out of the time; without it, later passes would
        // start on the record they are meant to find.
        state.PauseTiming();
        ds.first();
        state.ResumeTiming();
        frame.RefreshData(lastKey);
        // Record numbers count from 1, so the last of 10,000 is number 10,000.
        if (ds.recNo() != ds.recordCount())
            state.SkipWithError("the reload did not return to the key");
    }
}

// Prints the usual console table and also keeps the lowest time per benchmark, from which main
// works out the ratio.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // Repetitions also report aggregates such as mean and median; only real runs count,
            // and zero iterations would divide by zero below.
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            // The best repetition: the machine is shared, and noise only ever adds time.
            const double t = r.real_accumulated_time / double(r.iterations);
            const std::string name = r.run_name.function_name;
            const auto it = seconds.find(name);
            // Repetitions taking 41, 39 and 40 ms leave 39 ms.
            if (it == seconds.end() || t < it->second)
                seconds[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration by bare function name, whatever unit the console shows.
    std::map<std::string, double> seconds;
};

} // namespace

BENCHMARK(BM_XmlToRecordSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshDataRelocate)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come before
    // it; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication app(argc, argv);
    plat::Application platformApp;

    std::vector<char *> args;
    bool quick = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            args.push_back(argv[i]);
    }
    std::string minTime = "--benchmark_min_time=0.5";
    std::string repetitions = "--benchmark_repetitions=3";
    if (quick) {
        g_rows = 10000;
        minTime = "--benchmark_min_time=0.1";
    }
    // Initialize takes char pointers, so both strings must live on and minTime must have its final
    // value before data() is taken.
    args.push_back(minTime.data());
    args.push_back(repetitions.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    g_answer = QString::fromUtf8(bench::makeHoldingsAnswer(g_rows));
    std::printf("rows %d\n", g_rows);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto load = collector.seconds.find("BM_XmlToRecordSet");
    const auto refresh = collector.seconds.find("BM_RefreshDataRelocate");
    std::printf("\n");
    // A benchmark that was filtered out has no entry, so the ratio prints as n/a. Otherwise 0.02 s
    // against 0.08 s prints 0.25; the target is only printed and does not change the exit code.
    if (load == collector.seconds.end() || refresh == collector.seconds.end() || load->second <= 0)
        std::printf("ratio refresh_relocate_vs_xml_load n/a target <= 0.5\n");
    else
        std::printf("ratio refresh_relocate_vs_xml_load %.2f target <= 0.5\n", refresh->second / load->second);
    return 0;
}
