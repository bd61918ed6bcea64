#pragma once
// The columns an import reads, by their titles as the host shows them (证券代码, 证券名称, …)
// in any order, and which kind of record a sheet holds: the kind its name names, or else the
// first kind whose required titles its title row has (a list exported from a host window
// reads back that way). Titles compare without spaces, case or the variant 帐 of 账.

#include "fundhost/import/ImportReport.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace fundhost::importing {

enum class Field {
    FundCode, FundId, FundName, FundType,
    CombiCode, CombiName,
    SecCode, SecName, Market, InvestType, Currency, Attribute,
    Day, Price,
    Quantity, Cost, Interest, IntAdjust, FvChange,
};
inline constexpr int kFields = int(Field::FvChange) + 1;

// The title the template writes and the messages name.
QString fieldTitle(Field f);

// Which cell of a row holds each field; -1 when the sheet has no such column.
struct ColumnMap {
    std::array<int, kFields> cell;
    ColumnMap() { cell.fill(-1); }
    int operator[](Field f) const { return cell[std::size_t(f)]; }
    bool has(Field f) const { return cell[std::size_t(f)] >= 0; }
};

// The fields a kind reads: those it needs (of each group one), and those it may have.
struct KindColumns {
    ImportKind kind;
    QList<QList<Field>> required; // each entry: one of these fields
    QList<Field> optional;
};
const KindColumns &kindColumns(ImportKind kind);
// The kinds in the order the template lists them and a title row is matched against.
std::span<const ImportKind> importKinds();

// The field of a title cell's text, if it is one.
std::optional<Field> fieldOfTitle(QStringView title);

struct HeaderMatch {
    std::optional<ImportKind> kind;
    ColumnMap columns;
    QStringList unused;     // titles that name no field of the kind
    QString problem;        // why the sheet cannot be read: a title twice, a column missing
};
// Reads a title row (cell texts in order) for the sheet of that name (empty for a CSV file).
HeaderMatch matchHeader(const QStringList &titles, const QString &sheetName);
// How many cells of a row are titles of fields: a title row has at least two.
int titleCount(const QStringList &cells);

} // namespace fundhost::importing
