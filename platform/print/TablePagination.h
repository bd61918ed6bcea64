#pragma once
// Where a printed table's rows and columns fall on pages, from sizes alone: the columns
// split into slices that fit across a page (the frozen ones repeated in each), the rows
// into bands that fit down a page (fewer on the first band, below the title block), and the
// pages numbered band by band, each band across its slices. Sizes are in one unit (device
// pixels), the table's own (columns, header, rows) before scaling.

#include <QList>

namespace plat {

class TablePagination {
public:
    struct Sizes {
        double pageWidth = 0, pageHeight = 0;
        double title = 0;  // the title block, on the first band's pages
        double footer = 0; // the page number line
        double header = 0; // the column titles, on every page
        double row = 0;
    };

    // rows: body rows and totals together. fitToWidth scales the table down (never up) so
    // that all its columns fit across one page.
    TablePagination(const QList<double> &columnWidths, int frozenColumns, int rows, const Sizes &sizes,
                    bool fitToWidth);

    double scale() const { return m_scale; }
    // The columns of each slice, in order: the repeated frozen ones first.
    const QList<QList<int>> &slices() const { return m_slices; }
    int frozenColumns() const { return m_frozen; } // 0 when they are not repeated
    int bandCount() const { return m_bands; }
    int pageCount() const { return m_bands * int(m_slices.size()); }
    int bandOf(int page) const { return page / int(m_slices.size()); }   // 0-based page
    int sliceOf(int page) const { return page % int(m_slices.size()); }
    int firstRowOf(int band) const;
    int rowCountOf(int band) const;
    int rowsOnFirstBand() const { return m_firstRows; }
    int rowsPerBand() const { return m_rowsPerBand; }

private:
    double m_scale = 1;
    int m_frozen = 0;
    QList<QList<int>> m_slices;
    int m_rows = 0;
    int m_firstRows = 1, m_rowsPerBand = 1;
    int m_bands = 1;
};

} // namespace plat
