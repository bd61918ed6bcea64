#pragma once
// Writing an ExportTable to a spreadsheet file.
//
// XLSX (SpreadsheetML zipped through minizip, row by row): numbers stay numbers in the
// column's number format, dates are dates, texts are texts (codes keep their leading
// zeros), the title row (and the frozen columns) stay frozen; a title line naming the list
// may stand above the titles, and totals rows, bold, below the rows. CSV: a plain table in
// UTF-8 with a byte-order mark, so that spreadsheets read Chinese text correctly; fields
// quoted as RFC 4180 says, lines ending in CR LF; numbers in their plain, exact form, dates
// as yyyy-mm-dd (with hh:mm:ss when they have a time), so that every spreadsheet reads them
// as numbers and dates whatever its locale; a text that a spreadsheet would take for a
// formula gets a leading apostrophe (see defusedText). Each row is written as it is read:
// memory does not grow with the rows.

#include "platform/sheets/ExportResult.h"

#include <QString>
#include <QStringView>

namespace plat {

class ExportTable;

// By the file name's suffix: ".csv" gives CSV, anything else XLSX.
ExportFormat exportFormatFor(const QString &fileName);

// Writes the table to fileName. The file appears only when the export succeeded: it is
// written beside it under another name first, and a cancelled or failed export leaves an
// existing file as it was. sheetName names the worksheet (XLSX; empty: Excel's default).
ExportResult writeExport(const ExportTable &table, const QString &fileName, ExportFormat format,
                         const ExportProgress &progress = {}, const QString &sheetName = QString());

// A text as a spreadsheet must read it: one starting with "=", "+", "-", "@", a tab or a
// carriage return would run as a formula, so it gets a leading apostrophe, which the
// spreadsheet shows as text. Numbers are written as numbers and never pass through here.
QString defusedText(const QString &text);
bool needsDefusing(QStringView text);

} // namespace plat
