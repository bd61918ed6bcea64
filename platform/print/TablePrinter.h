#pragma once
// The page renderer of printed tables: lays a PrintTable out on the pages of a canvas (a
// printer or a print preview through QPainter, a PDF file of our own writer) and paints
// them. Each page has the
// column titles; the first band of pages the title block; every page "第 x 页 共 y 页"; the
// totals follow the last row. Columns wider than a page continue on further pages with the
// frozen columns repeated, or are scaled to the page's width (PrintOptions::fitToWidth).
//
// The rows are read from the table's source a page's worth at a time and painted at once,
// so memory does not grow with the rows. Runs on the thread that owns the device (the GUI
// thread for printers and previews); the source must stay unchanged while it prints.

#include "platform/print/PrintTable.h"

#include <QPageLayout>

#include <functional>

class QPagedPaintDevice;

namespace plat {

class PrintCanvas;

// Told before each page how many were painted of how many; false cancels.
using PrintProgress = std::function<bool(int done, int total)>;

struct PrintResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // for the operator, when neither ok nor cancelled
    int pages = 0; // painted
};

class TablePrinter {
public:
    TablePrinter(const PrintTable &table, const PrintOptions &options = {});

    // How many pages the table takes on the device's or canvas's pages.
    int pageCount(QPagedPaintDevice *device) const;
    int pageCount(PrintCanvas &canvas) const;
    // Paints pages fromPage..toPage (1-based; 0 for the first or the last) onto the device
    // or canvas; on a canvas the first of them goes on its current page.
    PrintResult print(QPagedPaintDevice *device, const PrintProgress &progress = {}, int fromPage = 0,
                      int toPage = 0) const;
    PrintResult print(PrintCanvas &canvas, const PrintProgress &progress = {}, int fromPage = 0,
                      int toPage = 0) const;

    // The options, the font family chosen when they named none.
    const PrintOptions &options() const { return m_options; }

private:
    struct Layout;
    class Painter;
    Layout layoutFor(PrintCanvas &canvas) const;

    const PrintTable &m_table;
    PrintOptions m_options;
};

// A4 landscape with 12 mm margins: the default page of every printed list.
QPageLayout defaultPageLayout();

// The first installed font family that shows Chinese, for printing.
QString printFontFamily();

} // namespace plat
