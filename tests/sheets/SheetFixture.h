#pragma once
// What the sheet tests share: rows read as lines of text, and zips made part by part.

#include "platform/sheets/SheetReader.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

namespace sheettest {

// Every row of every sheet as "N: a|b|c", a typed cell marked by its type ("#1234.5" a
// number, "?B" a boolean, "!#N/A" an error, "=SUM(A1)" a formula without a value), an
// empty cell as nothing; a sheet starts with "[name]" when the file has several.
QStringList readAll(plat::SheetReader &reader);
// The same of bytes opened by content; the SheetError's message when the file is refused.
QStringList readBytes(const QByteArray &bytes, QString *error = nullptr, const plat::SheetLimits &limits = {});

struct Part {
    QString name;
    QByteArray data;
    bool stored = false; // kept uncompressed
};
// A zip of these parts, in their order.
QByteArray zipOf(const QList<Part> &parts);

// A workbook of the sheets (name, sheetData rows as XML), with the given shared strings and
// workbookPr attributes.
QByteArray workbookOf(const QList<QPair<QString, QByteArray>> &sheets, const QStringList &sharedStrings = {},
                      const QByteArray &workbookPr = {});

} // namespace sheettest
