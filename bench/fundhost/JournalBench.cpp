/*
 * Writes a journal of transfers straight into demo books and times the service call that lists a
 * single day of it. makeJournalBooks fills the tables in one transaction, each statement building
 * on rows of the ones before, and picks a day in the middle of the journal. BM_JournalDay then
 * repeats the same call on those books without changing the set-up. The books keep their file in
 * the caller's directory, so that directory has to outlive them.
 */
#include "bench/fundhost/JournalBench.h"

#include "fundhost/DemoData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchfund {

namespace {

// Both the number of portfolios in each set and the number of transfers per day, so each portfolio
// gives once a day. The portfolio codes have two digits, which limits this to 99.
constexpr int kPerDay = 50;
// Written into l_lines and also used as the LIMIT on securities; the two agree only while the demo
// data has at least this many securities.
constexpr int kLines = 40;

void run(const fundhost::Database &db, const QString &sql)
{
    QSqlQuery q = db.prepare(sql);
    fundhost::Database::exec(q);
}

void BM_JournalDay(benchmark::State &state, JournalBooks *b)
{
    // The one argument fills both dates, so the range asked for is a single day, given as a day
    // number.
    const QString param = QStringLiteral("<Param FundID=\"0\" BeginDate=\"%1\" EndDate=\"%1\" />").arg(b->day);
    for (auto _ : state) {
        plat::Variant result;
        QString text;
        if (b->svc->call(QStringLiteral("CombiZC_List"), param, result, text) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::exit(1);
        }
        // Keeps the compiler from dropping the unused answer.
        benchmark::DoNotOptimize(result);
    }
}

} // namespace

std::unique_ptr<JournalBooks> makeJournalBooks(const QTemporaryDir &dir, int entries)
{
    auto b = std::make_unique<JournalBooks>();
    QString error;
    // The count is part of the file name, so books of different sizes can share a directory.
    const auto settings =
        fundhost::DatabaseSettings::sqliteFile(dir.filePath(QStringLiteral("journal-%1.db").arg(entries)));
    auto db = fundhost::Database::open(settings, &error, fundhost::Database::Create::IfMissing);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    try {
        fundhost::DemoOptions o;
        o.businessDate = QDate(2026, 12, 21);
        o.today = o.businessDate;
        fundhost::generateDemoData(*db, o);
        // Day one of the journal. 10,000 transfers fill 200 days from here and end on 23 July
        // 2026, well before the demo's business date.
        const qint64 first = qint64(plat::toDayNumber(QDate(2026, 1, 5)));
        fundhost::WriteTransaction tx(*db);
        // Fifty portfolios in set 1, each transferring every day into its own in set 2.
        for (int fund : {1, 2})
            run(*db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                    " INSERT INTO portfolios (l_fund, vc_code, vc_name) SELECT %2, 'P' || substr('00' || i, -2),"
                                    " '基准组合' FROM n")
                         .arg(kPerDay)
                         .arg(fund));
        // Transfer i falls on day first + i / 50 and uses portfolio 1 + i % 50 on both sides: i =
        // 57 is the second day and P08. Every i ending in 9 is stored as reversed, which makes 5
        // of the 50 on each day. The value starts at 0 and is summed up later.
        run(*db, QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1)"
                     " INSERT INTO transfers (l_user, d_time, l_fund_from, l_fund_to, l_combi_from, l_combi_to, l_date,"
                     " l_price_mode, l_lines, en_value, c_state, l_undoer, d_undo)"
                     " SELECT 1, '2026-12-21 10:00:00', 1, 2, f.l_id, t.l_id, %2 + i / %3, 2, %4, 0,"
                     " CASE WHEN i % 10 = 9 THEN '2' ELSE '0' END, CASE WHEN i % 10 = 9 THEN 1 END,"
                     " CASE WHEN i % 10 = 9 THEN '2026-12-21 11:00:00' END FROM n"
                     " JOIN portfolios f ON f.l_fund = 1 AND f.vc_code = 'P' || substr('00' || (1 + i % %3), -2)"
                     " JOIN portfolios t ON t.l_fund = 2 AND t.vc_code = f.vc_code ORDER BY i")
                     .arg(entries)
                     .arg(first)
                     .arg(kPerDay)
                     .arg(kLines));
        const QString securities = QStringLiteral("(SELECT l_id FROM securities ORDER BY l_id LIMIT %1)").arg(kLines);
        // Joins every standing transfer with all 40 securities: 100 transfers leave 90 standing
        // and so 3,600 holdings. They are stored as finished and tied to their transfer.
        run(*db, QStringLiteral("INSERT INTO holdings (l_combi, l_date, l_security, en_quantity, en_cost, en_interest,"
                                " en_int_adjust, en_fv_change, c_finish, l_transfer)"
                                " SELECT t.l_combi_from, t.l_date, s.l_id, 1000000, 25000000 + s.l_id, 0, 0, 0, '1', t.l_id"
                                " FROM transfers t, %1 s WHERE t.c_state = '0' ORDER BY t.l_id, s.l_id")
                     .arg(securities));
        // Reads the holdings just inserted through l_transfer, so it cannot come before them.
        run(*db, QStringLiteral("INSERT INTO transfer_lines (l_transfer, l_holding, l_security, en_quantity, en_value)"
                                " SELECT l_transfer, l_id, l_security, en_quantity, en_cost FROM holdings"
                                " WHERE l_transfer IS NOT NULL"));
        // The step above creates no holdings for reversed transfers, so the holding number here is
        // simply the security's id.
        run(*db, QStringLiteral("INSERT INTO reversed_lines (l_transfer, l_holding, l_security, en_quantity, en_cost,"
                                " en_interest, en_int_adjust, en_fv_change, en_value)"
                                " SELECT t.l_id, s.l_id, s.l_id, 1000000, 25000000, 0, 0, 0, 25000000 FROM transfers t, %1 s"
                                " WHERE t.c_state = '2'")
                     .arg(securities));
        // Needs the lines in place, as the total is their sum. Only standing transfers have rows
        // in transfer_lines; the filter keeps the others from being set to NULL.
        run(*db, QStringLiteral("UPDATE transfers SET en_value = (SELECT SUM(en_value) FROM transfer_lines l"
                                " WHERE l.l_transfer = transfers.l_id) WHERE c_state = '0'"));
        run(*db, QStringLiteral("INSERT INTO journal_events (l_transfer, vc_method, vc_to, l_user, d_time)"
                                " SELECT l_id, 'CombiCC_ZC', '0', 1, d_time FROM transfers ORDER BY l_id"));
        // Committed before the database is handed to the service, which opens its work on complete
        // books.
        tx.commit();
        // The middle of the journal: first + 1 for 100 entries, first + 100 for 10,000. Either way
        // it is a full day of 50 transfers.
        b->day = first + entries / kPerDay / 2;
        b->entries = entries;
        b->svc = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
    } catch (const fundhost::ServiceError &e) {
        std::fprintf(stderr, "journal books: %s\n", qPrintable(e.message()));
        return nullptr;
    }
    return b;
}

// The entry count in the name tells the sizes apart in the results. Each repetition averages 20
// listings; books is kept by address and must outlive the run.
void registerJournalBenchmark(JournalBooks &books, int repetitions)
{
    benchmark::RegisterBenchmark(("JournalDay/" + std::to_string(books.entries)).c_str(), BM_JournalDay, &books)
        ->Iterations(20)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace benchfund
