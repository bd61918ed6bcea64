/*
 * Writes text, rectangles and lines as PDF content operators, in points. Drawing calls append to
 * m_content; endPage() writes it as a stream object followed by its page object, and finish()
 * closes the last page and adds the fonts, the resources, the page tree and the catalog. Members
 * such as m_curFont, m_fill and m_lineWidth mirror the state a reader has at that place in the
 * content, so that an operator is written only on a change; whatever writes such an operator must
 * keep them in step. resolve() picks the glyph for both measuring and drawing, so the two agree.
 */
#include "platform/print/PdfCanvas.h"

#include <QDateTime>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimeZone>

namespace plat {

namespace {

void appendColor(QByteArray &out, QRgb c, const char *op)
{
    PdfDocument::appendNumber(out, qRed(c) / 255.0);
    out += ' ';
    PdfDocument::appendNumber(out, qGreen(c) / 255.0);
    out += ' ';
    PdfDocument::appendNumber(out, qBlue(c) / 255.0);
    out += op;
}

// A glyph number as the two bytes of a literal string.
void appendGlyph(QByteArray &out, quint32 gid)
{
    // High byte first. Parentheses and the backslash have a meaning inside a literal string, and a
    // reader takes a bare carriage return there for a line feed, so these bytes are escaped: glyph
    // 0x0128 goes out as the bytes 01 5C 28.
    for (const char b : {char(gid >> 8 & 0xff), char(gid & 0xff)}) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += b;
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += b;
        }
    }
}

QByteArray pdfDate(const QDateTime &t)
{
    // Minutes from UTC. The sign is written apart, so hours and minutes are taken from the
    // absolute value: -210 gives -03'30'.
    const int offset = t.offsetFromUtc() / 60;
    return "(D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+')
        + QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + "')";
}

QRawFont rawFontOf(const QString &family)
{
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    return QRawFont::fromFont(f);
}

} // namespace

// The corner of the paint rectangle becomes the canvas origin, and the full height serves to turn
// y round in point(). The family's font must be the first in m_fonts, as metrics() and resolve()
// take it from index 0. The resources and the page tree get their numbers now because each page
// refers to them before finish() writes them.
PdfCanvas::PdfCanvas(QIODevice *out, const QPageLayout &page, const QString &family, const Info &info)
    : m_doc(out), m_page(page), m_info(info), m_font(family)
{
    m_font.setStyleHint(QFont::SansSerif);
    const QRectF full = m_page.fullRect(QPageLayout::Point), paint = m_page.paintRect(QPageLayout::Point);
    m_left = paint.left();
    m_top = paint.top();
    m_height = full.height();
    m_fonts.push_back(std::make_unique<PdfFont>(rawFontOf(family)));
    m_resources = m_doc.reserve();
    m_pagesRoot = m_doc.reserve();
    m_content.reserve(1 << 16);
}

PdfCanvas::~PdfCanvas() = default;

bool PdfCanvas::canEmbed(const QString &family)
{
    return PdfFont::isEmbeddable(rawFontOf(family));
}

QSizeF PdfCanvas::pageSize() const
{
    return m_page.paintRect(QPageLayout::Point).size();
}

int PdfCanvas::face(double pointSize, bool bold)
{
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i].pointSize == pointSize && m_faces[i].bold == bold)
            return int(i);
    m_faces.push_back({pointSize, bold});
    return int(m_faces.size()) - 1;
}

PrintCanvas::Metrics PdfCanvas::metrics(int face) const
{
    const double size = m_faces[std::size_t(face)].pointSize;
    const FontGlyphs &g = m_fonts[0]->glyphs();
    return {g.ascent() * size / 1000, g.descent() * size / 1000};
}

// Fallback results are kept per character, the "no glyph" one included, so the text layout runs
// once for each. Measuring comes through here too and can therefore add a font to the file before
// anything is drawn.
PdfCanvas::Resolved PdfCanvas::resolve(char32_t c)
{
    Resolved r;
    r.glyph = m_fonts[0]->glyphs().glyph(c);
    if (r.glyph.index != 0)
        return r;
    auto it = m_fallbacks.constFind(c);
    if (it == m_fallbacks.constEnd())
        it = m_fallbacks.insert(c, fallbackFor(c));
    return *it;
}

// The glyph Qt's font fallback gives a character the family's font lacks: from a font of
// the file (added for it), as an outline when that font cannot be embedded, or the family's
// own "no glyph" when no font has one.
PdfCanvas::Resolved PdfCanvas::fallbackFor(char32_t c)
{
    Resolved r;
    r.glyph = m_fonts[0]->glyphs().glyph(c);
    // Laying out the single character makes Qt choose the font; the glyph run then tells which
    // font and glyph it took.
    QTextLayout layout(QString::fromUcs4(&c, 1), m_font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || runs[0].glyphIndexes().isEmpty() || runs[0].glyphIndexes()[0] == 0)
        return r;
    const QRawFont raw = runs[0].rawFont();
    const quint32 gid = runs[0].glyphIndexes()[0];
    if (PdfFont::isEmbeddable(raw)) {
        // The search skips index 0, the family's font, which is known to lack the character.
        // Family and style name together tell whether a font is already in the file.
        std::size_t i = 1;
        while (i < m_fonts.size()
               && (m_fonts[i]->rawFont().familyName() != raw.familyName()
                   || m_fonts[i]->rawFont().styleName() != raw.styleName()))
            ++i;
        if (i == m_fonts.size())
            m_fonts.push_back(std::make_unique<PdfFont>(raw));
        const FontGlyphs::Glyph g = m_fonts[i]->glyphs().glyph(c);
        // The font's own lookup has to arrive at the glyph the layout chose. Otherwise the text
        // would show a different one, and the character is drawn as an outline instead.
        if (g.index == gid) {
            r.font = int(i);
            r.glyph = g;
            return r;
        }
    }
    std::size_t o = 0;
    while (o < m_outlineFonts.size()
           && (m_outlineFonts[o].familyName() != raw.familyName() || m_outlineFonts[o].styleName() != raw.styleName()))
        ++o;
    if (o == m_outlineFonts.size()) {
        m_outlineFonts.push_back(raw);
        // At 1000 pixels to the em, outlines and advances come in thousandths of the em, the unit
        // of Glyph::width and the one drawOutline() scales from.
        m_outlineFonts.back().setPixelSize(1000);
    }
    // A negative font tells drawText() to draw the outline, with the index taken in m_outlineFonts
    // rather than m_fonts.
    r.font = -1;
    r.outline = int(o);
    r.glyph.index = gid;
    const QList<QPointF> advance = m_outlineFonts[o].advancesForGlyphIndexes({gid}, QRawFont::UseDesignMetrics);
    r.glyph.width = advance.isEmpty() ? 0 : qRound(advance[0].x());
    return r;
}

// Widths of 600 and 250 at 12 points give 850 * 12 / 1000 = 10.2 points. Bold adds nothing, in
// keeping with the advances in drawText().
double PdfCanvas::textWidth(QStringView text, int face)
{
    int sum = 0;
    forEachCodePoint(text, [&](char32_t c) { sum += resolve(c).glyph.width; });
    return sum * m_faces[std::size_t(face)].pointSize / 1000;
}

void PdfCanvas::inText()
{
    if (m_text)
        return;
    m_content += "BT\n";
    m_text = true;
    // BT puts the text position back to the origin, so the next Td counts from zero. The pen gets
    // a place no text starts at, which forces that Td.
    m_lineX = m_lineY = 0;
    m_penX = m_penY = -1e9;
}

// Path operators are not allowed inside a text object, so rectangles, lines, outlines and the end
// of the page come through here first.
void PdfCanvas::inGraphics()
{
    if (!m_text)
        return;
    m_content += "ET\n";
    m_text = false;
}

void PdfCanvas::setFill(const QColor &c)
{
    // rgb() leaves out the alpha, so a translucent colour is written as an opaque one.
    const QRgb rgb = c.rgb();
    if (rgb == m_fill)
        return;
    appendColor(m_content, rgb, " rg\n");
    m_fill = rgb;
}

void PdfCanvas::setStroke(const QColor &c)
{
    const QRgb rgb = c.rgb();
    if (rgb == m_stroke)
        return;
    appendColor(m_content, rgb, " RG\n");
    m_stroke = rgb;
}

// Canvas y runs down from the top of the paint rectangle, PDF y up from the bottom of the page:
// with a height of 842 and a top margin of 20, y = 100 becomes 722.
void PdfCanvas::point(double x, double y)
{
    PdfDocument::appendNumber(m_content, m_left + x);
    m_content += ' ';
    PdfDocument::appendNumber(m_content, m_height - m_top - y);
}

void PdfCanvas::fillRect(const QRectF &rect, const QColor &color)
{
    inGraphics();
    setFill(color);
    // The re operator starts at the lower left corner and extends upward, so it gets the canvas
    // rectangle's bottom edge.
    point(rect.left(), rect.bottom());
    m_content += ' ';
    PdfDocument::appendNumber(m_content, rect.width());
    m_content += ' ';
    PdfDocument::appendNumber(m_content, rect.height());
    m_content += " re f\n";
}

void PdfCanvas::drawLines(const QList<QLineF> &lines, const QColor &color, double width)
{
    if (lines.isEmpty())
        return;
    inGraphics();
    setStroke(color);
    if (width != m_lineWidth) {
        PdfDocument::appendNumber(m_content, width);
        m_content += " w\n";
        m_lineWidth = width;
    }
    for (const QLineF &l : lines) {
        point(l.x1(), l.y1());
        m_content += " m ";
        point(l.x2(), l.y2());
        m_content += " l\n";
    }
    m_content += "S\n";
}

// The outline has y downward and 1000 units to the em, so the matrix scales by size / 1000 and
// negates y: 0.012 and -0.012 at 12 points. Matrix and line width end with Q, which is why
// m_lineWidth is left alone here. The caller sets the colours beforehand.
void PdfCanvas::drawOutline(const Resolved &r, double x, double baseline, double size, bool bold)
{
    inGraphics();
    const QPainterPath path = m_outlineFonts[std::size_t(r.outline)].pathForGlyph(r.glyph.index);
    m_content += "q ";
    const double s = size / 1000;
    PdfDocument::appendNumber(m_content, s);
    m_content += " 0 0 ";
    PdfDocument::appendNumber(m_content, -s);
    m_content += ' ';
    point(x, baseline);
    m_content += " cm\n";
    if (bold)
        m_content += "30 w\n"; // 0.03 em, as the texts are emboldened
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        auto xy = [this](const QPainterPath::Element &p) {
            PdfDocument::appendNumber(m_content, p.x);
            m_content += ' ';
            PdfDocument::appendNumber(m_content, p.y);
            m_content += ' ';
        };
        if (e.isMoveTo()) {
            xy(e);
            m_content += "m\n";
        } else if (e.isLineTo()) {
            xy(e);
            m_content += "l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // QPainterPath stores a cubic curve as three elements, two control points and the end
            // point. They go out as one operator, and i steps over the other two.
            xy(e);
            xy(path.elementAt(i + 1));
            xy(path.elementAt(i + 2));
            m_content += "c\n";
            i += 2;
        }
    }
    m_content += bold ? "B Q\n" : "f Q\n";
}

// Cuts the text into runs of one font, which show() writes, with outlined characters drawn in
// between. penX follows the advances in page coordinates, and runX holds where the pending run
// starts.
void PdfCanvas::drawText(double x, double baseline, QStringView text, int face, const QColor &color)
{
    const Face f = m_faces[std::size_t(face)];
    const double y = m_height - m_top - baseline;
    double penX = m_left + x, runX = penX;
    int runFont = -1;
    auto show = [&] {
        if (m_run.isEmpty())
            return;
        inText();
        setFill(color);
        const int mode = f.bold ? 2 : 0;
        if (mode != m_curMode) {
            m_content += f.bold ? "2 Tr\n" : "0 Tr\n";
            m_curMode = mode;
        }
        if (f.bold) {
            // Emboldened as a fill with a thin outline of the same colour.
            setStroke(color);
            const double w = f.pointSize * 0.03;
            if (w != m_lineWidth) {
                PdfDocument::appendNumber(m_content, w);
                m_content += " w\n";
                m_lineWidth = w;
            }
        }
        // Font, size and render mode outlast ET, so a new text object on the same page need not
        // repeat them.
        if (runFont != m_curFont || f.pointSize != m_curSize) {
            m_content += "/F" + QByteArray::number(runFont) + ' ';
            PdfDocument::appendNumber(m_content, f.pointSize);
            m_content += " Tf\n";
            m_curFont = runFont;
            m_curSize = f.pointSize;
        }
        // A run that begins just where the last one ended needs no Td. Otherwise the offset counts
        // from the start of the last line, not from the pen: with a line start at 50, a run at 80
        // is moved by 30.
        if (runX != m_penX || y != m_penY) {
            PdfDocument::appendNumber(m_content, runX - m_lineX);
            m_content += ' ';
            PdfDocument::appendNumber(m_content, y - m_lineY);
            m_content += " Td";
            m_lineX = runX;
            m_lineY = y;
        }
        m_content += '(';
        m_content += m_run;
        m_content += ")Tj\n";
        m_penX = penX;
        m_penY = y;
        m_run.clear();
    };
    forEachCodePoint(text, [&](char32_t c) {
        const Resolved r = resolve(c);
        const double advance = r.glyph.width * f.pointSize / 1000;
        if (r.font != runFont) {
            // The pending run must go out before runFont and runX change, since show() reads both.
            show();
            runFont = r.font;
            runX = penX;
        }
        if (r.font < 0) {
            // Set before the q in drawOutline(): a colour set after it would be undone by Q while
            // m_fill and m_stroke still claimed it.
            setFill(color);
            if (f.bold)
                setStroke(color);
            // point() adds the left margin again, so it is taken off here.
            drawOutline(r, penX - m_left, baseline, f.pointSize, f.bold);
        } else {
            appendGlyph(m_run, r.glyph.index);
        }
        penX += advance;
    });
    show();
}

// The stream and its page object take consecutive numbers, and the next page must follow directly,
// because finish() computes the page numbers instead of keeping a list. With m_firstPage at 3, the
// pages are objects 4, 6 and 8. Writing any other object between pages would break this, so the
// fonts wait for finish().
void PdfCanvas::endPage()
{
    inGraphics();
    const int content = m_doc.writeStream({}, m_content);
    const int page = m_doc.beginObject();
    Q_ASSERT(page == content + 1);
    if (m_pages == 0)
        m_firstPage = content;
    Q_ASSERT(content == m_firstPage + 2 * m_pages);
    const QRectF full = m_page.fullRect(QPageLayout::Point);
    QByteArray dict = "<</Type/Page/Parent " + QByteArray::number(m_pagesRoot) + " 0 R/MediaBox[0 0 ";
    PdfDocument::appendNumber(dict, full.width());
    dict += ' ';
    PdfDocument::appendNumber(dict, full.height());
    dict += "]/Resources " + QByteArray::number(m_resources) + " 0 R/Contents " + QByteArray::number(content) + " 0 R>>";
    m_doc.write(dict);
    m_doc.endObject();
    ++m_pages;
    // A new page starts with the default graphics state.
    m_content.clear();
    // Values remembered from the last page would suppress operators the new one needs. Opaque
    // black and a line width of 1 are what PDF starts with.
    m_curFont = -1;
    m_curSize = 0;
    m_curMode = 0;
    m_fill = m_stroke = 0xff000000;
    m_lineWidth = 1;
}

bool PdfCanvas::newPage()
{
    endPage();
    return m_doc.ok();
}

// The page being drawn is closed first, so even an empty document has one page. The error pointer
// must not be null, as it is written through on failure.
bool PdfCanvas::finish(QString *error)
{
    endPage();
    QByteArray fonts;
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        const int n = m_fonts[i]->write(m_doc, error);
        if (n == 0)
            return false;
        // The name has to be the index in m_fonts, which drawText() has already written into the
        // pages.
        fonts += "/F" + QByteArray::number(qsizetype(i)) + ' ' + QByteArray::number(n) + " 0 R";
    }
    m_doc.beginObject(m_resources);
    m_doc.write("<</Font<<" + fonts + ">>/ProcSet[/PDF/Text]>>");
    m_doc.endObject();

    m_doc.beginObject(m_pagesRoot);
    m_doc.write("<</Type/Pages/Count " + QByteArray::number(m_pages) + "/Kids[");
    QByteArray kids;
    for (int i = 0; i < m_pages; ++i) {
        kids += QByteArray::number(m_firstPage + 2 * i + 1) + " 0 R ";
        // Written in pieces, so the buffer stays small however many pages there are.
        if (kids.size() > 4096) {
            m_doc.write(kids);
            kids.clear();
        }
    }
    m_doc.write(kids + "]>>");
    m_doc.endObject();

    const int catalog = m_doc.beginObject();
    m_doc.write("<</Type/Catalog/Pages " + QByteArray::number(m_pagesRoot) + " 0 R>>");
    m_doc.endObject();
    const int info = m_doc.beginObject();
    m_doc.write("<</Title" + PdfDocument::textString(m_info.title) + "/Creator" + PdfDocument::textString(m_info.creator)
                + "/Producer" + PdfDocument::textString(m_info.creator) + "/CreationDate"
                + pdfDate(QDateTime::currentDateTime()) + ">>");
    m_doc.endObject();
    if (!m_doc.finish(catalog, info)) {
        *error = m_doc.error();
        return false;
    }
    return true;
}

} // namespace plat
