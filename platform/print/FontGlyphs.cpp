/*
 * Supplies the entries of a font's glyph cache: the constructor marks the ASCII slots as unread
 * and scales the font to its em, and lookUp() turns one character into an index and a width.
 */
#include "platform/print/FontGlyphs.h"

#include <cmath>

namespace plat {

FontGlyphs::FontGlyphs(const QRawFont &font) : m_font(font)
{
    for (Glyph &g : m_ascii)
        g.width = -1; // not looked up yet
    if (!m_font.isValid())
        return;
    const double em = m_font.unitsPerEm();
    m_font.setPixelSize(em);
    m_ascent = m_font.ascent() * 1000 / em;
    m_descent = m_font.descent() * 1000 / em;
}

FontGlyphs::Glyph FontGlyphs::lookUp(char32_t c) const
{
    Glyph g;
    if (!m_font.isValid())
        return g;
    const char32_t ucs4[] = {c};
    const QString text = QString::fromUcs4(ucs4, 1);
    quint32 index = 0;
    int n = 1;
    if (!m_font.glyphIndexesForChars(text.constData(), int(text.size()), &index, &n) || n != 1)
        return g;
    g.index = index;
    const QList<QPointF> advance = m_font.advancesForGlyphIndexes({index}, QRawFont::UseDesignMetrics);
    // With 2048 units per em, an advance of 1229 becomes 600.
    g.width = advance.isEmpty() ? 0 : int(std::lround(advance[0].x() * 1000 / m_font.unitsPerEm()));
    return g;
}

} // namespace plat
