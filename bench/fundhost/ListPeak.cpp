/*
 * Measures how far resident memory rises while "CombiCC_List" answers for a large portfolio.
 * measureListPeak() writes the books to a temporary file once, then starts the program again for
 * each run; runListPeakChild() opens that file, makes the one call and prints the rise and the
 * answer's size. The parent parses that line, so its word order must match on both sides.
 */
#include "bench/fundhost/ListPeak.h"

#include "bench/common/BenchSupport.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace benchfund {

int runListPeakChild(const QString &dbFile, const QDate &day)
{
    QString error;
    auto svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(dbFile), QStringLiteral("admin"), &error);
    if (!svc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString param = QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" YWRQ=\"%1\" />").arg(day.toString(Qt::ISODate));
    // The peak so far is the start's; from here on it is the call's.
    if (!bench::resetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak resident memory\n");
        return 1;
    }
    // Taken with the database already open, so that opening it does not count towards the call.
    const qint64 before = bench::statusBytes("VmRSS");
    plat::Variant result;
    QString text;
    if (svc->call(QStringLiteral("CombiCC_List"), param, result, text) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return 1;
    }
    // Must be read before the next line, whose UTF-8 copy of the answer would itself raise the
    // peak.
    const qint64 peak = bench::statusBytes("VmHWM");
    const qint64 answer = result.toString().toUtf8().size();
    std::printf("list_peak %lld %lld\n", peak - before, answer);
    return 0;
}

double measureListPeak(const QString &exe, const QDate &day, int size, int runs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list-peak.db"));
    {
        // This block ends before the first child starts, so the parent's services and database are
        // gone by the time another process opens the file.
        QString error;
        auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(file), &error,
                                           fundhost::Database::Create::IfMissing);
        if (!db) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 0;
        }
        fundhost::DemoOptions o;
        o.businessDate = day;
        o.today = day;
        o.bigPortfolioSize = size;
        fundhost::generateDemoData(*db, o);
        fundhost::FundServices svc(std::move(db), QStringLiteral("admin"));
        plat::Variant result;
        QString text;
        // The listing reads recorded holdings, so the day is generated here, once for all runs and
        // outside the measured process.
        if (svc.call(QStringLiteral("CombiCC_record"),
                     QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" ywrq=\"%1\" />").arg(qint64(plat::toDayNumber(day))),
                     result, text) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return 0;
        }
    }
    double worst = 0, best = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.start(exe, {QStringLiteral("--list-peak-child"), file, day.toString(Qt::ISODate)});
        // A failure in any run gives 0 for the whole measurement, which printRatio() shows as
        // "n/a".
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "list peak child failed: %s\n", p.readAllStandardError().constData());
            return 0;
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3 || f[0] != "list_peak")
            return 0;
        const double peak = f[1].toDouble(), answer = f[2].toDouble();
        // An empty answer counts as 0 and avoids a division by zero. A rise of 300 MB for a 200 MB
        // answer gives 1.5.
        const double r = answer > 0 ? peak / answer : 0;
        std::printf("list peak, %d holdings: %.0f MB above the start for a %.0f MB answer (%.2f)\n", size, peak / 1e6,
                    answer / 1e6, r);
        worst = std::max(worst, r);
        best = i == 0 ? r : std::min(best, r);
    }
    std::printf("list peak ratio over %d runs: min %.2f max %.2f\n", runs, best, worst);
    // Only the worst run is returned; the best appears in the printed line alone.
    return worst;
}

} // namespace benchfund
