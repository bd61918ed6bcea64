/*
 * Measures how much memory listing one big portfolio takes in relation to the size of the answer.
 * makeBigListBooks prepares the file once; afterwards each run happens in a new process, so memory
 * kept from an earlier run cannot blur the next. measureListPeak reads figures the child took of
 * itself around the call, while measureCallToolPeak asks the kernel for the peak of a whole tool
 * process and takes the answer's size from its output file.
 */
#include "bench/fundhost/ListPeak.h"

#include "bench/common/BenchSupport.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace benchfund {

// The order matters: open the books, reset the peak, note the resident size, make the call, read
// the peak. Opening first keeps the start-up cost out of the figure.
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
    const qint64 before = bench::statusBytes("VmRSS");
    plat::Variant result;
    QString text;
    if (svc->call(QStringLiteral("CombiCC_List"), param, result, text) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return 1;
    }
    // Read before the answer is turned into UTF-8 below, since that conversion needs memory of its
    // own that is not the call's.
    const qint64 peak = bench::statusBytes("VmHWM");
    const qint64 answer = result.toString().toUtf8().size();
    // Three fields separated by spaces, as measureListPeak expects them; a message on standard
    // output would make it give up.
    std::printf("list_peak %lld %lld\n", peak - before, answer);
    return 0;
}

bool makeBigListBooks(const QString &file, const QDate &day, int size)
{
    QString error;
    auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(file), &error,
                                       fundhost::Database::Create::IfMissing);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    fundhost::DemoOptions o;
    o.businessDate = day;
    o.today = day;
    o.bigPortfolioSize = size;
    fundhost::generateDemoData(*db, o);
    // The service is local, so it is gone by the time the function returns and the children open
    // the file on their own.
    fundhost::FundServices svc(std::move(db), QStringLiteral("admin"));
    plat::Variant result;
    QString text;
    // Records the holdings of the day that the listing is to return. This call gets the date as a
    // day number, while the listing gets it as ISO text.
    if (svc.call(QStringLiteral("CombiCC_record"),
                 QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" ywrq=\"%1\" />").arg(qint64(plat::toDayNumber(day))),
                 result, text) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    }
    return true;
}

// All runs use the same file without copying it. The size only appears in the printed line and
// does not affect the measurement.
double measureListPeak(const QString &exe, const QString &file, const QDate &day, int size, int runs)
{
    double worst = 0, best = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.start(exe, {QStringLiteral("--list-peak-child"), file, day.toString(Qt::ISODate)});
        // Waits up to ten minutes. Any failure returns 0, so a caller has to treat 0 as no result
        // and not as a small peak.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "list peak child failed: %s\n", p.readAllStandardError().constData());
            return 0;
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3 || f[0] != "list_peak")
            return 0;
        const double peak = f[1].toDouble(), answer = f[2].toDouble();
        const double r = answer > 0 ? peak / answer : 0;
        std::printf("list peak, %d holdings: %.0f MB above the start for a %.0f MB answer (%.2f)\n", size, peak / 1e6,
                    answer / 1e6, r);
        worst = std::max(worst, r);
        // The first run sets the minimum; starting from 0 would leave it at 0 for good.
        best = i == 0 ? r : std::min(best, r);
    }
    std::printf("list peak ratio over %d runs: min %.2f max %.2f\n", runs, best, worst);
    return worst;
}

} // namespace benchfund

namespace benchfund {

// Uses posix_spawn and wait4 in place of QProcess, because wait4 returns the resource usage of
// exactly this child.
double measureCallToolPeak(const QString &tool, const QString &file, const QDate &day, int runs)
{
    QTemporaryDir dir;
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("answer.xml")));
    const QByteArray exe = QFile::encodeName(tool), db = QFile::encodeName(file);
    const QByteArray param = QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" YWRQ=\"%1\" />")
                                 .arg(day.toString(Qt::ISODate))
                                 .toUtf8();
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes straight to a file, emptied for each run, so the large answer does
        // not pass through this process.
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char *argv[] = {exe.constData(), "--db", db.constData(), "CombiCC_List", param.constData(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, const_cast<char *const *>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        // posix_spawn returns an error number, so any nonzero value is a failure. A child killed
        // by a signal fails at WIFEXITED.
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "fundhost-call failed (%s)\n", exe.constData());
            return 0;
        }
        // The answer is what follows the three header lines, up to the last line break.
        QFile f(QString::fromLocal8Bit(out));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray head = f.read(256);
        const qsizetype at = head.indexOf("answer:\n");
        if (at < 0)
            return 0;
        // The marker is 8 bytes long and the final line break is 1. With the marker at 40 and a
        // file of 1,000,049 bytes, the answer is 1,000,000 bytes.
        const double answer = double(f.size() - (at + 8) - 1);
        f.close();
        QFile::remove(f.fileName());
        // Linux gives ru_maxrss in kilobytes. It covers the process from its start, so program and
        // libraries count here too, unlike in measureListPeak.
        const double peak = double(usage.ru_maxrss) * 1024;
        const double r = answer > 0 ? peak / answer : 0;
        std::printf("fundhost-call, whole process: %.0f MB at its peak for a %.0f MB answer (%.2f)\n", peak / 1e6, answer / 1e6, r);
        worst = std::max(worst, r);
    }
    return worst;
}

} // namespace benchfund
