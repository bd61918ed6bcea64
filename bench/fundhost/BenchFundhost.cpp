// The holdings methods on a 100,000-position portfolio against the bare database work of
// the same rows, measured in the same run on the same books:
//   "CombiCC_record"  vs a prepared INSERT loop of the same rows in one transaction
//   "CombiCC_List"    vs the plain SELECT of the same rows (every value read)
//   "CombiCC_List"    peak memory for 1,000,000 holdings in a fresh process against the
//                     answer's size (ListPeak.h)
//   "CombiCC_ZC"      at cost vs the same transfer as set-based statements by hand (TransferBench.h),
//                     on SQLite and, when FUNDHOST_TEST_PG_INI names a database it may wipe
//                     (scripts/with-postgres sets it), on PostgreSQL; and on PostgreSQL vs SQLite
//   "CombiZC_Undo"    of that transfer vs the transfer; of a 40-line transfer in books with a
//                     ledger of 1,000,000 rows vs 10,000 (UndoBench.h)
//   "CombiZC_Reverse" the red entry of that transfer, verified, vs the transfer
//   "CombiZC_List"    of a day of 50 transfers in books of 10,000 transfers vs 100 (JournalBench.h)
//   fundhost-call     printing the 1,000,000-holding list: the whole process's peak memory
//                     against the answer's size
//   the import        of 1,000,000 positions from CSV and from XLSX vs a prepared INSERT
//                     loop of the same rows, and its peak memory against the file (ImportBench.h)
// The record and list sides start from a day without generated lines. --quick uses 10,000
// positions (100,000 for the big books). No heap tuning: the figures are the program's as it
// runs.

#include "bench/common/BenchSupport.h"
#include "bench/fundhost/ImportBench.h"
#include "bench/fundhost/JournalBench.h"
#include "bench/fundhost/ListPeak.h"
#include "bench/fundhost/TransferBench.h"
#include "bench/fundhost/UndoBench.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Serves as business date and as today for the demo data, and as the day that is recorded and
// listed, so the figures do not depend on the date of the run.
const QDate kDay(2026, 12, 21);

// What the benchmark functions share. Members are destroyed in reverse order, so svc lets go of
// the database before dir removes the directory that holds its file.
struct Env {
    QTemporaryDir dir;
    std::unique_ptr<fundhost::FundServices> svc;
    qint64 combi = 0;
    qint64 day = 0;
    int size = 0;
    std::vector<std::array<qint64, 7>> rows; // security and the five amounts, from the ledger
};

// Benchmark functions receive only their State, so they reach the books through this pointer.
// main() sets it to its own local before the first use of db().
Env *env = nullptr;

fundhost::Database &benchBooks()
{
    return env->svc->database();
}

void clearDay()
{
    QSqlQuery q = benchBooks().prepare(QStringLiteral("DELETE FROM holdings WHERE l_combi = ? AND l_date = ?"));
    fundhost::Database::exec(q, {env->combi, env->day});
}

// "CombiCC_record" is given the day as a day number in ywrq, whereas the listing below passes an
// ISO date in YWRQ.
QString recordParam()
{
    return QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" ywrq=\"%1\" />").arg(env->day);
}

// Ends the program on a negative status, so that no figure comes from a failed call. Callers pass
// the same text to the call and to this function; as it is taken by reference, the message is read
// after the call has filled it.
void check(int status, const QString &text)
{
    if (status < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::exit(1);
    }
}

void BM_CombiCC_record(benchmark::State &state)
{
    for (auto _ : state) {
        // The clearing is kept out of the time. Each iteration needs it, as the lines of the
        // previous one would still be there.
        state.PauseTiming();
        clearDay();
        state.ResumeTiming();
        plat::Variant result;
        QString text;
        check(env->svc->call(QStringLiteral("CombiCC_record"), recordParam(), result, text), text);
    }
}

void BM_InsertLoop(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearDay();
        state.ResumeTiming();
        fundhost::WriteTransaction tx(benchBooks());
        QSqlQuery q = benchBooks().prepare(QStringLiteral(
            "INSERT INTO holdings (l_combi, l_date, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
            " en_fv_change, c_finish) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '0')"));
        for (const auto &r : env->rows) {
            q.bindValue(0, env->combi);
            q.bindValue(1, env->day);
            for (int i = 0; i < 6; ++i)
                q.bindValue(2 + i, r[std::size_t(i)]);
            if (!q.exec())
                std::exit(1);
        }
        tx.commit();
    }
}

// The listing benchmarks read one generation of the day, whichever ran before.
void ensureGenerated()
{
    QSqlQuery q = benchBooks().prepare(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_combi = ? AND l_date = ?"));
    fundhost::Database::exec(q, {env->combi, env->day});
    if (q.next() && q.value(0).toInt() == env->size)
        return;
    q.finish();
    clearDay();
    plat::Variant result;
    QString text;
    check(env->svc->call(QStringLiteral("CombiCC_record"), recordParam(), result, text), text);
}

void BM_CombiCC_List(benchmark::State &state)
{
    // Runs before the state loop and is therefore not timed.
    ensureGenerated();
    const QString param = QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" YWRQ=\"%1\" />")
                              .arg(kDay.toString(Qt::ISODate));
    for (auto _ : state) {
        plat::Variant result;
        QString text;
        check(env->svc->call(QStringLiteral("CombiCC_List"), param, result, text), text);
        benchmark::DoNotOptimize(result);
    }
}

void BM_PlainSelect(benchmark::State &state)
{
    ensureGenerated();
    for (auto _ : state) {
        // The statement "CombiCC_List" runs.
        QSqlQuery q = benchBooks().prepare(QStringLiteral(
            "SELECT h.l_id, s.vc_code, s.vc_name, s.l_sclb, s.l_tzlx, h.en_cost, h.en_quantity, s.vc_sx,"
            " h.en_interest, h.en_int_adjust, h.en_fv_change, s.vc_jsbz, h.c_finish"
            " FROM holdings h JOIN securities s ON s.l_id = h.l_security"
            " WHERE h.l_combi = ? AND h.l_date = ? ORDER BY h.l_security"));
        fundhost::Database::exec(q, {env->combi, env->day});
        qint64 n = 0;
        while (q.next()) {
            for (int i = 0; i < 13; ++i) {
                QVariant v = q.value(i);
                benchmark::DoNotOptimize(v);
            }
            ++n;
        }
        if (n != env->size)
            std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--list-peak-child") == 0)
        return benchfund::runListPeakChild(QString::fromLocal8Bit(argv[2]), QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));
    if (argc == 4 && std::strcmp(argv[1], "--import-peak-child") == 0)
        return benchfund::runImportPeakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const bool quick = bench::initialize(argc, argv, {}, {});

    Env e;
    env = &e;
    e.size = quick ? 10000 : 100000;
    {
        QString error;
        const auto settings = fundhost::DatabaseSettings::sqliteFile(e.dir.filePath(QStringLiteral("bench.db")));
        auto database = fundhost::Database::open(settings, &error, fundhost::Database::Create::IfMissing);
        if (!database) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        fundhost::DemoOptions o;
        o.businessDate = kDay;
        o.today = kDay;
        o.bigPortfolioSize = e.size;
        fundhost::generateDemoData(*database, o);
        e.svc = std::make_unique<fundhost::FundServices>(std::move(database), QStringLiteral("admin"));
    }
    e.day = qint64(plat::toDayNumber(kDay));
    {
        QSqlQuery q = benchBooks().prepare(QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = 1 AND vc_code = 'ZH109'"));
        fundhost::Database::exec(q);
        q.next();
        e.combi = q.value(0).toLongLong();
        QSqlQuery p = benchBooks().prepare(QStringLiteral(
            "SELECT l_security, en_quantity, en_cost, en_interest, en_int_adjust, en_fv_change FROM positions"
            " WHERE l_combi = ? ORDER BY l_security"));
        fundhost::Database::exec(p, {e.combi});
        while (p.next()) {
            std::array<qint64, 7> r{};
            for (int i = 0; i < 6; ++i)
                r[std::size_t(i)] = p.value(i).toLongLong();
            e.rows.push_back(r);
        }
    }
    if (int(e.rows.size()) != e.size) {
        std::fprintf(stderr, "expected %d positions, found %zu\n", e.size, e.rows.size());
        return 1;
    }

    const int iterations = quick ? 5 : 3;
    const int repetitions = 5;
    for (auto [name, fn] : {std::pair{"CombiCC_record", &BM_CombiCC_record}, {"InsertLoop", &BM_InsertLoop}})
        benchmark::RegisterBenchmark(name, fn)->Iterations(iterations)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (auto [name, fn] : {std::pair{"CombiCC_List", &BM_CombiCC_List}, {"PlainSelect", &BM_PlainSelect}})
        benchmark::RegisterBenchmark(name, fn)->Iterations(iterations)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

    // The transfers, each on books of its own.
    QTemporaryDir transferDir;
    std::unique_ptr<benchfund::TransferBooks> sqliteTransfer = benchfund::makeTransferBooks(
        QStringLiteral("SQLite"), fundhost::DatabaseSettings::sqliteFile(transferDir.filePath(QStringLiteral("transfer.db"))),
        kDay, e.size);
    if (!sqliteTransfer)
        return 1;
    benchfund::registerTransferBenchmarks(*sqliteTransfer, repetitions, true);
    std::unique_ptr<benchfund::TransferBooks> pgTransfer;
    const QString pgIni = qEnvironmentVariable("FUNDHOST_TEST_PG_INI");
    if (!pgIni.isEmpty()) {
        QString error;
        const fundhost::DatabaseSettings pg = fundhost::DatabaseSettings::fromIni(pgIni, &error);
        if (!error.isEmpty() || !pg.isPostgres() || !benchfund::wipeServerDatabase(pg, &error)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
            return 1;
        }
        pgTransfer = benchfund::makeTransferBooks(QStringLiteral("PostgreSQL"), pg, kDay, e.size);
        if (!pgTransfer)
            return 1;
        benchfund::registerTransferBenchmarks(*pgTransfer, 3, false);
    }

    // The journal listing in a small and a large journal.
    QTemporaryDir journalDir;
    std::unique_ptr<benchfund::JournalBooks> smallJournal = benchfund::makeJournalBooks(journalDir, 100);
    std::unique_ptr<benchfund::JournalBooks> largeJournal = benchfund::makeJournalBooks(journalDir, 10000);
    if (!smallJournal || !largeJournal)
        return 1;
    for (benchfund::JournalBooks *b : {smallJournal.get(), largeJournal.get()})
        benchfund::registerJournalBenchmark(*b, repetitions);

    // The big books (also listed for memory below) and small ones, for a 40-line reversal.
    QTemporaryDir bigDir;
    const int peakSize = quick ? 100000 : 1000000;
    const QString bigFile = bigDir.filePath(QStringLiteral("big.db")), smallFile = bigDir.filePath(QStringLiteral("small.db"));
    if (!benchfund::makeBigListBooks(bigFile, kDay, peakSize) || !benchfund::makeBigListBooks(smallFile, kDay, 6000))
        return 1;
    std::unique_ptr<benchfund::UndoBooks> smallUndo = benchfund::openUndoBooks(QStringLiteral("SmallBooks"), smallFile, kDay);
    std::unique_ptr<benchfund::UndoBooks> bigUndo = benchfund::openUndoBooks(QStringLiteral("BigBooks"), bigFile, kDay);
    if (!smallUndo || !bigUndo)
        return 1;
    std::printf("ledger rows: small books %lld, big books %lld\n", smallUndo->ledgerRows, bigUndo->ledgerRows);
    for (benchfund::UndoBooks *b : {smallUndo.get(), bigUndo.get()})
        benchfund::registerUndoBenchmark(*b, repetitions);

    // The import, on books of its own.
    const std::unique_ptr<benchfund::ImportBooksBench> importBench = benchfund::makeImportBench(kDay, quick ? 100000 : 1000000);
    if (!importBench)
        return 1;
    benchfund::registerImportBenchmarks(*importBench, 3);

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bigUndo.reset();
    smallUndo.reset();

    // Memory last, each run in a fresh process.
    const double listPeak = benchfund::measureListPeak(QCoreApplication::applicationFilePath(), bigFile, kDay, peakSize, 3);
    const double toolPeak = benchfund::measureCallToolPeak(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fundhost-call")), bigFile, kDay, 3);

    const double csvPeak = benchfund::measureImportPeak(QCoreApplication::applicationFilePath(), *importBench, importBench->csv, 2);
    const double xlsxPeak = benchfund::measureImportPeak(QCoreApplication::applicationFilePath(), *importBench, importBench->xlsx, 2);

    bench::printRatio("combicc_record_vs_insert_loop", reporter.ratio("CombiCC_record", "InsertLoop"), "<=", 3);
    bench::printRatio("combicc_list_vs_plain_select", reporter.ratio("CombiCC_List", "PlainSelect"), "<=", 2);
    bench::printRatio("transfer_vs_set_based", reporter.ratio("Transfer/SQLite", "TransferSetBased/SQLite"), "<=", 2);
    bench::printRatio("combicc_list_peak_rss_vs_answer", listPeak, "<=", 2);
    bench::printRatio("combizc_list_day_10k_vs_100_entries", reporter.ratio("JournalDay/10000", "JournalDay/100"), "<=", 1.5);
    bench::printRatio("undo_vs_transfer", reporter.ratio("Undo/SQLite", "Transfer/SQLite"), "<=", 1.2);
    bench::printRatio("red_entry_vs_transfer", reporter.ratio("RedEntry/SQLite", "Transfer/SQLite"), "<=", 1.5);
    bench::printRatio("undo_1m_books_vs_small_books", reporter.ratio("Undo40/BigBooks", "Undo40/SmallBooks"), "<=", 1.5);
    bench::printRatio("fundhost_call_list_peak_rss_vs_answer", toolPeak, "<=", 1.5);
    bench::printRatio("import_positions_csv_1m_vs_bulk_insert", reporter.ratio("ImportCsv", "ImportBulkInsert"), "<=", 2);
    bench::printRatio("import_xlsx_vs_csv", reporter.ratio("ImportXlsx", "ImportCsv"), "<=", 3);
    bench::printRatio("import_csv_peak_rss_vs_file", csvPeak, "<=", 2);
    bench::printRatio("import_xlsx_peak_rss_vs_file", xlsxPeak, "<=", 2);
    if (pgTransfer) {
        bench::printRatio("transfer_pg_vs_set_based",
                          reporter.ratio("Transfer/PostgreSQL", "TransferSetBased/PostgreSQL"), "<=", 2);
        bench::printRatio("transfer_pg_vs_sqlite", reporter.ratio("Transfer/PostgreSQL", "Transfer/SQLite"), "<=", 2);
    } else {
        std::printf("transfer_pg_vs_set_based, transfer_pg_vs_sqlite skipped: no PostgreSQL server"
                    " (run under scripts/with-postgres)\n");
    }
    return 0;
}
