#pragma once
// A grid's column layout as text, to keep it between sessions: each column's width,
// visibility and place (the grid's column layout), and the column that sorts with its
// direction. Columns are known by their field names, so a layout fits a window whose
// columns changed since: columns it does not name keep their places, names without a
// column are passed over. The frozen columns keep their places. Widths are kept at 96 dots
// per inch and scaled to the screen.

#include <QString>

namespace plat {
class DBGridEh;
} // namespace plat

namespace duredoz {

struct TColumnLayoutSort {
    QString field; // empty: no column sorts
    bool descending = false;
};

// The layout of Grid's columns (JSON text).
QString SaveColumnLayout(const plat::DBGridEh &Grid);
// Applies a layout: widths, visibility (one column always stays visible), order and the
// sort markers. Returns the sort it names, for the caller to give the data set; a text
// that is not a layout changes nothing and gives no sort.
TColumnLayoutSort RestoreColumnLayout(plat::DBGridEh &Grid, const QString &Layout);

} // namespace duredoz
