#pragma once
// What a printed table is made of, apart from any window: its columns, a source of its
// rows, the title block of its first page and the totals after its last row. The page
// renderer (TablePrinter) lays it out; whoever prints a list fills it in.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat {

struct PrintColumn {
    QString title;
    double width = 72; // points (1/72 inch) at full size
    Qt::Alignment alignment = Qt::AlignLeft;
    // A number that does not fit prints as "###", never cut short; a text is shortened with "…".
    bool numeric = false;
};

// How one row is drawn: sums in bold, rows the operator must look at on a background.
struct PrintRowStyle {
    bool bold = false;
    QColor background; // invalid: none
    QColor color;      // the text's; invalid: black
};

struct PrintRow {
    QStringList cells; // one per column
    PrintRowStyle style;
};

// The rows in print order. The renderer asks for each row once, in order, a page's worth at
// a time, so that a source can read them from wherever they are kept without copying them.
class PrintRowSource {
public:
    virtual ~PrintRowSource() = default;
    virtual int rowCount() const = 0;
    // Row `row` (0-based) into out: out.cells gets one text per column.
    virtual void readRow(int row, PrintRow &out) const = 0;
};

struct PrintTable {
    QString title;       // the list's name, large on the first page
    QStringList details; // the title block's other lines: account set, day, who printed it and when
    QList<PrintColumn> columns;
    // The leading columns repeated on every page when the columns need more than one page
    // across (not when they would take half the page or more).
    int frozenColumns = 0;
    const PrintRowSource *rows = nullptr; // not owned; may be null for no rows
    QList<PrintRow> totals;               // after the last row, in bold
};

struct PrintOptions {
    // Scale the columns (and their text) down to the page's width instead of continuing
    // them on further pages.
    bool fitToWidth = false;
    double pointSize = 9;
    QString fontFamily; // empty: the first installed font that shows Chinese (printFontFamily)
};

} // namespace plat
