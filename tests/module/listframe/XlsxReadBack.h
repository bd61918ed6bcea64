#pragma once
// Reads an XLSX file back for the export's tests: the zip through minizip, the parts with
// pugixml. Cells of the sheets by reference ("B2") with their type, their text (strings
// inline or from the shared strings, numbers as written) and their number format.

#include <QMap>
#include <QString>
#include <QStringList>

namespace lftest {

struct XlsxCell {
    enum Type { Missing, Number, String, Boolean };
    Type type = Missing;
    QString text;         // as stored: "1234.5", "证券代码", "1"
    QString numberFormat; // the cell style's number format; empty: General
    bool bold = false;
};

struct XlsxSheet {
    QString name;
    QMap<QString, XlsxCell> cells;
    int frozenRows = 0;    // rows above a frozen pane
    int frozenColumns = 0; // columns left of it
    XlsxCell cell(const QString &ref) const { return cells.value(ref); }
};

struct XlsxBook {
    bool ok = false;
    QString error;
    QList<XlsxSheet> sheets;
};

XlsxBook readXlsx(const QString &path);

} // namespace lftest
