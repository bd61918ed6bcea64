#pragma once
// A printed table as a PDF file. The file appears only when it is complete: it is written
// under another name beside it and renamed at the end, so that a cancelled or failed run
// (or a reader watching the folder) never sees half a report, and an existing file of that
// name stays as it was until then.

#include "platform/print/TablePrinter.h"

namespace plat {

PrintResult writeTablePdf(const PrintTable &table, const PrintOptions &options, const QString &fileName,
                          const PrintProgress &progress = {}, const QPageLayout &page = defaultPageLayout());

} // namespace plat
