#include "platform/print/TablePagination.h"

#include <QtGlobal>

#include <cmath>

namespace plat {

TablePagination::TablePagination(const QList<double> &widths, int frozenColumns, int rows, const Sizes &s,
                                 bool fitToWidth)
    : m_rows(qMax(0, rows))
{
    double total = 0;
    for (double w : widths)
        total += w;
    if (fitToWidth && total > s.pageWidth && total > 0)
        m_scale = s.pageWidth / total;
    const double across = s.pageWidth / m_scale; // the page's width in the table's own size

    // Frozen columns repeat only while they leave most of the page to the others.
    m_frozen = qBound(0, frozenColumns, int(widths.size()));
    double frozenWidth = 0;
    for (int i = 0; i < m_frozen; ++i)
        frozenWidth += widths[i];
    if (m_frozen == widths.size() || frozenWidth >= across / 2 || total <= across)
        m_frozen = 0, frozenWidth = 0;

    QList<int> slice;
    double used = frozenWidth;
    auto startSlice = [&] {
        slice.clear();
        for (int i = 0; i < m_frozen; ++i)
            slice << i;
        used = frozenWidth;
    };
    startSlice();
    bool hasOwn = false; // a column of its own in the slice, beyond the repeated ones
    for (int c = m_frozen; c < widths.size(); ++c) {
        // A column wider than what is left starts the next slice; alone it is cut at the edge.
        if (hasOwn && used + widths[c] > across + 1e-6) {
            m_slices << slice;
            startSlice();
            hasOwn = false;
        }
        slice << c;
        used += widths[c];
        hasOwn = true;
    }
    if (hasOwn || m_slices.isEmpty())
        m_slices << slice;

    const double rowHeight = s.row * m_scale;
    const double below = s.pageHeight - s.footer - s.header * m_scale;
    m_rowsPerBand = qMax(1, int(std::floor(below / rowHeight + 1e-9)));
    m_firstRows = qMax(1, int(std::floor((below - s.title) / rowHeight + 1e-9)));
    m_bands = m_rows <= m_firstRows ? 1 : 1 + (m_rows - m_firstRows + m_rowsPerBand - 1) / m_rowsPerBand;
}

int TablePagination::firstRowOf(int band) const
{
    return band == 0 ? 0 : m_firstRows + (band - 1) * m_rowsPerBand;
}

int TablePagination::rowCountOf(int band) const
{
    const int first = firstRowOf(band);
    const int capacity = band == 0 ? m_firstRows : m_rowsPerBand;
    return qBound(0, m_rows - first, capacity);
}

} // namespace plat
