/*
 * Times the transfer of one big portfolio between two account sets, its reversal and its red
 * entry, next to the same transfer written as plain set-based SQL. makeTransferBooks creates the
 * books, records the holdings and saves both portfolios' ledger rows in bench_positions. Each
 * iteration first calls restore, which rebuilds the starting state from that table, so the
 * benchmarks do not depend on the order they run in. Row counts checked with the clock stopped end
 * the process if a step did not do its full work.
 */
#include "bench/fundhost/TransferBench.h"

#include "fundhost/DemoData.h"

#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace benchfund {

namespace {

using fundhost::Database;

void run(const Database &db, const QString &sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery q = db.prepare(sql);
    Database::exec(q, values);
}

// Gives 0 when there is no row and also when the value is NULL. It also serves the INSERT with
// RETURNING below, which yields its new id like a query.
qint64 scalar(const Database &db, const QString &sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery q = db.prepare(sql);
    Database::exec(q, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Puts both portfolios' ledger and the holdings back as they were before the first transfer.
// The journal keeps its entries (their history cannot be removed): what an entry left
// booked goes, and it stays listed without lines.
void restore(TransferBooks &b)
{
    const Database &db = b.svc->database();
    {
        // The transfer tables are emptied without a filter, so these books must belong to the
        // benchmark alone. Everything happens in one transaction, and no half-restored state can
        // be left behind by a failing statement.
        fundhost::WriteTransaction tx(db);
        run(db, QStringLiteral("DELETE FROM transfer_legs"));
        run(db, QStringLiteral("DELETE FROM transfer_lines"));
        run(db, QStringLiteral("DELETE FROM reversed_lines"));
        run(db, QStringLiteral("DELETE FROM red_lines"));
        // Cuts the links from entries to the ones that reversed them, for the journal rows
        // themselves stay.
        run(db, QStringLiteral("UPDATE transfers SET l_reversed_by = NULL WHERE l_reversed_by IS NOT NULL"));
        // Opens the recorded holdings again. A transfer picks up holdings with c_finish '0', so
        // without this the next one would find nothing to move.
        run(db, QStringLiteral("UPDATE holdings SET c_finish = '0', l_transfer = NULL WHERE l_transfer IS NOT NULL"));
        run(db, QStringLiteral("UPDATE transfers SET c_state = '2' WHERE c_state <> '2'"));
        run(db, QStringLiteral("DELETE FROM positions WHERE l_combi IN (?, ?)"), {b.giving, b.receiving});
        // SELECT * fits because bench_positions was created from the same table and has its
        // columns in the same order. The old rows must be deleted first, or they would be there
        // twice.
        run(db, QStringLiteral("INSERT INTO positions SELECT * FROM bench_positions"));
        // Committed before the vacuum below, which PostgreSQL refuses to run inside a transaction.
        tx.commit();
    }
    // The server keeps the dead rows until they are vacuumed; a user's books would not carry
    // a hundred thousand of them per transfer.
    if (db.dialect() == fundhost::Dialect::Postgres)
        db.execDirect(QStringLiteral("VACUUM ANALYZE positions, holdings, transfers, transfer_lines, transfer_legs,"
                                     " reversed_lines, red_lines"));
}

// Each holding makes two legs, one for the giving and one for the receiving portfolio: 100,000
// holdings need 200,000 legs. Counting the whole table works only because restore has emptied it.
void checkTransferred(TransferBooks &b)
{
    const qint64 n = scalar(b.svc->database(), QStringLiteral("SELECT COUNT(*) FROM transfer_legs"));
    if (n != 2 * qint64(b.size)) {
        std::fprintf(stderr, "%s: expected %d legs, found %lld\n", qPrintable(b.label), 2 * b.size, n);
        std::exit(1);
    }
}

void BM_Transfer(benchmark::State &state, TransferBooks *b)
{
    // The day goes in as a day number, the form in which the books store it.
    const QString param = QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH109\" FundID_ZR=\"2\" a_l_jgtype=\"2\" ywrq=\"%1\" />")
                              .arg(b->day);
    for (auto _ : state) {
        state.PauseTiming();
        restore(*b);
        state.ResumeTiming();
        plat::Variant result;
        QString text;
        if (b->svc->call(QStringLiteral("CombiCC_ZC"), param, result, text) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::exit(1);
        }
        state.PauseTiming();
        // Checked in every iteration, so a transfer that moved only some of the holdings cannot
        // pass as a quick one.
        checkTransferred(*b);
        state.ResumeTiming();
    }
}

// The reversal of that transfer: each iteration books it first, with the clock stopped.
void BM_Undo(benchmark::State &state, TransferBooks *b)
{
    const QString param = QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH109\" FundID_ZR=\"2\" a_l_jgtype=\"2\" ywrq=\"%1\" />")
                              .arg(b->day);
    auto call = [b](const QString &method, const QString &text) {
        plat::Variant result;
        QString message;
        if (b->svc->call(method, text, result, message) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::exit(1);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        restore(*b);
        call(QStringLiteral("CombiCC_ZC"), param);
        checkTransferred(*b);
        // The journal still lists the entries of earlier iterations, so the highest id picks the
        // transfer just booked.
        const qint64 id = scalar(b->svc->database(), QStringLiteral("SELECT MAX(l_id) FROM transfers"));
        state.ResumeTiming();
        call(QStringLiteral("CombiZC_Undo"), QStringLiteral("<Param TransferID=\"%1\" />").arg(id));
        state.PauseTiming();
        // The reversal must take back both legs of every holding, and restore left none from
        // before, so the table has to be empty.
        if (scalar(b->svc->database(), QStringLiteral("SELECT COUNT(*) FROM transfer_legs")) != 0) {
            std::fprintf(stderr, "%s: the reversal left legs behind\n", qPrintable(b->label));
            std::exit(1);
        }
        state.ResumeTiming();
    }
}

// The red entry of that transfer on its own day, once a second user has verified it: each
// iteration books and verifies the transfer first, with the clock stopped.
void BM_RedEntry(benchmark::State &state, TransferBooks *b)
{
    const QString param = QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH109\" FundID_ZR=\"2\" a_l_jgtype=\"2\" ywrq=\"%1\" />")
                              .arg(b->day);
    QString error;
    // Opened once before the loop, so connecting the second user costs no measured time. It uses
    // the same settings and therefore the same books, over a service of its own.
    const std::unique_ptr<fundhost::FundServices> checker =
        fundhost::FundServices::open(b->svc->database().settings(), QStringLiteral("zhangsan"), &error);
    if (!checker) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    // Takes the service as a parameter, since the booking and the red entry go through one user
    // and the verification through the other.
    auto call = [](fundhost::FundServices &svc, const QString &method, const QString &text) {
        plat::Variant result;
        QString message;
        if (svc.call(method, text, result, message) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::exit(1);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        restore(*b);
        call(*b->svc, QStringLiteral("CombiCC_ZC"), param);
        checkTransferred(*b);
        const qint64 id = scalar(b->svc->database(), QStringLiteral("SELECT MAX(l_id) FROM transfers"));
        call(*checker, QStringLiteral("CombiZC_Verify"), QStringLiteral("<Param TransferID=\"%1\" />").arg(id));
        state.ResumeTiming();
        call(*b->svc, QStringLiteral("CombiZC_Reverse"), QStringLiteral("<Param TransferID=\"%1\" ywrq=\"%2\" />").arg(id).arg(b->day));
        state.PauseTiming();
        // One red line is expected for each holding. restore clears red_lines at the start of the
        // iteration, so lines of an earlier one are not counted.
        if (scalar(b->svc->database(), QStringLiteral("SELECT COUNT(*) FROM red_lines")) != qint64(b->size)) {
            std::fprintf(stderr, "%s: the red entry has the wrong lines\n", qPrintable(b->label));
            std::exit(1);
        }
        state.ResumeTiming();
    }
}

// The same transfer as a database developer would write it by hand: the journal row with
// its count and total, the lines and both legs by INSERT ... SELECT, the ledger rows on or
// after the day grown by the legs, the missing rows of the day started from the latest
// earlier ones, one update of the holdings.
void BM_TransferSetBased(benchmark::State &state, TransferBooks *b)
{
    const Database &db = b->svc->database();
    // Yields '0' if the portfolio already has a ledger row for the security on that day and '1' if
    // the transfer has to start one. The INSERT into positions further down relies on this mark.
    const QString started = QStringLiteral(
        "CASE WHEN EXISTS (SELECT 1 FROM positions x WHERE x.l_combi = %1 AND x.l_security = h.l_security"
        " AND x.l_date = h.l_date) THEN '0' ELSE '1' END");
    // A template for both legs: %1 is the portfolio, %2 the sign put before each amount, %3 the
    // expression above. The cast gives the bare placeholder in the select list a definite type.
    const QString legs = QStringLiteral(
        "INSERT INTO transfer_legs (l_transfer, l_combi, l_security, l_date, en_quantity, en_cost, en_interest,"
        " en_int_adjust, en_fv_change, c_started) SELECT CAST(? AS BIGINT), %1, h.l_security, h.l_date, %2h.en_quantity,"
        " %2h.en_cost, %2h.en_interest, %2h.en_int_adjust, %2h.en_fv_change, %3 FROM holdings h"
        " WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0'");
    const QString g = QString::number(b->giving), r = QString::number(b->receiving);
    for (auto _ : state) {
        state.PauseTiming();
        restore(*b);
        state.ResumeTiming();
        fundhost::WriteTransaction tx(db);
        // Changes nothing here, since makeTransferBooks has already added the portfolio, but a
        // transfer has to make sure of its target, so the statement is part of the time.
        run(db, QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH109', '指数增强组合')"
                               " ON CONFLICT (l_fund, vc_code) DO NOTHING"));
        // An aggregate without GROUP BY gives exactly one row, so the journal entry is written and
        // an id returned even with no open holdings; COALESCE then turns the missing sum into 0.
        const qint64 t = scalar(db, QStringLiteral(
            "INSERT INTO transfers (l_user, d_time, l_fund_from, l_fund_to, l_combi_from, l_combi_to, l_date,"
            " l_price_mode, l_lines, en_value) SELECT 1, '2026-12-21 00:00:00', 1, 2, ?, ?, ?, 2, COUNT(*),"
            " COALESCE(SUM(en_cost), 0) FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '0' RETURNING l_id"),
                                {b->giving, b->receiving, b->day, b->giving, b->day});
        run(db, QStringLiteral("INSERT INTO transfer_lines (l_transfer, l_holding, l_security, en_quantity, en_value)"
                               " SELECT CAST(? AS BIGINT), l_id, l_security, en_quantity, en_cost FROM holdings"
                               " WHERE l_combi = ? AND l_date = ? AND c_finish = '0'"),
            {t, b->giving, b->day});
        // The giving side gets negative amounts, the receiving side the same amounts unsigned.
        // Both inserts must precede the changes to positions, because c_started describes the
        // ledger as it was before the transfer.
        run(db, legs.arg(g, QStringLiteral("-"), started.arg(g)), {t, b->giving, b->day});
        run(db, legs.arg(r, QString(), started.arg(r)), {t, b->giving, b->day});
        // Grows the day's row and all later ones, as a ledger row holds the balance reached by its
        // day. This has to run before the INSERT that follows: a row started at 500 + 200 = 700
        // would otherwise be grown again to 900.
        run(db, QStringLiteral(
                    "UPDATE positions SET en_quantity = positions.en_quantity + g.en_quantity,"
                    " en_cost = positions.en_cost + g.en_cost, en_interest = positions.en_interest + g.en_interest,"
                    " en_int_adjust = positions.en_int_adjust + g.en_int_adjust,"
                    " en_fv_change = positions.en_fv_change + g.en_fv_change FROM transfer_legs g"
                    " WHERE g.l_transfer = ? AND g.l_combi = positions.l_combi AND g.l_security = positions.l_security"
                    " AND positions.l_date >= g.l_date"),
            {t});
        // Starts the missing rows of the day from the latest earlier balance plus the leg. With
        // 500 on an earlier day and a leg of -200 the new row holds 300; with no earlier row the
        // LEFT JOIN gives NULL and the row holds just the leg.
        run(db, QStringLiteral(
                    "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
                    " en_fv_change) SELECT g.l_combi, g.l_security, g.l_date, COALESCE(p.en_quantity, 0) + g.en_quantity,"
                    " COALESCE(p.en_cost, 0) + g.en_cost, COALESCE(p.en_interest, 0) + g.en_interest,"
                    " COALESCE(p.en_int_adjust, 0) + g.en_int_adjust, COALESCE(p.en_fv_change, 0) + g.en_fv_change"
                    " FROM transfer_legs g LEFT JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security"
                    " AND p.l_date = (SELECT MAX(q.l_date) FROM positions q WHERE q.l_combi = g.l_combi"
                    " AND q.l_security = g.l_security AND q.l_date < g.l_date)"
                    " WHERE g.l_transfer = ? AND g.c_started = '1'"),
            {t});
        // Comes last because the journal row, the lines and both legs all select holdings by
        // c_finish '0'; closing them sooner would leave those statements without rows.
        run(db, QStringLiteral("UPDATE holdings SET c_finish = '1', l_transfer = ? WHERE l_combi = ? AND l_date = ?"
                               " AND c_finish = '0'"),
            {t, b->giving, b->day});
        // Inside the timed stretch, as making the transfer durable is part of its cost.
        tx.commit();
        state.PauseTiming();
        checkTransferred(*b);
        state.ResumeTiming();
    }
}

} // namespace

// Needs fresh books: the second portfolio and bench_positions are created without allowing for
// existing ones, so a repeat on the same database fails. Errors are printed with the label, which
// tells several databases apart.
std::unique_ptr<TransferBooks> makeTransferBooks(const QString &label, const fundhost::DatabaseSettings &settings,
                                                 const QDate &day, int size)
{
    auto b = std::make_unique<TransferBooks>();
    b->label = label;
    b->size = size;
    b->day = qint64(plat::toDayNumber(day));
    QString error;
    auto db = Database::open(settings, &error, Database::Create::IfMissing);
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(label), qPrintable(error));
        return nullptr;
    }
    try {
        fundhost::DemoOptions o;
        o.businessDate = day;
        o.today = day;
        o.bigPortfolioSize = size;
        fundhost::generateDemoData(*db, o);
        b->svc = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
        const Database &d = b->svc->database();
        b->giving = scalar(d, QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = 1 AND vc_code = 'ZH109'"));
        run(d, QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH109', '指数增强组合')"));
        b->receiving = scalar(d, QStringLiteral("SELECT l_id FROM portfolios WHERE l_fund = 2 AND vc_code = 'ZH109'"));
        plat::Variant result;
        QString text;
        // Turns the portfolio's positions into the day's holdings, which are what the transfers
        // move.
        if (b->svc->call(QStringLiteral("CombiCC_record"),
                         QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH109\" ywrq=\"%1\" />").arg(b->day), result, text) < 0) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(label), qPrintable(text));
            return nullptr;
        }
        // Saved after the recording and before any transfer, so this copy is the state that
        // restore returns to. The ids are put into the text as numbers.
        d.execDirect(QStringLiteral("CREATE TABLE bench_positions AS SELECT * FROM positions WHERE l_combi IN (%1, %2)")
                         .arg(b->giving)
                         .arg(b->receiving));
        if (d.dialect() == fundhost::Dialect::Postgres) {
            // The books' own tables: the server's catalogues are not the test role's to vacuum.
            QSqlQuery q = d.prepare(QStringLiteral(
                "SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables WHERE schemaname = current_schema()"));
            // The query returns all table names of the current schema as one quoted,
            // comma-separated list, bench_positions included, ready to follow VACUUM ANALYZE. The
            // planner then has statistics for the rows just loaded.
            fundhost::Database::exec(q);
            if (q.next())
                d.execDirect(QStringLiteral("VACUUM ANALYZE ") + q.value(0).toString());
        }
    } catch (const fundhost::ServiceError &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(label), qPrintable(e.message()));
        return nullptr;
    }
    return b;
}

// Drops everything in the public schema, so the settings must name a database used for nothing
// else. error must not be null: it is written on failure and left alone on success.
bool wipeServerDatabase(const fundhost::DatabaseSettings &settings, QString *error)
{
    // The inner block ends the life of the connection object and its query before removeDatabase;
    // Qt warns that a connection is still in use if any copy of it remains.
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-wipe"));
        c.setHostName(settings.host);
        // Without a positive port the driver's default applies.
        if (settings.port > 0)
            c.setPort(settings.port);
        c.setDatabaseName(settings.name);
        c.setUserName(settings.user);
        c.setPassword(settings.password);
        if (c.open()) {
            QSqlQuery q(c);
            // The first statement silences the notices about each object the cascade drops. The
            // chain stops at the first failure, so lastError belongs to the statement that failed.
            ok = q.exec(QStringLiteral("SET client_min_messages = warning"))
                && q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) && q.exec(QStringLiteral("CREATE SCHEMA public"));
            if (!ok)
                *error = q.lastError().text();
        } else {
            *error = c.lastError().text();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-wipe"));
    return ok;
}

// The label ends each name, so the same benchmarks can be registered for several databases. books
// is kept by address and must live until the run is over.
void registerTransferBenchmarks(TransferBooks &books, int repetitions, bool withUndo)
{
    const std::string suffix = "/" + books.label.toStdString();
    // The reversal and the red entry are optional; each books a full transfer of its own before
    // the clock starts, which makes them longer to run than their figures show.
    if (withUndo) {
        benchmark::RegisterBenchmark(("Undo" + suffix).c_str(), BM_Undo, &books)
            ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("RedEntry" + suffix).c_str(), BM_RedEntry, &books)
            ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    // One iteration per repetition, because every pass needs its own restore. Real time is used so
    // that waiting for a database server counts as well.
    benchmark::RegisterBenchmark(("Transfer" + suffix).c_str(), BM_Transfer, &books)
        ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("TransferSetBased" + suffix).c_str(), BM_TransferSetBased, &books)
        ->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace benchfund
