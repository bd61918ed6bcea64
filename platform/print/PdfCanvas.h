#pragma once
// A print canvas writing a PDF file of its own: each text one text show in compact
// operators, each page's content deflated at zlib's fastest level as soon as the page is
// done, the font embedded at the end as a subset of the glyphs used (PdfFont). The family's
// font must have TrueType outlines (canEmbed); characters it lacks come from the font Qt
// falls back to, embedded too, or as outlines when that one cannot be embedded.
//
// Memory holds one page's content and the fonts' glyph tables, whatever the number of
// pages. Errors of the device end in finish() returning false.

#include "platform/print/PdfDocument.h"
#include "platform/print/PdfFont.h"
#include "platform/print/PrintCanvas.h"

#include <QFont>
#include <QPageLayout>

#include <memory>
#include <vector>

class QIODevice;

namespace plat {

class PdfCanvas : public PrintCanvas {
public:
    struct Info {
        QString title, creator;
    };

    PdfCanvas(QIODevice *out, const QPageLayout &page, const QString &family, const Info &info);
    ~PdfCanvas() override;

    static bool canEmbed(const QString &family);

    // Ends the last page and writes the fonts and the file's tables; false with *error.
    bool finish(QString *error);
    int pages() const { return m_pages; }

    QSizeF pageSize() const override;
    int face(double pointSize, bool bold) override;
    Metrics metrics(int face) const override;
    double textWidth(QStringView text, int face) override;
    void fillRect(const QRectF &rect, const QColor &color) override;
    void drawLines(const QList<QLineF> &lines, const QColor &color, double width) override;
    void drawText(double x, double baseline, QStringView text, int face, const QColor &color) override;
    bool newPage() override;

private:
    struct Face {
        double pointSize;
        bool bold;
    };
    // Where a character's glyph comes from: a font of the file, or (font -1) an outline.
    struct Resolved {
        int font = 0;
        FontGlyphs::Glyph glyph;
        int outline = -1; // index into m_outlineFonts
    };
    Resolved resolve(char32_t c);
    Resolved fallbackFor(char32_t c);
    void endPage();
    void inText();
    void inGraphics();
    void setFill(const QColor &c);
    void setStroke(const QColor &c);
    void point(double x, double y); // appends the PDF coordinates of a canvas point
    void drawOutline(const Resolved &r, double x, double baseline, double size, bool bold);

    PdfDocument m_doc;
    QPageLayout m_page;
    double m_left, m_top, m_height; // the printable area's offset on the page, the page's height
    Info m_info;
    QFont m_font; // for Qt's fallback choice
    std::vector<std::unique_ptr<PdfFont>> m_fonts; // [0]: the family's
    std::vector<QRawFont> m_outlineFonts;           // at 1000 pixels per em
    QHash<char32_t, Resolved> m_fallbacks;
    std::vector<Face> m_faces;

    int m_resources, m_pagesRoot;
    int m_firstPage = 0; // the first page's content object; each page's object follows its content
    int m_pages = 0;

    // The page being written and its state.
    QByteArray m_content;
    bool m_text = false;
    double m_lineX = 0, m_lineY = 0; // the text line's start, PDF coordinates
    double m_penX = -1e9, m_penY = -1e9; // where the last shown text ended
    int m_curFont = -1;
    double m_curSize = 0;
    int m_curMode = 0; // 0 fill, 2 fill and stroke (bold)
    QRgb m_fill = 0xff000000, m_stroke = 0xff000000;
    double m_lineWidth = 1;
    QByteArray m_run; // the bytes of the text show at hand
};

} // namespace plat
