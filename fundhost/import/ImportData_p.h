#pragma once
// The records an import read, before the books are looked at, and what the steps of an
// import share: the problems found so far (kept to a number an operator can read) and the
// progress with its cancel. Not part of the import's interface.

#include "fundhost/import/CodePool.h"
#include "fundhost/import/ImportColumns.h"
#include "fundhost/import/ImportReport.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fundhost::importing {

// Where rows came from: a CSV file, or a sheet of a workbook.
struct Source {
    QString where;
    bool workbook = false; // columns named A, B, … rather than counted
    ColumnMap columns;     // known once its title row is read
};

// An account set as a row names it: by its code, its id, or both.
struct SetRef {
    QString code;
    qint64 id = 0;
    bool operator==(const SetRef &o) const { return code == o.code && id == o.id; }
};

struct RowRef {
    quint32 row = 0;
    quint16 source = 0;
};

struct AccountSetRow : RowRef {
    QString code, name;
    int type = 1; // 1 fund, 2 management
    qint64 id = 0; // 0: the books choose
};

struct PortfolioRow : RowRef {
    SetRef set;
    QString code, name;
};

struct SecurityRow : RowRef {
    quint32 code = 0; // in ImportData::codes
    int market = 0, type = 0;
    QString name;
    std::optional<QString> currency, attribute; // absent columns leave the books' as they are
};

struct PriceRow : RowRef {
    quint32 code = 0;
    qint32 market = 0; // 0: not given
    qint32 day = 0;
    qint64 price = 0;
    qint64 security = 0; // resolved
};

// Kept small: a custodian file has a million of them.
struct PositionRow : RowRef {
    qint16 market = 0;
    qint8 action = 0; // what the import does with it: see ImportPositions
    quint32 portfolio = 0; // in ImportData::positionPortfolios
    quint32 code = 0;
    qint32 day = 0;
    qint64 security = 0; // resolved
    qint64 amounts[5] = {}; // quantity, cost, accrued interest, interest adjustment, fair-value change
};

struct PortfolioRef {
    SetRef set;
    QString code;
};

struct ImportData {
    std::vector<Source> sources;
    std::vector<AccountSetRow> accountSets;
    std::vector<PortfolioRow> portfolios;
    std::vector<SecurityRow> securities;
    std::vector<PriceRow> prices;
    std::vector<PositionRow> positions;
    std::vector<PortfolioRef> positionPortfolios;
    QHash<QString, quint32> positionPortfolioIndex;
    CodePool codes; // security codes of every kind
    bool date1904 = false;
};

// Thrown when the operator cancels; nothing has been written.
struct ImportCancelled : std::exception {};

// The problems found, at most kListed of them listed, the rest counted.
class Problems {
public:
    static constexpr int kListed = 2000;
    explicit Problems(ImportReport &report) : m_report(report) {}
    void add(const Source &source, qint64 row, const QString &column, const QString &reason);
    void add(const ImportData &data, const RowRef &at, const QString &column, const QString &reason)
    {
        add(data.sources[at.source], at.row, column, reason);
    }
    bool any() const { return m_report.hasProblems(); }

private:
    ImportReport &m_report;
};

// "C 列（证券代码）" in a workbook, "第 3 列（证券代码）" in a CSV file.
QString columnText(const Source &source, int cell, const QString &title);
inline QString columnText(const ImportData &data, const RowRef &at, Field f)
{
    const Source &s = data.sources[at.source];
    return columnText(s, s.columns[f], fieldTitle(f));
}

// Told how far a step is; throws ImportCancelled when the operator cancelled.
using ProgressFn = std::function<bool(const QString &phase, qint64 done, qint64 total)>;
class Progress {
public:
    explicit Progress(const ProgressFn &fn) : m_fn(fn) {}
    void operator()(const QString &phase, qint64 done, qint64 total) const
    {
        if (m_fn && !m_fn(phase, done, total))
            throw ImportCancelled();
    }

private:
    const ProgressFn &m_fn;
};

// Rows between two progress reports.
inline constexpr int kProgressStep = 8192;

} // namespace fundhost::importing
