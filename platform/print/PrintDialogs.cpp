/*
 * Opens the system print dialog or a preview on a printer preset to the default page, with the
 * table's title as job name, and feeds it from TablePrinter. An accepted dialog prints through
 * printWithProgress, while the preview draws whenever it emits paintRequested. Both are modal
 * within one call, so the lambdas can hold references to the table, the options and the local
 * dialog.
 */
#include "platform/print/PrintDialogs.h"

#include "platform/ui/WorkProgress.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace plat {

namespace {

PrintResult printWithProgress(QWidget *parent, const PrintTable &table, const PrintOptions &options,
                              QPrinter &printer)
{
    WorkProgress progress(parent, QStringLiteral("正在打印…"), QStringLiteral("打印"));
    // TablePrinter takes 0 to 0 as the whole table, so the dialog's page numbers are passed on
    // only when a range was chosen.
    const bool range = printer.printRange() == QPrinter::PageRange;
    const PrintResult r = TablePrinter(table, options)
                              .print(&printer, progress.callback(), range ? printer.fromPage() : 0,
                                     range ? printer.toPage() : 0);
    return r;
}

void startOnDefaultPage(QPrinter &printer, const PrintTable &table)
{
    printer.setPageLayout(defaultPageLayout());
    printer.setDocName(table.title);
}

} // namespace

PrintResult printTableWithDialog(QWidget *parent, const PrintTable &table, PrintOptions &options)
{
    QPrinter printer(QPrinter::HighResolution);
    startOnDefaultPage(printer, table);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印 %1").arg(table.title));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Counted on the preset page; print() counts again on the page the operator settles on and
    // clamps the range to that.
    dialog.setMinMax(1, qMax(1, TablePrinter(table, options).pageCount(&printer)));
    if (dialog.exec() != QDialog::Accepted) {
        PrintResult r;
        r.cancelled = true;
        return r;
    }
    return printWithProgress(parent, table, options, printer);
}

void previewTable(QWidget *parent, const PrintTable &table, PrintOptions &options)
{
    QPrinter printer(QPrinter::HighResolution);
    startOnDefaultPage(printer, table);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(table.title));
    // For its pages and for its print button alike; no progress bar of ours over the
    // preview, which shows its own pages as they come.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        TablePrinter(table, options).print(target);
    });
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        auto *fit = bar->addAction(QStringLiteral("缩放到页宽"));
        fit->setObjectName(QStringLiteral("acFitToWidth"));
        fit->setCheckable(true);
        // Set before toggled is connected, so the initial state triggers no repaint.
        fit->setChecked(options.fitToWidth);
        fit->setToolTip(QStringLiteral("把所有列缩小到一页宽，而不是续到后面的页上"));
        QObject::connect(fit, &QAction::toggled, &dialog, [&dialog, &options](bool on) {
            // Stored first, because updatePreview asks for the pages again through paintRequested,
            // which reads these same options.
            options.fitToWidth = on;
            if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
                view->updatePreview();
        });
    }
    dialog.exec();
}

} // namespace plat
