#include "platform/print/TablePrinter.h"

#include "platform/print/TablePagination.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>

#include <vector>

namespace plat {

namespace {

const QColor kRule(0x80, 0x80, 0x80);
const QColor kHeaderFill(0xe8, 0xe8, 0xe8);
const QColor kShade(0xff, 0xf2, 0xc0);

QStringList wrapDetails(const QStringList &details, const QFontMetricsF &m, double width)
{
    // The details side by side, as many to a line as fit.
    const QString gap = QStringLiteral("      ");
    QStringList lines;
    QString line;
    for (const QString &d : details) {
        const QString joined = line.isEmpty() ? d : line + gap + d;
        if (!line.isEmpty() && m.horizontalAdvance(joined) > width) {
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
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char *f : preferred)
        if (installed.contains(QLatin1String(f)))
            return QLatin1String(f);
    return installed.isEmpty() ? QString() : installed.constFirst();
}

// --- layout --------------------------------------------------------------------------------

struct TablePrinter::Layout {
    QFont body, bold, title, small;
    double width = 0, height = 0; // the page's printable area, device pixels
    double padding = 0;
    double titleHeight = 0, detailLine = 0;
    QStringList details;
    QList<double> widths; // the columns', device pixels before scaling
    TablePagination::Sizes sizes;
    std::unique_ptr<TablePagination> pages;
    int bodyRows = 0;
};

TablePrinter::TablePrinter(const PrintTable &table, const PrintOptions &options)
    : m_table(table), m_options(options)
{
    if (m_options.fontFamily.isEmpty())
        m_options.fontFamily = printFontFamily();
}

TablePrinter::Layout TablePrinter::layoutFor(QPagedPaintDevice *device) const
{
    Layout l;
    const double dpi = device->logicalDpiY();
    const double k = dpi / 72.0; // device pixels per point
    l.body = QFont(m_options.fontFamily);
    l.body.setPointSizeF(m_options.pointSize);
    l.body.setStyleHint(QFont::SansSerif);
    l.bold = l.body;
    l.bold.setBold(true);
    l.title = l.bold;
    l.title.setPointSizeF(m_options.pointSize * 1.8);
    l.small = l.body;
    l.small.setPointSizeF(m_options.pointSize * 0.9);

    l.width = device->width();
    l.height = device->height();
    const QFontMetricsF body(l.body, device), title(l.title, device), small(l.small, device);
    l.padding = 2.5 * k;
    l.details = wrapDetails(m_table.details, small, l.width);
    l.detailLine = small.height() * 1.35;
    l.titleHeight = title.height() * 1.5 + l.details.size() * l.detailLine + small.height() * 0.6;

    for (const PrintColumn &c : m_table.columns)
        l.widths << c.width * k;
    l.bodyRows = m_table.rows ? m_table.rows->rowCount() : 0;
    l.sizes.pageWidth = l.width;
    l.sizes.pageHeight = l.height;
    l.sizes.title = l.titleHeight;
    l.sizes.footer = small.height() * 2;
    l.sizes.row = body.height() + 2 * l.padding;
    l.sizes.header = l.sizes.row * 1.15;
    l.pages = std::make_unique<TablePagination>(l.widths, m_table.frozenColumns,
                                                l.bodyRows + int(m_table.totals.size()), l.sizes,
                                                m_options.fitToWidth);
    return l;
}

int TablePrinter::pageCount(QPagedPaintDevice *device) const
{
    return layoutFor(device).pages->pageCount();
}

// --- painting ------------------------------------------------------------------------------

// Paints the pages of one layout. Plain rows go out as one glyph run each (the texts'
// glyphs straight from the font, without shaping every cell anew); a row in bold, and a text
// with a character the font lacks, are drawn as text so that the font's fallbacks apply.
class TablePrinter::Painter {
public:
    Painter(const TablePrinter &printer, const Layout &layout, QPainter &p)
        : m_table(printer.m_table), m_l(layout), m_p(p)
    {
        // At the device's size: fromFont gives the screen's.
        m_raw = QRawFont::fromFont(m_l.body);
        m_raw.setPixelSize(m_l.body.pointSizeF() * p.device()->logicalDpiY() / 72.0);
        m_ellipsis = glyphsOf(QStringLiteral("…"));
        m_hashes = glyphsOf(QStringLiteral("###"));
        m_rule = QPen(kRule, 0.35 * p.device()->logicalDpiY() / 72.0);
        m_strong = QPen(Qt::black, 0.8 * p.device()->logicalDpiY() / 72.0);
    }

    void readBand(int band)
    {
        const int first = m_l.pages->firstRowOf(band), n = m_l.pages->rowCountOf(band);
        m_rows.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            PrintRow &row = m_rows[std::size_t(i)];
            if (r < m_l.bodyRows) {
                row.cells.clear();
                row.style = PrintRowStyle();
                m_table.rows->readRow(r, row);
            } else {
                row = m_table.totals[r - m_l.bodyRows];
                row.style.bold = true;
            }
        }
        m_firstRow = first;
    }

    void paintPage(int page, int pageCount)
    {
        const TablePagination &pg = *m_l.pages;
        const int band = pg.bandOf(page);
        double top = 0;
        if (band == 0) {
            paintTitle();
            top = m_l.titleHeight;
        }
        m_p.save();
        m_p.translate(0, top);
        m_p.scale(pg.scale(), pg.scale());
        paintTable(pg.slices()[pg.sliceOf(page)]);
        m_p.restore();

        m_p.setFont(m_l.small);
        m_p.setPen(Qt::black);
        const QRectF foot(0, m_l.height - m_l.sizes.footer, m_l.width, m_l.sizes.footer);
        m_p.drawText(foot, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("第 %1 页 共 %2 页").arg(page + 1).arg(pageCount));
    }

private:
    struct Glyphs {
        QList<quint32> indexes;
        QList<QPointF> advances;
        double width = 0;
        bool complete = true; // every character has a glyph in the font
    };

    Glyphs glyphsOf(const QString &text) const
    {
        Glyphs g;
        g.indexes = m_raw.glyphIndexesForString(text);
        g.advances = m_raw.advancesForGlyphIndexes(g.indexes);
        for (int i = 0; i < g.indexes.size(); ++i) {
            if (g.indexes[i] == 0 && !text.at(i).isSpace())
                g.complete = false;
            g.width += g.advances[i].x();
        }
        return g;
    }

    void paintTitle()
    {
        m_p.setPen(Qt::black);
        m_p.setFont(m_l.title);
        const QFontMetricsF title(m_l.title, m_p.device());
        m_p.drawText(QRectF(0, 0, m_l.width, title.height() * 1.4), Qt::AlignCenter, m_table.title);
        m_p.setFont(m_l.small);
        double y = title.height() * 1.5;
        for (const QString &line : m_l.details) {
            m_p.drawText(QRectF(0, y, m_l.width, m_l.detailLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += m_l.detailLine;
        }
    }

    void paintTable(const QList<int> &columns)
    {
        const double rowH = m_l.sizes.row, headH = m_l.sizes.header, pad = m_l.padding;
        std::vector<double> left;
        double x = 0;
        for (int c : columns) {
            left.push_back(x);
            x += m_l.widths[c];
        }
        const double width = x;
        const double bottom = headH + rowH * double(m_rows.size());

        // Titles.
        m_p.fillRect(QRectF(0, 0, width, headH), kHeaderFill);
        m_p.setFont(m_l.bold);
        m_p.setPen(Qt::black);
        const QFontMetricsF bold(m_l.bold, m_p.device());
        for (std::size_t i = 0; i < std::size_t(columns.size()); ++i) {
            const double w = m_l.widths[columns[int(i)]];
            const QString t = bold.elidedText(m_table.columns[columns[int(i)]].title, Qt::ElideRight, w - 2 * pad);
            m_p.drawText(QRectF(left[i] + pad, 0, w - 2 * pad, headH), Qt::AlignCenter, t);
        }

        // Rows.
        const double ascent = m_raw.ascent();
        const double baselineOffset = (rowH - (m_raw.ascent() + m_raw.descent())) / 2 + ascent;
        int totalsFrom = -1;
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            const PrintRow &row = m_rows[r];
            const double top = headH + rowH * double(r);
            if (m_firstRow + int(r) >= m_l.bodyRows && totalsFrom < 0)
                totalsFrom = int(r);
            if (row.style.shaded)
                m_p.fillRect(QRectF(0, top, width, rowH), kShade);
            m_p.setPen(row.style.color.isValid() ? row.style.color : QColor(Qt::black));
            if (row.style.bold) {
                paintCellsAsText(row, columns, left, top, m_l.bold);
                continue;
            }
            m_glyphs.clear();
            m_positions.clear();
            for (std::size_t i = 0; i < std::size_t(columns.size()); ++i) {
                const int c = columns[int(i)];
                const QString text = c < row.cells.size() ? row.cells[c] : QString();
                if (text.isEmpty())
                    continue;
                Glyphs g = glyphsOf(text);
                if (!g.complete) {
                    paintCellAsText(text, c, left[i], top, m_l.body);
                    continue;
                }
                const double avail = m_l.widths[c] - 2 * pad;
                if (g.width > avail)
                    fit(g, avail, m_table.columns[c].numeric);
                const Qt::Alignment a = m_table.columns[c].alignment;
                double gx = left[i] + pad;
                if (a & Qt::AlignRight)
                    gx = left[i] + m_l.widths[c] - pad - g.width;
                else if (a & Qt::AlignHCenter)
                    gx = left[i] + (m_l.widths[c] - g.width) / 2;
                const double y = top + baselineOffset;
                for (int k = 0; k < g.indexes.size(); ++k) {
                    m_glyphs.append(g.indexes[k]);
                    m_positions.append(QPointF(gx, y));
                    gx += g.advances[k].x();
                }
            }
            if (!m_glyphs.isEmpty()) {
                QGlyphRun run;
                run.setRawFont(m_raw);
                run.setGlyphIndexes(m_glyphs);
                run.setPositions(m_positions);
                m_p.drawGlyphRun(QPointF(0, 0), run);
            }
        }

        // Rules: one call per page for the grid, a strong one above the totals and after the
        // repeated columns.
        m_lines.clear();
        m_lines.append(QLineF(0, 0, width, 0));
        for (std::size_t r = 0; r <= m_rows.size(); ++r)
            m_lines.append(QLineF(0, headH + rowH * double(r), width, headH + rowH * double(r)));
        for (double l : left)
            m_lines.append(QLineF(l, 0, l, bottom));
        m_lines.append(QLineF(width, 0, width, bottom));
        m_p.setPen(m_rule);
        m_p.drawLines(m_lines);
        m_p.setPen(m_strong);
        if (totalsFrom >= 0)
            m_p.drawLine(QLineF(0, headH + rowH * totalsFrom, width, headH + rowH * totalsFrom));
        const int frozen = m_l.pages->frozenColumns();
        if (frozen > 0 && frozen < columns.size())
            m_p.drawLine(QLineF(left[std::size_t(frozen)], 0, left[std::size_t(frozen)], bottom));
    }

    // Shortens a text with "…" to the width; a number becomes "###" (cut, it would read as
    // another number).
    void fit(Glyphs &g, double avail, bool numeric) const
    {
        if (numeric) {
            g = m_hashes;
            return;
        }
        while (!g.indexes.isEmpty() && g.width + m_ellipsis.width > avail) {
            g.width -= g.advances.constLast().x();
            g.indexes.removeLast();
            g.advances.removeLast();
        }
        g.indexes += m_ellipsis.indexes;
        g.advances += m_ellipsis.advances;
        g.width += m_ellipsis.width;
    }

    void paintCellAsText(const QString &text, int c, double left, double top, const QFont &font)
    {
        const double pad = m_l.padding, w = m_l.widths[c] - 2 * pad;
        const QFontMetricsF m(font, m_p.device());
        QString shown = text;
        if (m.horizontalAdvance(text) > w)
            shown = m_table.columns[c].numeric ? QStringLiteral("###") : m.elidedText(text, Qt::ElideRight, w);
        m_p.setFont(font);
        m_p.drawText(QRectF(left + pad, top, w, m_l.sizes.row), m_table.columns[c].alignment | Qt::AlignVCenter, shown);
    }

    void paintCellsAsText(const PrintRow &row, const QList<int> &columns, const std::vector<double> &left, double top,
                          const QFont &font)
    {
        for (std::size_t i = 0; i < std::size_t(columns.size()); ++i) {
            const int c = columns[int(i)];
            if (c < row.cells.size() && !row.cells[c].isEmpty())
                paintCellAsText(row.cells[c], c, left[i], top, font);
        }
    }

    const PrintTable &m_table;
    const Layout &m_l;
    QPainter &m_p;
    QRawFont m_raw;
    Glyphs m_ellipsis, m_hashes;
    QPen m_rule, m_strong;
    std::vector<PrintRow> m_rows; // the band's, read once for all its pages
    int m_firstRow = 0;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
    QList<QLineF> m_lines;
};

PrintResult TablePrinter::print(QPagedPaintDevice *device, const PrintProgress &progress, int fromPage,
                                int toPage) const
{
    PrintResult result;
    const Layout layout = layoutFor(device);
    const int count = layout.pages->pageCount();
    const int first = qBound(1, fromPage <= 0 ? 1 : fromPage, count);
    const int last = qBound(first, toPage <= 0 ? count : toPage, count);

    QPainter p;
    if (!p.begin(device)) {
        result.error = QStringLiteral("无法开始打印：打印机或文件不可用");
        return result;
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    Painter painter(*this, layout, p);
    int band = -1;
    for (int page = first - 1; page < last; ++page) {
        if (progress && !progress(result.pages, last - first + 1)) {
            p.end();
            result.cancelled = true;
            return result;
        }
        if (page > first - 1 && !device->newPage()) {
            p.end();
            result.error = QStringLiteral("无法开始新的一页");
            return result;
        }
        if (layout.pages->bandOf(page) != band) {
            band = layout.pages->bandOf(page);
            painter.readBand(band);
        }
        painter.paintPage(page, count);
        ++result.pages;
    }
    if (!p.end()) {
        result.error = QStringLiteral("打印未能完成");
        return result;
    }
    if (progress)
        progress(result.pages, last - first + 1);
    result.ok = true;
    return result;
}

} // namespace plat
