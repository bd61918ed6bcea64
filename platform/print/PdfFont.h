#pragma once
// A TrueType font of a PDF file, embedded as a subset of the glyphs its characters were
// looked up for: a composite font (Type0, Identity-H, the glyph numbers as character codes)
// over a CIDFontType2 with the glyphs' widths, and a ToUnicode map so that copying,
// searching and text extraction give the characters back. The subset is cut by HarfBuzz
// (hb-subset) with the glyph numbers kept, from the font's file when fontconfig names the
// same font the raw font is, otherwise from the raw font's tables.

#include "platform/print/FontGlyphs.h"

#include <QByteArray>

namespace plat {

class PdfDocument;

class PdfFont {
public:
    explicit PdfFont(const QRawFont &font);

    // The font has TrueType outlines (a glyf table): only those are embedded.
    static bool isEmbeddable(const QRawFont &font);

    FontGlyphs &glyphs() { return m_glyphs; }
    const QRawFont &rawFont() const { return m_glyphs.rawFont(); }

    // Writes the font's objects; returns the number of its Type0 font object, 0 with *error
    // when the subset could not be made.
    int write(PdfDocument &doc, QString *error) const;

private:
    FontGlyphs m_glyphs;
};

} // namespace plat
