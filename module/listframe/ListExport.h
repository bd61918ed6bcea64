#pragma once
// The list as the operator sees it, written out to a spreadsheet: the grid's visible
// columns that show a field, in their order, their titles as captions, pick-list columns
// as their captions, the rows in the data set's current sort and filter (or the chosen
// ones among them).
//
// XLSX (SpreadsheetML zipped through minizip, row by row): numbers stay numbers in the
// column's number format, dates are dates, texts are texts (codes keep their leading
// zeros), the title row (and the grid's frozen columns) stay frozen; a title line naming
// the list may stand above the titles, and totals rows, bold, below the rows. A column
// that shows amounts of several currencies as one text becomes a number column per
// currency. CSV: a plain table in UTF-8 with a byte-order mark, so that spreadsheets read
// Chinese text correctly; fields quoted as RFC 4180 says, lines ending in CR LF; numbers
// in their plain, exact form, dates as yyyy-mm-dd (with hh:mm:ss when they have a time),
// so that every spreadsheet reads them as numbers and dates whatever its locale; a text
// that a spreadsheet would take for a formula gets a leading apostrophe (see
// DefusedText).
//
// Rows are read from a read-only clone of the data set's record set, so the grid's current
// record never moves and a reload meanwhile does not disturb the export, and each row is
// written as it is read: memory does not grow with the rows.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace plat {
class ColumnEh;
class DBGridEh;
} // namespace plat

namespace duredoz {

// The grid's visible columns that show a field of its data set, in their order: what an
// export or a copy of rows writes (the selection column, with no field, is left out).
QList<plat::ColumnEh *> ExportedColumns(const plat::DBGridEh &Grid);

// A text as a spreadsheet must read it: one starting with "=", "+", "-", "@", a tab or a
// carriage return would run as a formula, so it gets a leading apostrophe, which the
// spreadsheet shows as text. Numbers are written as numbers and never pass through here.
QString DefusedText(const QString &Text);
bool NeedsDefusing(QStringView Text);

// For a column's field, the prefix of the number fields that carry its amounts per
// currency ("en_hj_" for "en_hj_CNY"); empty for an ordinary column.
using TCurrencyPrefix = std::function<QString(const QString &Field)>;

// A frozen copy of what the grid shows, decided once: columns, their kinds and formats,
// and the rows' order. Reading rows later reads the values of that moment's rows.
class TListSnapshot {
public:
    struct Column {
        enum Kind { Text, Number, Date, Boolean, Caption };
        QString title;
        int source = -1; // the record set's column
        Kind kind = Text;
        plat::DataType dataType = plat::DataType::Unknown;
        QString displayFormat; // the field's, in the platform's format language
        int width = 0;         // pixels in the grid
        // Caption columns: the code's text (as the grid compares it) and its caption.
        QHash<QString, QString> captions;
        bool captionsExact = false; // codes compared with regard to case
        QString field;    // the grid column's field
        QString currency; // a multi-currency column's number column: its currency
    };

    // Without an open data set: the columns and no rows. Columns that CurrencyPrefix gives
    // a prefix for are replaced by one number column per currency, CNY first.
    explicit TListSnapshot(const plat::DBGridEh &Grid, const TCurrencyPrefix &CurrencyPrefix = {});

    const QList<Column> &columns() const { return m_columns; }
    // How many leading exported columns the grid keeps frozen.
    int frozenColumns() const { return m_frozen; }

    // Rows 0..rowCount()-1: every row of the data set's view, or the chosen ones.
    int rowCount() const { return m_chosen ? int(m_positions.size()) : m_total; }
    // Keeps only these 1-based positions of the data set's view, in the order given.
    void choosePositions(std::vector<int> Positions);
    int positionOf(int Row) const { return m_chosen ? m_positions[std::size_t(Row)] : Row + 1; }

    plat::StoredValue value(int Row, int Column) const;
    // Every column's value of a row: out has room for columns().size().
    void readRow(int Row, plat::StoredValue *Out) const;
    // The caption of a Caption column's stored value (empty for a code without one).
    QString captionOf(const Column &C, const plat::StoredValue &V) const;
    // The record set the rows are read from (a read-only clone in the view's order).
    const plat::Recordset *recordset() const { return m_rows.get(); }

    // A line naming the list above the titles (XLSX; empty: none).
    const QString &title() const { return m_title; }
    void setTitle(const QString &Title) { m_title = Title; }
    // Totals rows under the rows (XLSX): per column a text, a number or Null for nothing.
    const QList<QList<plat::Variant>> &totals() const { return m_totals; }
    void setTotals(QList<QList<plat::Variant>> Lines) { m_totals = std::move(Lines); }

private:
    QList<Column> m_columns;
    std::vector<int> m_sources; // the columns' record-set columns
    int m_frozen = 0;
    plat::RecordsetPtr m_rows;
    int m_total = 0;
    bool m_chosen = false;
    std::vector<int> m_positions;
    QString m_title;
    QList<QList<plat::Variant>> m_totals;
};

enum class TExportFormat { Xlsx, Csv };

// By the file name's suffix: ".csv" gives CSV, anything else XLSX.
TExportFormat ExportFormatFor(const QString &FileName);

// Told every few thousand rows how many were written of how many; false cancels.
using TExportProgress = std::function<bool(int Done, int Total)>;

struct TExportResult {
    bool ok = false;
    bool cancelled = false;
    // For the operator, when neither ok nor cancelled: the file and the reason in Chinese
    // ("无法写入文件 “…”：磁盘已满"), never the system's own text.
    QString error;
    int rows = 0;  // rows written (the title row not counted)
};

// Writes the snapshot to FileName. The file appears only when the export succeeded: it
// is written beside it under another name first, and a cancelled or failed export leaves
// an existing file as it was. SheetName names the worksheet (XLSX; empty: Excel's default).
TExportResult ExportList(const TListSnapshot &Snapshot, const QString &FileName, TExportFormat Format,
                         const TExportProgress &Progress = {}, const QString &SheetName = QString());

} // namespace duredoz
