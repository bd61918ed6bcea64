// The import's template: every kind with its titles and one example row, the examples
// naming one another (the example position is of the example portfolio and security), so
// that the template imports as it is and shows how the kinds fit together.

#include "fundhost/import/BooksImport.h"
#include "fundhost/import/ImportColumns.h"
#include "platform/data/Variant.h"
#include "platform/sheets/XlsxWriter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace fundhost {

using namespace importing;
using Cell = plat::XlsxWriter::Cell;

namespace {

// One column of a kind with its sample value; the order of a list of these is the column order of
// both the CSV and the XLSX output.
struct Example {
    Field field;
    Cell value;
};

// The codes 900001, ZH901 and 600999 recur across the kinds, so a change to one must be made
// wherever it is used. The figures agree too: 1000 at the price of 10.5 is 10500, the cost of
// 10000 plus the change of 500, all on the same day.
QList<Example> examples(ImportKind kind)
{
    const qint64 day = qint64(plat::toDayNumber(QDate(2026, 12, 21)));
    const auto text = Cell::ofText;
    const auto number = Cell::ofNumber;
    switch (kind) {
    case ImportKind::AccountSets:
        return {{Field::FundCode, text(u"900001"_qs)}, {Field::FundName, text(u"示例证券投资基金"_qs)},
                {Field::FundType, number(u"1"_qs)}, {Field::FundId, Cell{}}};
    case ImportKind::Portfolios:
        return {{Field::FundCode, text(u"900001"_qs)}, {Field::CombiCode, text(u"ZH901"_qs)},
                {Field::CombiName, text(u"示例股票组合"_qs)}};
    case ImportKind::Securities:
        return {{Field::SecCode, text(u"600999"_qs)}, {Field::SecName, text(u"示例股份"_qs)},
                {Field::Market, text(u"上海"_qs)}, {Field::InvestType, text(u"交易性金融资产"_qs)},
                {Field::Currency, text(u"CNY"_qs)}, {Field::Attribute, text(u"股票"_qs)}};
    case ImportKind::Prices:
        return {{Field::SecCode, text(u"600999"_qs)}, {Field::Market, text(u"上海"_qs)}, {Field::Day, Cell::ofDate(day)},
                {Field::Price, number(u"10.5"_qs)}};
    // Leaves the switch for the return below, so a value outside the enum would also give the
    // position row.
    case ImportKind::Positions: break;
    }
    return {{Field::FundCode, text(u"900001"_qs)}, {Field::CombiCode, text(u"ZH901"_qs)},
            {Field::SecCode, text(u"600999"_qs)},  {Field::Market, text(u"上海"_qs)},
            {Field::Day, Cell::ofDate(day)},       {Field::Quantity, number(u"1000"_qs)},
            {Field::Cost, number(u"10000"_qs)},    {Field::Interest, number(u"0"_qs)},
            {Field::IntAdjust, number(u"0"_qs)},   {Field::FvChange, number(u"500"_qs)}};
}

bool isCodeField(Field f)
{
    return f == Field::FundCode || f == Field::CombiCode || f == Field::SecCode;
}

QString csvField(const Cell &c)
{
    QString t = c.kind == Cell::Kind::Date ? plat::fromDayNumber(double(c.day)).date().toString(Qt::ISODate) : c.text;
    // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b". Text without a
    // comma, quote or line feed stays bare.
    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n'))
        t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return t;
}

// One CSV file per kind beside `path`: "NAME-持仓.csv" and so on, in UTF-8 with a byte-order
// mark, as spreadsheet programs read Chinese text correctly.
bool writeCsvTemplates(const QString &path, QString *error)
{
    // Just the last suffix is dropped: books.v2.csv gives books.v2-持仓.csv. The file that path
    // itself names is not written.
    const QFileInfo info(path);
    for (ImportKind kind : importKinds()) {
        QStringList titles, values;
        for (const Example &e : examples(kind)) {
            titles << fieldTitle(e.field);
            values << csvField(e.value);
        }
        // Each file replaces its target at its own commit, so after a failure the kinds committed
        // earlier remain on disk.
        QSaveFile f(info.dir().filePath(QStringLiteral("%1-%2.csv").arg(info.completeBaseName(), importKindName(kind))));
        if (!f.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("无法写入 %1：%2").arg(f.fileName(), f.errorString());
            return false;
        }
        f.write("\xEF\xBB\xBF");
        f.write((titles.join(u',') + QStringLiteral("\r\n") + values.join(u',') + QStringLiteral("\r\n")).toUtf8());
        // QSaveFile remembers a failed write and refuses the commit, so this one test covers both
        // writes above.
        if (!f.commit()) {
            if (error)
                *error = QStringLiteral("无法写入 %1：%2").arg(f.fileName(), f.errorString());
            return false;
        }
    }
    return true;
}

} // namespace

bool writeImportTemplate(const QString &path, QString *error)
{
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return writeCsvTemplates(path, error);
    plat::XlsxWriter w(path);
    for (ImportKind kind : importKinds()) {
        QList<plat::XlsxWriter::Column> columns;
        QList<Cell> titles, values;
        for (const Example &e : examples(kind)) {
            const QString title = fieldTitle(e.field);
            // The width grows with the title but is at least 10: four characters give 12, three
            // give 9.5 and so 10.
            columns << plat::XlsxWriter::Column{qMax(10.0, title.size() * 2.5 + 2), isCodeField(e.field)};
            titles << Cell::ofText(title);
            values << e.value;
        }
        // Stops at the first step that fails. The break reports nothing itself, as finish() below
        // is reached either way and decides the result.
        if (!(w.startSheet(importKindName(kind), columns) && w.addRow(titles, true) && w.addRow(values)))
            break;
    }
    if (w.finish())
        return true;
    if (error)
        *error = w.error();
    return false;
}

} // namespace fundhost
