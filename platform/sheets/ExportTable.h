#pragma once
// What a list export writes, decided once: the columns (their titles, kinds, formats and
// widths, the captions of code columns), how many lead frozen, the rows of a read-only
// record-set clone in the order they are written (all of its view, or chosen positions), a
// title line above the titles and totals rows below the rows. Reading rows later reads the
// values of the clone's rows; the clone's owner may reload meanwhile. Qt Core and the
// record set only: whoever shows the list (a grid) decides the columns.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace plat {

class ExportTable {
public:
    struct Column {
        enum Kind { Text, Number, Date, Boolean, Caption };
        QString title;
        int source = -1; // the record set's column
        Kind kind = Text;
        DataType dataType = DataType::Unknown;
        QString displayFormat; // the field's, in the platform's format language
        int width = 0;         // pixels in the grid
        // Caption columns: the code's text (as the grid compares it) and its caption.
        QHash<QString, QString> captions;
        bool captionsExact = false; // codes compared with regard to case
        QString field;    // the field the column shows
        QString currency; // a multi-currency column's number column: its currency
    };

    ExportTable() = default;
    // Rows: a read-only clone in the order to write, or null for none.
    ExportTable(QList<Column> columns, int frozenColumns, RecordsetPtr rows);

    // The kind a field's values are written as.
    static Column::Kind kindOf(DataType type);

    const QList<Column> &columns() const { return m_columns; }
    // How many leading columns stay frozen.
    int frozenColumns() const { return m_frozen; }

    // Rows 0..rowCount()-1: every row of the clone's view, or the chosen ones.
    int rowCount() const { return m_chosen ? int(m_positions.size()) : m_total; }
    // Keeps only these 1-based positions of the clone's view, in the order given.
    void choosePositions(std::vector<int> positions);
    int positionOf(int row) const { return m_chosen ? m_positions[std::size_t(row)] : row + 1; }

    StoredValue value(int row, int column) const;
    // Every column's value of a row: out has room for columns().size().
    void readRow(int row, StoredValue *out) const;
    // The caption of a Caption column's stored value (empty for a code without one).
    QString captionOf(const Column &column, const StoredValue &value) const;
    // The record set the rows are read from.
    const Recordset *recordset() const { return m_rows.get(); }

    // A line naming the list above the titles (XLSX; empty: none).
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // Totals rows under the rows (XLSX): per column a text, a number or Null for nothing.
    const QList<QList<Variant>> &totals() const { return m_totals; }
    void setTotals(QList<QList<Variant>> lines) { m_totals = std::move(lines); }

private:
    QList<Column> m_columns;
    std::vector<int> m_sources; // the columns' record-set columns
    int m_frozen = 0;
    RecordsetPtr m_rows;
    int m_total = 0;
    bool m_chosen = false;
    std::vector<int> m_positions;
    QString m_title;
    QList<QList<Variant>> m_totals;
};

} // namespace plat
