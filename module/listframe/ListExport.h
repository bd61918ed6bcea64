#pragma once
// The list as the operator sees it, written out to a spreadsheet: the grid's visible
// columns that show a field, in their order, their titles as captions, pick-list columns
// as their captions, the rows in the data set's current sort and filter (or the chosen
// ones among them). A column that shows amounts of several currencies as one text becomes
// a number column per currency. The writers and what they make of each kind of value are
// the platform's (platform/sheets/ExportWriter.h); this is what the grid gives them, under
// the names the list frame and its windows use.
//
// Rows are read from a read-only clone of the data set's record set, so the grid's current
// record never moves and a reload meanwhile does not disturb the export, and each row is
// written as it is read: memory does not grow with the rows.

#include "platform/sheets/ExportTable.h"
#include "platform/sheets/ExportWriter.h"

#include <QList>
#include <QString>

#include <functional>

namespace plat {
class ColumnEh;
class DBGridEh;
} // namespace plat

namespace duredoz {

// The grid's visible columns that show a field of its data set, in their order: what an
// export or a copy of rows writes (the selection column, with no field, is left out).
QList<plat::ColumnEh *> ExportedColumns(const plat::DBGridEh &Grid);

// A text as a spreadsheet must read it (see plat::defusedText).
inline QString DefusedText(const QString &Text) { return plat::defusedText(Text); }
inline bool NeedsDefusing(QStringView Text) { return plat::needsDefusing(Text); }

// For a column's field, the prefix of the number fields that carry its amounts per
// currency ("en_hj_" for "en_hj_CNY"); empty for an ordinary column.
using TCurrencyPrefix = std::function<QString(const QString &Field)>;

// A frozen copy of what the grid shows, decided once: columns, their kinds and formats,
// and the rows' order. Reading rows later reads the values of that moment's rows.
class TListSnapshot : public plat::ExportTable {
public:
    // Without an open data set: the columns and no rows. Columns that CurrencyPrefix gives
    // a prefix for are replaced by one number column per currency, CNY first.
    explicit TListSnapshot(const plat::DBGridEh &Grid, const TCurrencyPrefix &CurrencyPrefix = {});
};

using TExportFormat = plat::ExportFormat;
using TExportProgress = plat::ExportProgress;
using TExportResult = plat::ExportResult;

// By the file name's suffix: ".csv" gives CSV, anything else XLSX.
inline TExportFormat ExportFormatFor(const QString &FileName) { return plat::exportFormatFor(FileName); }

// Writes the snapshot to FileName (see plat::writeExport): the file appears only when the
// export succeeded. SheetName names the worksheet (XLSX; empty: Excel's default).
inline TExportResult ExportList(const TListSnapshot &Snapshot, const QString &FileName, TExportFormat Format,
                                const TExportProgress &Progress = {}, const QString &SheetName = QString())
{
    return plat::writeExport(Snapshot, FileName, Format, Progress, SheetName);
}

} // namespace duredoz
