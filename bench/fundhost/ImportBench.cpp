/*
 * Builds demo books together with a CSV and an XLSX file of the same positions, then times how
 * fast those rows get into the ledger. makeImportBench fills one ImportBooksBench; the benchmarks
 * and the peak measurement all work on that object, so it must outlive them. Each timed pass
 * clears the target day, writes it and counts the rows, ending the process on a mismatch. Memory
 * takes a separate route: measureImportPeak starts a child program and parses the line that
 * runImportPeakChild prints there.
 */
#include "bench/fundhost/ImportBench.h"

#include "bench/common/BenchSupport.h"
#include "fundhost/DemoData.h"
#include "fundhost/import/BooksImport.h"
#include "platform/sheets/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace benchfund {

namespace {

using fundhost::Database;
using Cell = plat::XlsxWriter::Cell;

constexpr qint64 kUnit = 10000;

// Amounts are stored as whole ten-thousandths. The fraction is padded to four digits, or left out
// when it is zero: 12345 gives 1.2345, 10500 gives 1.0500 and 20000 gives 2.
QString units(qint64 v)
{
    const QString whole = QString::number(v / kUnit);
    const qint64 frac = (v < 0 ? -v : v) % kUnit;
    return frac == 0 ? whole : whole + QStringLiteral(".%1").arg(frac, 4, 10, QLatin1Char('0'));
}

// Has to run before each import or insert, because the rows of the previous pass still stand on
// that day.
void clearDay(ImportBooksBench &b)
{
    const Database &db = b.svc->database();
    fundhost::WriteTransaction tx(db);
    QSqlQuery q = db.prepare(QStringLiteral("DELETE FROM positions WHERE l_combi = ? AND l_date = ?"));
    Database::exec(q, {b.combi, b.day});
    tx.commit();
}

// A run that lost rows must not count as a fast one, so a wrong number ends the whole process with
// status 1.
void checkDay(ImportBooksBench &b)
{
    QSqlQuery q = b.svc->database().prepare(QStringLiteral("SELECT COUNT(*) FROM positions WHERE l_combi = ? AND l_date = ?"));
    Database::exec(q, {b.combi, b.day});
    if (!q.next() || q.value(0).toInt() != b.size) {
        std::fprintf(stderr, "expected %d positions on the day, found %d\n", b.size, q.value(0).toInt());
        std::exit(1);
    }
}

void importFile(ImportBooksBench &b, const QString &file)
{
    fundhost::BooksImport books(b.svc->database(), b.svc->userCode());
    const fundhost::ImportReport r = books.run({file}, false);
    // Being written is not enough: all b.size positions must have changed, or the clock measured
    // less work than intended. The report is cut to 4000 characters to keep stderr readable.
    if (!r.written || r.counts[std::size_t(fundhost::ImportKind::Positions)].changed != b.size) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text().left(4000)));
        std::exit(1);
    }
}

// The importer is constructed inside importFile, so its set-up is part of the time; the clearing
// and the counting are not.
void BM_Import(benchmark::State &state, ImportBooksBench *b, bool xlsx)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearDay(*b);
        bench::coldHeap();
        state.ResumeTiming();
        importFile(*b, xlsx ? b->xlsx : b->csv);
        state.PauseTiming();
        checkDay(*b);
        // The benchmark loop stops the clock itself after the last pass, so each pass has to hand
        // it back running.
        state.ResumeTiming();
    }
}

// The peer an engineer would write: the rows already parsed, one prepared INSERT per row.
void BM_BulkInsert(benchmark::State &state, ImportBooksBench *b)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearDay(*b);
        bench::coldHeap();
        state.ResumeTiming();
        const Database &db = b->svc->database();
        // Beginning the transaction, preparing the statement and committing are all inside the
        // timed stretch.
        fundhost::WriteTransaction tx(db);
        QSqlQuery q = db.prepare(QStringLiteral(
            "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
            " en_fv_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const auto &r : b->rows) {
            q.bindValue(0, b->combi);
            q.bindValue(1, r[0]);
            q.bindValue(2, b->day);
            // r[0] is the security, so amount i sits in r[1 + i] and goes to placeholder 3 + i:
            // the quantity r[1] to 3, the last amount r[5] to 7.
            for (int i = 0; i < 5; ++i)
                q.bindValue(3 + i, r[std::size_t(1 + i)]);
            if (!q.exec())
                std::exit(1);
        }
        tx.commit();
        state.PauseTiming();
        checkDay(*b);
        state.ResumeTiming();
    }
}

} // namespace

std::unique_ptr<ImportBooksBench> makeImportBench(const QDate &day, int size)
{
    auto b = std::make_unique<ImportBooksBench>();
    b->size = size;
    b->books = b->dir.filePath(QStringLiteral("import.db"));
    QString error;
    {
        auto db = Database::open(fundhost::DatabaseSettings::sqliteFile(b->books), &error, Database::Create::IfMissing);
        if (!db) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return nullptr;
        }
        fundhost::DemoOptions o;
        o.businessDate = day;
        o.today = day;
        o.bigPortfolioSize = size;
        fundhost::generateDemoData(*db, o);
        // The service takes over the database here and db is empty afterwards, which is why the
        // code below asks the service for it.
        b->svc = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
    }
    const Database &db = b->svc->database();
    // The files are dated two calendar days after the demo's business date. This day number and
    // dayText further down must stay the same date.
    b->day = qint64(plat::toDayNumber(day.addDays(2)));
    QSqlQuery c = db.prepare(QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = 1 AND vc_code = 'ZH109'"));
    Database::exec(c);
    c.next();
    b->combi = c.value(0).toLongLong();
    // Ends the read now, so that no open SELECT lingers on the connection while the files are
    // made.
    c.finish();

    // The custodian's file of the next day: every quantity a lot larger, the rest as it was.
    QFile csv(b->csv = b->dir.filePath(QStringLiteral("positions.csv")));
    plat::XlsxWriter xlsx(b->xlsx = b->dir.filePath(QStringLiteral("positions.xlsx")));
    if (!csv.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(b->csv));
        return nullptr;
    }
    const QString dayText = day.addDays(2).toString(Qt::ISODate);
    const QStringList titles = {QStringLiteral("基金代码"), QStringLiteral("组合编码"), QStringLiteral("证券代码"),
                                QStringLiteral("市场类别"), QStringLiteral("业务日期"), QStringLiteral("持仓数量"),
                                QStringLiteral("成本"),     QStringLiteral("应收利息"), QStringLiteral("利息调整"),
                                QStringLiteral("公允价值变动")};
    // The UTF-8 byte order mark comes first, since the titles are not ASCII and a reader could
    // otherwise take the file for another encoding.
    csv.write("\xEF\xBB\xBF" + titles.join(u',').toUtf8() + "\r\n");
    xlsx.startSheet(QStringLiteral("持仓"), {{10, true}, {10, true}, {12, true}});
    QList<Cell> titleCells;
    for (const QString &t : titles)
        titleCells << Cell::ofText(t);
    xlsx.addRow(titleCells, true);
    // There is no date in the filter, so every ledger row of the portfolio is taken. The count
    // after the loop therefore matches only if the portfolio holds one row per generated position.
    QSqlQuery p = db.prepare(QStringLiteral(
        "SELECT p.l_security, s.vc_code, s.l_sclb, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust, p.en_fv_change"
        " FROM positions p JOIN securities s ON s.l_id = p.l_security WHERE p.l_combi = ? ORDER BY p.l_security"));
    Database::exec(p, {b->combi});
    QByteArray chunk;
    while (p.next()) {
        std::array<qint64, 6> r{};
        r[0] = p.value(0).toLongLong();
        for (int i = 0; i < 5; ++i)
            r[std::size_t(1 + i)] = p.value(3 + i).toLongLong();
        // Adds 100 whole units, 1,000,000 as stored. The changed value goes into rows as well as
        // into both files, so the bulk insert writes the same figures as the imports.
        r[1] += 100 * kUnit;
        b->rows.push_back(r);
        const QString code = p.value(1).toString(), market = p.value(2).toString();
        // A single arg call with all eight strings substitutes them in one pass, so a percent sign
        // inside a code is not taken for a placeholder.
        chunk += QStringLiteral("100001,ZH109,%1,%2,%3,%4,%5,%6,%7,%8\r\n")
                     .arg(code, market, dayText, units(r[1]), units(r[2]), units(r[3]), units(r[4]), units(r[5]))
                     .toUtf8();
        // Written out in pieces of about 1 MiB, so the CSV text of a million rows is never held in
        // memory at once.
        if (chunk.size() > (1 << 20)) {
            csv.write(chunk);
            chunk.clear();
        }
        // Codes are text cells, which keeps leading zeros. The amounts use the same decimal
        // strings as the CSV, so both files carry equal values.
        const Cell cells[] = {Cell::ofText(QStringLiteral("100001")), Cell::ofText(QStringLiteral("ZH109")), Cell::ofText(code),
                              Cell::ofNumber(market), Cell::ofDate(b->day), Cell::ofNumber(units(r[1])),
                              Cell::ofNumber(units(r[2])), Cell::ofNumber(units(r[3])), Cell::ofNumber(units(r[4])),
                              Cell::ofNumber(units(r[5]))};
        xlsx.addRow(cells);
    }
    // Writes the rest that stayed under the limit. Both files must be complete before their sizes
    // are read below.
    csv.write(chunk);
    csv.close();
    if (!xlsx.finish()) {
        std::fprintf(stderr, "%s\n", qPrintable(xlsx.error()));
        return nullptr;
    }
    if (int(b->rows.size()) != size) {
        std::fprintf(stderr, "expected %d positions, found %zu\n", size, b->rows.size());
        return nullptr;
    }
    std::printf("import files: %d positions, CSV %.0f MB, XLSX %.0f MB\n", size, double(QFileInfo(b->csv).size()) / 1e6,
                double(QFileInfo(b->xlsx).size()) / 1e6);
    return b;
}

// The benchmarks keep the address of bench, which must therefore live until they have run. One
// iteration is one whole file; repetitions supply the spread.
void registerImportBenchmarks(ImportBooksBench &bench, int repetitions)
{
    for (const auto &[name, xlsx] : {std::pair{"ImportCsv", false}, {"ImportXlsx", true}})
        benchmark::RegisterBenchmark(name, BM_Import, &bench, xlsx)
            ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ImportBulkInsert", BM_BulkInsert, &bench)
        ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Works on the books it is given and leaves the imported rows in them, so the caller passes a
// copy.
int runImportPeakChild(const QString &books, const QString &file)
{
    QString error;
    auto svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(books), QStringLiteral("admin"), &error);
    if (!svc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    fundhost::BooksImport import(svc->database(), svc->userCode());
    // Reset only after the books are open and the importer exists; otherwise a peak reached during
    // start-up could be reported as the import's.
    if (!bench::resetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak resident memory\n");
        return 1;
    }
    const qint64 before = bench::statusBytes("VmRSS");
    const fundhost::ImportReport r = import.run({file}, false);
    const qint64 peak = bench::statusBytes("VmHWM");
    if (!r.written) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text().left(4000)));
        return 1;
    }
    // measureImportPeak splits this line at the spaces and expects exactly three fields, so the
    // format has to change on both sides together.
    std::printf("import_peak %lld %lld\n", peak - before, QFileInfo(file).size());
    return 0;
}

double measureImportPeak(const QString &exe, ImportBooksBench &bench, const QString &file, int runs)
{
    // Clearing once is enough: the children import into copies, and the original stays without the
    // day's rows.
    clearDay(bench);
    double worst = 0, best = 0;
    const QString copy = bench.dir.filePath(QStringLiteral("peak.db"));
    for (int i = 0; i < runs; ++i) {
        // QFile::copy refuses to overwrite, so the copy of the previous run has to go first.
        QFile::remove(copy);
        if (!QFile::copy(bench.books, copy))
            return 0;
        QProcess p;
        p.start(exe, {QStringLiteral("--import-peak-child"), copy, file});
        // Waits up to 30 minutes per child.
        if (!p.waitForFinished(1800000) || p.exitCode() != 0) {
            std::fprintf(stderr, "import peak child failed: %s\n", p.readAllStandardError().constData());
            return 0;
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3 || f[0] != "import_peak")
            return 0;
        const double peak = f[1].toDouble(), size = f[2].toDouble();
        // With 300 MB added for a 100 MB file the ratio is 3. An empty file gives 0, the value
        // also returned on failure.
        const double r = size > 0 ? peak / size : 0;
        std::printf("import peak, %s: %.0f MB above the start for a %.0f MB file (%.2f)\n",
                    qPrintable(QFileInfo(file).fileName()), peak / 1e6, size / 1e6, r);
        worst = std::max(worst, r);
        best = i == 0 ? r : std::min(best, r);
    }
    std::printf("import peak ratio over %d runs: min %.2f max %.2f\n", runs, best, worst);
    return worst;
}

} // namespace benchfund
