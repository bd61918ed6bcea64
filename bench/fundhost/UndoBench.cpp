/*
 * Times the undo of a transfer against books that are opened once and shared by all iterations.
 * Opening fills in the service, the day and the ledger's row count, and registering passes a
 * pointer to them. Each iteration then books a transfer, looks up its id and undoes it.
 */
#include "bench/fundhost/UndoBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchfund {

namespace {

// A negative return means failure: its text goes to stderr and the whole process ends, so no time
// is reported for a half-done iteration.
void callOrExit(UndoBooks &b, const QString &method, const QString &param)
{
    plat::Variant result;
    QString text;
    if (b.svc->call(method, param, result, text) < 0) {
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(b.label), qPrintable(method), qPrintable(text));
        std::exit(1);
    }
}

void BM_Undo40(benchmark::State &state, UndoBooks *b)
{
    for (auto _ : state) {
        state.PauseTiming();
        callOrExit(*b, QStringLiteral("CombiCC_record"), QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" ywrq=\"%1\" />").arg(b->day));
        callOrExit(*b, QStringLiteral("CombiCC_ZC"),
                   QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH101\" FundID_ZR=\"2\" a_l_jgtype=\"2\" ywrq=\"%1\" />").arg(b->day));
        // The highest l_id is taken as the transfer just booked, so nothing else may book here
        // during the run.
        QSqlQuery q = b->svc->database().prepare(QStringLiteral("SELECT MAX(l_id), MAX(l_lines) FROM transfers"));
        fundhost::Database::exec(q);
        q.next();
        const qint64 id = q.value(0).toLongLong();
        // Ends the SELECT before the undo writes, leaving no read cursor open.
        q.finish();
        state.ResumeTiming();
        callOrExit(*b, QStringLiteral("CombiZC_Undo"), QStringLiteral("<Param TransferID=\"%1\" />").arg(id));
    }
}

} // namespace

std::unique_ptr<UndoBooks> openUndoBooks(const QString &label, const QString &file, const QDate &day)
{
    auto b = std::make_unique<UndoBooks>();
    b->label = label;
    b->day = qint64(plat::toDayNumber(day));
    QString error;
    b->svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(file), QStringLiteral("admin"), &error);
    if (!b->svc) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(label), qPrintable(error));
        return nullptr;
    }
    QSqlQuery q = b->svc->database().prepare(QStringLiteral("SELECT COUNT(*) FROM positions"));
    fundhost::Database::exec(q);
    b->ledgerRows = q.next() ? q.value(0).toLongLong() : 0;
    return b;
}

void registerUndoBenchmark(UndoBooks &books, int repetitions)
{
    // Only the address is kept, so books must outlive the benchmark run.
    benchmark::RegisterBenchmark(("Undo40/" + books.label.toStdString()).c_str(), BM_Undo40, &books)
        ->Iterations(10)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace benchfund
