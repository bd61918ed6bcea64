#pragma once
// A font's glyphs for characters, with their advances, looked up once per character: what
// the canvases measure and place text with (one glyph per character, no shaping). Widths
// are whole thousandths of the em, so that a width measured here is the width a PDF
// reader gives the same glyph from the font's widths array.

#include <QHash>
#include <QRawFont>

#include <array>

namespace plat {

// Calls f with each character (code point) of the text; a lone surrogate as itself.
template <typename F>
inline void forEachCodePoint(QStringView text, F f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        f(c);
    }
}

class FontGlyphs {
public:
    struct Glyph {
        quint32 index = 0; // 0: the font has no glyph for the character
        int width = 0;     // 1/1000 em
    };

    explicit FontGlyphs(const QRawFont &font);

    bool isValid() const { return m_font.isValid(); }
    // At a pixel size of its units per em.
    const QRawFont &rawFont() const { return m_font; }
    // Control characters as spaces.
    Glyph glyph(char32_t c)
    {
        if (c < 0x80) {
            Glyph &g = m_ascii[c < 0x20 ? 0x20 : c];
            if (g.width < 0)
                g = lookUp(c < 0x20 ? 0x20 : c);
            return g;
        }
        auto it = m_others.constFind(c);
        if (it == m_others.constEnd())
            it = m_others.insert(c, lookUp(c));
        return *it;
    }
    // Every character looked up so far, with its glyph.
    template <typename F>
    void forEachCharacter(F f) const
    {
        for (char32_t c = 0x20; c < 0x80; ++c)
            if (m_ascii[c].width >= 0)
                f(c, m_ascii[c]);
        for (auto it = m_others.cbegin(); it != m_others.cend(); ++it)
            f(it.key(), it.value());
    }
    // 1/1000 em
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }

private:
    Glyph lookUp(char32_t c) const;

    QRawFont m_font;
    std::array<Glyph, 0x80> m_ascii;
    QHash<char32_t, Glyph> m_others;
    double m_ascent = 0, m_descent = 0;
};

} // namespace plat
