#pragma once
// Reading an import's files into records: each file or sheet by its title row (the first of
// its first ten rows with values that holds two or more known titles; a heading line above
// it is passed over), each row into a record of the sheet's kind or into problems with row,
// column and reason. A last row that totals the list ("共 N 条", "合计…", as list exports end)
// is passed over. Nothing here looks at the books beyond their lists of markets and
// investment types.

#include "fundhost/import/ImportData_p.h"

#include "platform/sheets/SheetReader.h"

#include <QHash>
#include <QStringList>

namespace fundhost::importing {

// A list of the books (markets, investment types): code and name both read.
struct CodeList {
public:
    QString title; // for messages: "市场类别"
    QHash<qint64, QString> names;
    QHash<QString, qint64> byName;
    // Empty when the cell names an entry (by its code or its name); else why not.
    QString lookUp(const plat::SheetCell &c, qint64 &code) const;

private:
    mutable QString m_lastName;
    mutable qint64 m_lastCode = 0;
};

class ImportReading {
public:
    ImportReading(ImportData &data, ImportReport &report, const CodeList &markets, const CodeList &types,
                  const Progress &progress);

    // Reads one file (CSV or XLSX, by its content) into the records.
    void readFile(const QString &path);

private:
    void readSheet(plat::SheetReader &reader, int sheet, const Source &source, const QString &sheetName);
    class SheetRows;

    ImportData &m_data;
    ImportReport &m_report;
    Problems m_problems;
    const CodeList &m_markets, &m_types;
    const Progress &m_progress;
};

} // namespace fundhost::importing
