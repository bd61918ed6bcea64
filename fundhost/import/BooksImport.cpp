/*
 * Imports a list of files into the books in one pass: the constructor resolves the user code to an
 * id, then all files are read into one ImportData and checked against the books, and the writer
 * runs only if no problem was found and something would change. A single ImportReport is passed
 * through reading and checking and collects their problems; it is sorted just before it is
 * returned. Reading happens once, while checking and writing repeat together when the database
 * reports a conflict.
 */
#include "fundhost/import/BooksImport.h"

#include "fundhost/import/ImportBooks.h"
#include "fundhost/import/ImportPositions.h"
#include "fundhost/import/ImportReading.h"
#include "fundhost/import/ImportWriting.h"

#include <QSqlQuery>

#include <optional>

namespace fundhost {

using namespace importing;

namespace {

// A transaction the server rolled back for a conflict runs again, a few times at most.
constexpr int kConflictAttempts = 3;

// The table name is put into the SQL text because a placeholder can only stand for a value, so
// pass fixed names, never input.
CodeList codeList(const Database &db, const QString &table, const QString &title)
{
    CodeList l;
    l.title = title;
    QSqlQuery q = db.prepare(QStringLiteral("SELECT l_code, vc_name FROM %1").arg(table));
    Database::exec(q);
    while (q.next()) {
        l.names.insert(q.value(0).toLongLong(), q.value(1).toString());
        l.byName.insert(q.value(1).toString(), q.value(0).toLongLong());
    }
    return l;
}

} // namespace

// An unknown code throws from here, outside the handlers in runChecked, so callers must catch
// ServiceError around construction too.
BooksImport::BooksImport(Database &db, const QString &userCode) : m_db(db)
{
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT l_id FROM users WHERE vc_code = ?"));
    Database::exec(q, {userCode});
    if (!q.next())
        throw ServiceError(QStringLiteral("用户“%1”不存在").arg(userCode));
    m_userId = q.value(0).toLongLong();
}

namespace {

// Problems by file and sheet in the order they were read, then by row, as the operator
// goes through the file.
void sortProblems(ImportReport &report)
{
    QHash<QString, qsizetype> order;
    // A place gets its rank when first seen and keeps it when seen again: places A, B, A give A 0
    // and B 1.
    for (const ImportProblem &p : std::as_const(report.problems))
        order.insert(p.where, order.value(p.where, order.size()));
    // The stable sort leaves several problems of one row in the order they were found.
    std::stable_sort(report.problems.begin(), report.problems.end(), [&order](const ImportProblem &a, const ImportProblem &b) {
        const qsizetype oa = order.value(a.where), ob = order.value(b.where);
        return oa != ob ? oa < ob : a.row < b.row;
    });
}

} // namespace

ImportReport BooksImport::run(const QStringList &files, bool dryRun, const ImportProgress &progressFn)
{
    ImportReport report = runChecked(files, dryRun, progressFn);
    sortProblems(report);
    return report;
}

ImportReport BooksImport::runChecked(const QStringList &files, bool dryRun, const ImportProgress &progressFn)
{
    ImportReport report;
    report.dryRun = dryRun;
    const Progress progress(progressFn);
    try {
        // A dry run only reads, so it may show what read-only books would take.
        if (!dryRun && m_db.isReadOnly())
            throw ServiceError(QStringLiteral("账簿为只读，不能导入"));
        const WaitBudget budget(m_db);
        const CodeList markets = codeList(m_db, QStringLiteral("markets"), QStringLiteral("市场类别"));
        const CodeList types = codeList(m_db, QStringLiteral("invest_types"), QStringLiteral("投资类型"));
        ImportData data;
        ImportReading reading(data, report, markets, types, progress);
        for (const QString &f : files)
            reading.readFile(f);
        // Kept so that each attempt starts with the reading problems alone; otherwise a retry
        // would list the checking problems of the failed attempt twice.
        const ImportReport read = report;

        for (int attempt = 1;; ++attempt) {
            report = read;
            try {
                // Checked inside the transaction that writes, so that nothing changes between.
                std::optional<WriteTransaction> tx;
                if (!dryRun)
                    tx.emplace(m_db);
                progress(QStringLiteral("正在核对账簿"), 0, 0);
                ImportBooks books(m_db, m_userId, data, report, markets, progress);
                books.checkAccountSets();
                books.checkPortfolios();
                books.checkSecurities();
                books.checkPrices();
                books.resolvePositions();
                ImportPositions positions(m_db, data, report, books, progress);
                positions.check(!dryRun);
                // Problems from reading count here as well, so one bad row in any file stops the
                // whole import.
                if (dryRun || report.hasProblems() || report.totalChanges() == 0)
                    return report; // rolled back: nothing was written
                ImportWriting(m_db, m_userId, data, books, positions, progress).write();
                progress(QStringLiteral("正在提交"), 0, 0);
                // tx is engaged here, since a dry run has already returned above.
                tx->commit();
                report.written = true;
                return report;
            } catch (const DatabaseError &e) {
                // Rolled back already (the transaction's scope ended); nothing half-done.
                if (e.kind() != DatabaseError::Kind::Conflict || attempt >= kConflictAttempts)
                    throw;
            }
        }
    } catch (const ImportCancelled &) {
        report.cancelled = true;
        report.written = false;
    } catch (const ServiceError &e) {
        report.written = false;
        // The failure becomes a report entry with row 0, as it belongs to no row of a file.
        report.problems.append(ImportProblem{QStringLiteral("账簿"), 0, {}, e.message()});
    }
    return report;
}

} // namespace fundhost
