/*
 * Measures the memory cost of loading an answer by running the program again as a child per run
 * and reading one result line from its standard output. The child takes its starting figure after
 * building the answer, loads it, and prints byte differences; the parent turns these into ratios
 * to the answer's size and keeps the extremes.
 */
#include "bench/data/LoadPeak.h"

#include "bench/common/BenchSupport.h"
#include "bench/common/HoldingsAnswer.h"
#include "hostlibs/qxfa/DllInterface.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace benchdata {

int runLoadPeakChild(int rows)
{
    plat::Variant answer = plat::Variant::fromUtf8(bench::makeHoldingsAnswer(rows));
    const qint64 size = answer.toBinary().size();
    // The start is the answer in hand and nothing else: what building it left goes back.
    bench::coldHeap();
    if (!bench::resetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak resident memory\n");
        return 1;
    }
    // Read after the heap is given back and the peak reset, so the answer itself counts in the
    // start and drops out of both differences.
    const qint64 before = bench::statusBytes("VmRSS");
    plat::RecordsetPtr rs;
    QString error;
    if (!qxfa::XmlToRecordSet(answer, rs, &error) || rs->recordCount() != rows) {
        std::fprintf(stderr, "the answer did not load: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 peak = bench::statusBytes("VmHWM");
    // The record set is still alive here, so its memory is part of what is kept.
    const qint64 after = bench::statusBytes("VmRSS");
    std::printf("load_peak %lld %lld %lld\n", peak - before, after - before, size);
    return 0;
}

LoadPeak measureLoadPeak(const QString &exe, int rows, int runs)
{
    LoadPeak out;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.start(exe, {QStringLiteral("--load-peak-child"), QString::number(rows)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "load peak child failed: %s\n", p.readAllStandardError().constData());
            // One failed run discards the earlier ones too; printRatio shows the zeros as "n/a".
            return {};
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        // The child must print nothing else to standard output, or the word count no longer fits.
        if (f.size() != 4 || f[0] != "load_peak")
            return {};
        const double peak = f[1].toDouble(), retained = f[2].toDouble(), answer = f[3].toDouble();
        if (answer <= 0)
            return {};
        std::printf("load peak, %d rows: %.0f MB above the start, %.0f MB kept, for a %.0f MB answer (%.2f, %.2f)\n", rows,
                    peak / 1e6, retained / 1e6, answer / 1e6, peak / answer, retained / answer);
        out.worstPeak = std::max(out.worstPeak, peak / answer);
        // The first run seeds the minimum, which would otherwise stay at its initial 0; ratios
        // 1.8, 1.6 and 1.9 give best 1.6 and worst 1.9.
        out.bestPeak = i == 0 ? peak / answer : std::min(out.bestPeak, peak / answer);
        out.worstRetained = std::max(out.worstRetained, retained / answer);
    }
    std::printf("load peak ratio over %d runs: min %.2f max %.2f\n", runs, out.bestPeak, out.worstPeak);
    return out;
}

} // namespace benchdata
