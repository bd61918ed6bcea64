/*
 * Lays a PrintTable out on a canvas's pages and paints them. layoutFor picks the faces, measures
 * them and has TablePagination split columns into slices and rows into bands; the page counts and
 * the printing both start from that layout. print then walks the pages in order, and its Painter
 * reads a band's rows once and paints them slice by slice. The overloads that take a device only
 * wrap it in a PainterCanvas and add its begin and end. Lengths are points, and those of the table
 * itself are multiplied by the pagination's scale when painted.
 */
#include "platform/print/TablePrinter.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/TablePagination.h"

#include <QFontDatabase>

#include <vector>

namespace plat {

namespace {

const QColor kRule(0x80, 0x80, 0x80);
const QColor kHeaderFill(0xe8, 0xe8, 0xe8);

// Fills lines greedily in the given order. A detail wider than the line by itself is not broken;
// it gets a line of its own.
QStringList wrapDetails(const QStringList &details, PrintCanvas &canvas, int face, double width)
{
    // The details side by side, as many to a line as fit.
    const QString gap = QStringLiteral("      ");
    QStringList lines;
    QString line;
    for (const QString &d : details) {
        const QString joined = line.isEmpty() ? d : line + gap + d;
        if (!line.isEmpty() && canvas.textWidth(joined, face) > width) {
            lines << line;
            line = d;
        } else {
            line = joined;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

// 12 mm off each side of a landscape A4 sheet (297 x 210 mm) leaves 273 x 186 mm to print on.
QPageLayout defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

QString printFontFamily()
{
    // Fonts whose character map gives each Chinese character its own code in a PDF's text
    // (copying and searching work), the common Windows ones last.
    static const char *const preferred[] = {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
                                            "Source Han Sans SC", "Microsoft YaHei",    "SimSun"};
    // With none of the preferred fonts installed, the first family that supports Simplified
    // Chinese is taken; without one the name stays empty.
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char *f : preferred)
        if (installed.contains(QLatin1String(f)))
            return QLatin1String(f);
    return installed.isEmpty() ? QString() : installed.constFirst();
}

// --- layout --------------------------------------------------------------------------------

// Sizes in points; the table's own before scaling to the page's width.
struct TablePrinter::Layout {
    int body = 0, bold = 0, title = 0, small = 0; // faces
    // Same as body and bold while the scale is 1. The title block and the page number keep the
    // unscaled faces.
    int tableBody = 0, tableBold = 0;            // the table's, scaled
    double width = 0, height = 0;                // the page's printable area
    double padding = 0;
    double titleLine = 0, titleHeight = 0, detailLine = 0;
    QStringList details;
    QList<double> widths;
    TablePagination::Sizes sizes;
    // Created last, since its constructor needs the finished sizes.
    std::unique_ptr<TablePagination> pages;
    int bodyRows = 0;
};

// The family reaches only the canvases made here from a device. A canvas passed in by the caller
// is asked for faces by size and weight alone.
TablePrinter::TablePrinter(const PrintTable &table, const PrintOptions &options)
    : m_table(table), m_options(options)
{
    if (m_options.fontFamily.isEmpty())
        m_options.fontFamily = printFontFamily();
}

// The order matters: faces give the metrics, metrics give the sizes, sizes give the pagination,
// and only the pagination gives the scale that the table's own faces need.
TablePrinter::Layout TablePrinter::layoutFor(PrintCanvas &canvas) const
{
    Layout l;
    const double pt = m_options.pointSize;
    l.body = canvas.face(pt, false);
    l.bold = canvas.face(pt, true);
    l.title = canvas.face(pt * 1.8, true);
    l.small = canvas.face(pt * 0.9, false);

    const QSizeF page = canvas.pageSize();
    l.width = page.width();
    l.height = page.height();
    const double body = canvas.metrics(l.body).height(), small = canvas.metrics(l.small).height();
    l.titleLine = canvas.metrics(l.title).height() * 1.5;
    l.padding = 2.5;
    // Wrapped before titleHeight is computed, because the number of lines decides how many rows
    // the first band can hold.
    l.details = wrapDetails(m_table.details, canvas, l.small, l.width);
    l.detailLine = small * 1.35;
    l.titleHeight = l.titleLine + l.details.size() * l.detailLine + small * 0.6;

    for (const PrintColumn &c : m_table.columns)
        l.widths << c.width;
    // Without a source the count is 0, so readBand never touches the null pointer and only totals
    // are printed.
    l.bodyRows = m_table.rows ? m_table.rows->rowCount() : 0;
    l.sizes.pageWidth = l.width;
    l.sizes.pageHeight = l.height;
    l.sizes.title = l.titleHeight;
    l.sizes.footer = small * 2;
    // Padding above and below the text: a body face 11 points high gives a row of 16 and a header
    // of 18.4.
    l.sizes.row = body + 2 * l.padding;
    l.sizes.header = l.sizes.row * 1.15;
    // Totals are paginated as ordinary rows after the body, so they may share a band with it or
    // run on to the next one. Row and header heights go in unscaled, since TablePagination applies
    // the scale itself.
    l.pages = std::make_unique<TablePagination>(l.widths, m_table.frozenColumns,
                                                l.bodyRows + int(m_table.totals.size()), l.sizes,
                                                m_options.fitToWidth);
    // Columns of 1000 points fitted to a page of 800 give a scale of 0.8, so 9 point text becomes
    // 7.2.
    const double scale = l.pages->scale();
    l.tableBody = scale == 1 ? l.body : canvas.face(pt * scale, false);
    l.tableBold = scale == 1 ? l.bold : canvas.face(pt * scale, true);
    return l;
}

int TablePrinter::pageCount(PrintCanvas &canvas) const
{
    return layoutFor(canvas).pages->pageCount();
}

// Only measures: the canvas is not begun, so no page is started on the device.
int TablePrinter::pageCount(QPagedPaintDevice *device) const
{
    PainterCanvas canvas(device, m_options.fontFamily);
    return pageCount(canvas);
}

// --- painting ------------------------------------------------------------------------------

// Paints the pages of one layout: on each the fills first, then the texts, then the rules,
// so that a PDF page has one text object.
class TablePrinter::Painter {
public:
    // Keeps references to the table, the layout and the canvas, which must all outlive it.
    Painter(const TablePrinter &printer, const Layout &layout, PrintCanvas &canvas)
        : m_table(printer.m_table), m_l(layout), m_c(canvas), m_s(layout.pages->scale())
    {
    }

    // Must run before paintPage for any page of the band, since paintPage takes its rows from
    // m_rows and paintRules places the totals by m_firstRow.
    void readBand(int band)
    {
        const int first = m_l.pages->firstRowOf(band), n = m_l.pages->rowCountOf(band);
        m_rows.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            PrintRow &row = m_rows[std::size_t(i)];
            if (r < m_l.bodyRows) {
                // The row objects are reused from band to band. A source may leave the style
                // alone, so the previous band's must not show through.
                row.cells.clear();
                row.style = PrintRowStyle();
                m_table.rows->readRow(r, row);
            } else {
                // With 40 body rows, row 42 of the table is totals[2]. It is copied, so setting
                // bold does not change the caller's table.
                row = m_table.totals[r - m_l.bodyRows];
                row.style.bold = true;
            }
        }
        m_firstRow = first;
    }

    // Takes a 0-based page and paints the slice of the current band that falls on it. It sets
    // m_top, m_left and m_tableWidth first, because the text and rule methods below place
    // everything by them.
    void paintPage(int page, int pageCount)
    {
        const TablePagination &pg = *m_l.pages;
        const bool first = pg.bandOf(page) == 0;
        const QList<int> &columns = pg.slices()[pg.sliceOf(page)];
        // Every slice of the first band leaves room for the title block, so its rows line up when
        // the pages are laid side by side.
        m_top = first ? m_l.titleHeight : 0;
        m_left.clear();
        double x = 0;
        for (int c : columns) {
            m_left.push_back(x);
            x += m_l.widths[c] * m_s;
        }
        // May be less than the page's width; fills and rules stop here, while the title and page
        // number are centred on the whole page.
        m_tableWidth = x;
        const double rowH = m_l.sizes.row * m_s, headH = m_l.sizes.header * m_s;

        // Fills.
        m_c.fillRect(QRectF(0, m_top, m_tableWidth, headH), kHeaderFill);
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            if (m_rows[r].style.background.isValid())
                m_c.fillRect(QRectF(0, m_top + headH + rowH * double(r), m_tableWidth, rowH), m_rows[r].style.background);

        // Texts.
        if (first)
            paintTitle();
        paintTexts(columns);
        const QString number = QStringLiteral("第 %1 页 共 %2 页").arg(page + 1).arg(pageCount);
        const PrintCanvas::Metrics small = m_c.metrics(m_l.small);
        // The baseline sits one descent above the bottom edge, inside the footer height that the
        // pagination kept free.
        m_c.drawText((m_l.width - m_c.textWidth(number, m_l.small)) / 2, m_l.height - small.descent, number,
                     m_l.small, Qt::black);

        paintRules(columns);
    }

private:
    // Centres the face's line in the height: 20 points with ascent 9 and descent 3 leave 4 above
    // the text, so the baseline is at top + 13.
    double baselineIn(double top, double height, int face) const
    {
        const PrintCanvas::Metrics m = m_c.metrics(face);
        return top + (height - m.height()) / 2 + m.ascent;
    }

    void paintTitle()
    {
        const double w = m_c.textWidth(m_table.title, m_l.title);
        m_c.drawText((m_l.width - w) / 2, baselineIn(0, m_l.titleLine * 0.95, m_l.title), m_table.title, m_l.title,
                     Qt::black);
        double y = m_l.titleLine;
        for (const QString &line : m_l.details) {
            m_c.drawText(0, baselineIn(y, m_l.detailLine, m_l.small), line, m_l.small, Qt::black);
            y += m_l.detailLine;
        }
    }

    // The text as it fits the width: a number that does not as "###" (cut, it would read as
    // another number), a text shortened with "…".
    QString fitted(const QString &text, int face, double avail, bool numeric, double &width) const
    {
        // width returns the measure of the text actually shown, which the callers need to align
        // it.
        width = m_c.textWidth(text, face);
        if (width <= avail)
            return text;
        QString shown = numeric ? QStringLiteral("###") : QString();
        if (!numeric) {
            const QString ellipsis = QStringLiteral("…");
            qsizetype end = text.size();
            while (end > 0) {
                // Drops one character from the end per turn, both halves of a surrogate pair
                // together, so that no half character is left before the ellipsis.
                end -= end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? 2 : 1;
                shown = text.left(end) + ellipsis;
                if (m_c.textWidth(shown, face) <= avail)
                    break;
            }
            // Not even one character fitted beside the ellipsis, so it stands alone.
            if (end == 0)
                shown = ellipsis;
        }
        width = m_c.textWidth(shown, face);
        return shown;
    }

    // i is the column's place on this page and finds its left edge; c is its number in the table
    // and finds its width, alignment and text.
    void paintCell(const QString &text, std::size_t i, int c, double top, double height, int face, const QColor &color)
    {
        const PrintColumn &col = m_table.columns[c];
        const double pad = m_l.padding * m_s, cellW = m_l.widths[c] * m_s;
        double w = 0;
        const QString shown = fitted(text, face, cellW - 2 * pad, col.numeric, w);
        // Left alignment is the fallback when neither the right nor the centre flag is set.
        double x = m_left[i] + pad;
        if (col.alignment & Qt::AlignRight)
            x = m_left[i] + cellW - pad - w;
        else if (col.alignment & Qt::AlignHCenter)
            x = m_left[i] + (cellW - w) / 2;
        m_c.drawText(x, baselineIn(top, height, face), shown, face, color);
    }

    void paintTexts(const QList<int> &columns)
    {
        const double rowH = m_l.sizes.row * m_s, headH = m_l.sizes.header * m_s;
        for (std::size_t i = 0; i < std::size_t(columns.size()); ++i) {
            const int c = columns[int(i)];
            const double pad = m_l.padding * m_s, cellW = m_l.widths[c] * m_s;
            double w = 0;
            // Titles are centred whatever the column's alignment, and shortened as text even over
            // a numeric column.
            const QString t = fitted(m_table.columns[c].title, m_l.tableBold, cellW - 2 * pad, false, w);
            m_c.drawText(m_left[i] + (cellW - w) / 2, baselineIn(m_top, headH, m_l.tableBold), t, m_l.tableBold,
                         Qt::black);
        }
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            const PrintRow &row = m_rows[r];
            const double top = m_top + headH + rowH * double(r);
            const QColor color = row.style.color.isValid() ? row.style.color : QColor(Qt::black);
            const int face = row.style.bold ? m_l.tableBold : m_l.tableBody;
            for (std::size_t i = 0; i < std::size_t(columns.size()); ++i) {
                const int c = columns[int(i)];
                // A row may have fewer cells than the table has columns, as a total might; the
                // rest stay blank.
                if (c < row.cells.size() && !row.cells[c].isEmpty())
                    paintCell(row.cells[c], i, c, top, rowH, face, color);
            }
        }
    }

    // One call for the grid, a strong rule above the totals and after the repeated columns.
    void paintRules(const QList<int> &columns)
    {
        const double rowH = m_l.sizes.row * m_s, headH = m_l.sizes.header * m_s;
        const double bottom = m_top + headH + rowH * double(m_rows.size());
        m_lines.clear();
        m_lines.append(QLineF(0, m_top, m_tableWidth, m_top));
        // One line more than there are rows: the first is the header's lower edge, the last closes
        // the table.
        for (std::size_t r = 0; r <= m_rows.size(); ++r) {
            const double y = m_top + headH + rowH * double(r);
            m_lines.append(QLineF(0, y, m_tableWidth, y));
        }
        for (double l : m_left)
            m_lines.append(QLineF(l, m_top, l, bottom));
        m_lines.append(QLineF(m_tableWidth, m_top, m_tableWidth, bottom));
        m_c.drawLines(m_lines, kRule, 0.35);

        m_lines.clear();
        // The first total's index within this band: 40 body rows in a band starting at row 30 give
        // 10. It is negative on bands that start after the first total and too large on those that
        // end before it, and neither gets the rule.
        const int totalsFrom = m_l.bodyRows - m_firstRow;
        if (!m_table.totals.isEmpty() && totalsFrom >= 0 && totalsFrom < int(m_rows.size())) {
            const double y = m_top + headH + rowH * totalsFrom;
            m_lines.append(QLineF(0, y, m_tableWidth, y));
        }
        const int frozen = m_l.pages->frozenColumns();
        // The left edge of the first column after the repeated ones, which exists only if the
        // slice has such a column.
        if (frozen > 0 && frozen < columns.size())
            m_lines.append(QLineF(m_left[std::size_t(frozen)], m_top, m_left[std::size_t(frozen)], bottom));
        m_c.drawLines(m_lines, Qt::black, 0.8);
    }

    const PrintTable &m_table;
    const Layout &m_l;
    PrintCanvas &m_c;
    const double m_s; // the table's scale
    std::vector<PrintRow> m_rows; // the band's, read once for all its pages
    int m_firstRow = 0;
    double m_top = 0, m_tableWidth = 0;
    std::vector<double> m_left; // the page's columns' left edges
    QList<QLineF> m_lines;
};

// Pages are 1-based here and 0 or less leaves that end open. A cancel or a refused page returns at
// once, with result.pages telling how many were finished.
PrintResult TablePrinter::print(PrintCanvas &canvas, const PrintProgress &progress, int fromPage, int toPage) const
{
    PrintResult result;
    const Layout layout = layoutFor(canvas);
    const int count = layout.pages->pageCount();
    // There is at least one page even for an empty table, so the bounds are valid. Of 4 pages, a
    // request for 9 to 12 prints page 4; a last page before the first prints just the first.
    const int first = qBound(1, fromPage <= 0 ? 1 : fromPage, count);
    const int last = qBound(first, toPage <= 0 ? count : toPage, count);

    Painter painter(*this, layout, canvas);
    int band = -1;
    for (int page = first - 1; page < last; ++page) {
        // Asked before each page with the pages done so far, so a cancel takes effect between
        // pages. The total is that of the range: pages 3 to 5 count up to 3.
        if (progress && !progress(result.pages, last - first + 1)) {
            result.cancelled = true;
            return result;
        }
        // The first page printed goes on the page the canvas already has; a new one here would
        // leave a blank sheet in front.
        if (page > first - 1 && !canvas.newPage()) {
            result.error = QStringLiteral("无法开始新的一页");
            return result;
        }
        // The slices of a band are consecutive pages, so its rows are read once, and a range that
        // starts in the middle of a band still reads them on its first page.
        if (layout.pages->bandOf(page) != band) {
            band = layout.pages->bandOf(page);
            painter.readBand(band);
        }
        // Gets the full count rather than the range's, so page 3 of 10 is numbered as such even
        // when printed alone.
        painter.paintPage(page, count);
        ++result.pages;
    }
    // Reports completion; the answer is ignored because nothing is left to cancel.
    if (progress)
        progress(result.pages, last - first + 1);
    result.ok = true;
    return result;
}

PrintResult TablePrinter::print(QPagedPaintDevice *device, const PrintProgress &progress, int fromPage,
                                int toPage) const
{
    PainterCanvas canvas(device, m_options.fontFamily);
    if (!canvas.begin()) {
        PrintResult result;
        result.error = QStringLiteral("无法开始打印：打印机或文件不可用");
        return result;
    }
    PrintResult result = print(canvas, progress, fromPage, toPage);
    // end() runs after a cancel or an error too, as it stands first in the condition. Its failure
    // replaces only a success, so an earlier error text is kept.
    if (!canvas.end() && result.ok) {
        result.ok = false;
        result.error = QStringLiteral("打印未能完成");
    }
    return result;
}

} // namespace plat
