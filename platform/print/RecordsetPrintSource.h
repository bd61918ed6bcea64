#pragma once
// Rows of a record set as a printed table's rows: per column a field, shown through its
// display format (numbers and dates) or a caption list (codes), as a list would show it.
// Reads the record set by position, never moving its cursor; the record set must outlive
// the printing and stay unchanged meanwhile.

#include "platform/data/Recordset.h"
#include "platform/print/PrintTable.h"

#include <QHash>

#include <functional>

namespace plat {

class RecordsetPrintSource : public PrintRowSource {
public:
    struct Column {
        QString field;
        QString format;                   // a number or date format; empty: the value's own text
        QHash<QString, QString> captions; // code -> caption, for code columns
    };
    // How a row is drawn, from the record set's row at a 1-based position.
    using StyleOf = std::function<PrintRowStyle(const Recordset &rows, int position)>;

    // DataError naming a field the record set does not have. count: the first rows only
    // (the rest printed otherwise, such as totals); negative for all.
    RecordsetPrintSource(RecordsetPtr rows, const QList<Column> &columns, StyleOf style = {}, int count = -1);

    int rowCount() const override;
    void readRow(int row, PrintRow &out) const override;
    // A value's text as this source prints it.
    QString text(int column, const Variant &v) const;

private:
    RecordsetPtr m_rows;
    QList<Column> m_columns;
    QList<int> m_sources;
    StyleOf m_style;
    int m_count;
};

} // namespace plat
