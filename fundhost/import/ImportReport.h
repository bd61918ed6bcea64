#pragma once
// What an import found and did, for the operator: per kind of record the rows read and what
// would be (or was) added, changed and left unchanged, examples of the changes, and every
// problem with its place (file or sheet, row, column) and its reason in Chinese.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace fundhost {

enum class ImportKind { AccountSets, Portfolios, Securities, Prices, Positions };
inline constexpr int kImportKinds = 5;

// "账套", "投资组合", "证券", "收盘价", "持仓": also the sheet names of the template.
QString importKindName(ImportKind kind);

struct ImportProblem {
    QString where;  // "持仓.csv", "books.xlsx 工作表“持仓”"
    qint64 row = 0; // 0: the file or sheet as a whole
    QString column; // "C 列（证券代码）", empty when no one column
    QString reason;
    QString text() const;
};

struct ImportCounts {
    qint64 rows = 0;      // data rows read
    qint64 added = 0;
    qint64 changed = 0;
    qint64 unchanged = 0;
    qint64 closedOut = 0; // positions the books hold that a portfolio's day in the file leaves out: set to 0
};

struct ImportReport {
    bool dryRun = false;
    bool written = false;   // the books were changed in one transaction
    bool cancelled = false; // nothing was written
    QStringList sources;    // per file or sheet: what it was read as
    std::array<ImportCounts, kImportKinds> counts{};
    QList<ImportProblem> problems;
    qint64 moreProblems = 0; // problems found beyond those listed
    QStringList changes;     // examples of what changes
    qint64 moreChanges = 0;

    bool hasProblems() const { return !problems.isEmpty() || moreProblems > 0; }
    qint64 totalChanges() const;
    // The report as the command line prints it.
    QString text() const;
    // One line: "已导入：新增 3 条，修改 1 条，未变 20 条" and the like.
    QString outcome() const;
};

} // namespace fundhost
