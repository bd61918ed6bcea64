#pragma once
// Printing a table from a window: the system's print dialog (printer, pages, copies) and
// the print preview, both on A4 landscape unless the operator chooses otherwise. The
// preview's tool bar has "缩放到页宽" (PrintOptions::fitToWidth), which the caller's options
// keep for the next time. Modal; on the GUI thread.

#include "platform/print/TablePrinter.h"

class QWidget;

namespace plat {

// Shows the print dialog and prints what it asks for, with a progress bar that can cancel.
// The result says whether it printed, was cancelled (also in the dialog) or failed.
PrintResult printTableWithDialog(QWidget *parent, const PrintTable &table, PrintOptions &options);

// Shows the preview (a QPrintPreviewDialog, which keeps the pages it shows); its print
// button prints through the same renderer.
void previewTable(QWidget *parent, const PrintTable &table, PrintOptions &options);

} // namespace plat
