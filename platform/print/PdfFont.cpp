/*
 * Turns the glyphs recorded in m_glyphs into five PDF objects: the subset font file, the map back
 * to Unicode, the descriptor, the CID font and the Type0 font that joins them. Each names the
 * earlier ones it needs by number, which fixes their order. write reads the record as it stands,
 * so it has to run after the last character is looked up. HarfBuzz makes the subset, from the
 * font's file if fontconfig finds it, else from the tables Qt hands out.
 */
#include "platform/print/PdfFont.h"

#include "platform/print/PdfDocument.h"

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace plat {

namespace {

// Signed: FF 38 reads as -200. A position past the end gives 0, so a missing or short table reads
// as zeros.
int bigEndian16(const QByteArray &t, int at)
{
    if (at + 2 > t.size())
        return 0;
    return qint16(quint16(quint8(t[at]) << 8 | quint8(t[at + 1])));
}

// The raw font's tables one by one, for a font whose file is not to be found.
hb_blob_t *tableOfRawFont(hb_face_t *, hb_tag_t tag, void *user)
{
    // A tag packs its four letters with the first in the highest byte.
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    auto *data = new QByteArray(static_cast<const QRawFont *>(user)->fontTable(name));
    if (data->isEmpty()) {
        delete data;
        return nullptr;
    }
    // The blob borrows the array's bytes, so the array lives on the heap until the blob's own
    // destroy callback deletes it.
    return hb_blob_create(data->constData(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, data,
                          [](void *d) { delete static_cast<QByteArray *>(d); });
}

// The raw font's face from its file (mapped, not read into memory), when fontconfig names a
// file holding the very same font; null otherwise.
hb_face_t *faceFromFile(const QRawFont &raw)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(raw.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(raw.styleName().toUtf8().constData()));
    // fontconfig expects both substitutions before a match. The match is then the nearest font,
    // not necessarily the one asked for, hence the comparison further down.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8 *file = nullptr;
    int index = 0;
    hb_face_t *face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
        if (hb_blob_t *blob = hb_blob_create_from_file_or_fail(reinterpret_cast<const char *>(file))) {
            face = hb_face_create(blob, unsigned(index));
            // The face holds a reference of its own to the blob, so this one can go.
            hb_blob_destroy(blob);
        }
    }
    // The file name belongs to the match, which therefore lives until the file has been opened.
    FcPatternDestroy(match);
    if (!face)
        return nullptr;
    // The same font: the same head table (its checksum and dates) and number of glyphs.
    hb_blob_t *head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char *data = hb_blob_get_data(head, &length);
    // Two empty tables would compare equal, so a length above 0 is asked for too.
    const bool same = QByteArrayView(data, length) == raw.fontTable("head") && length > 0;
    hb_blob_destroy(head);
    if (!same) {
        hb_face_destroy(face);
        return nullptr;
    }
    return face;
}

// Only ASCII letters, digits and hyphens stay, which a PDF name can hold unescaped: Noto Sans in
// Bold becomes NotoSans-Bold. A regular font whose family name has none of them becomes Font.
QByteArray postScriptName(const QRawFont &raw)
{
    QByteArray name;
    for (QChar c : raw.familyName() + (raw.styleName() == u"Regular" ? QString() : u'-' + raw.styleName()))
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += char(c.unicode());
    return name.isEmpty() ? QByteArray("Font") : name;
}

QByteArray hex4(quint32 v)
{
    char h[9];
    std::snprintf(h, sizeof h, "%04X", v & 0xffff);
    return QByteArray(h, 4);
}

// Characters above U+FFFF take two units: U+1F600 gives D83DDE00.
QByteArray utf16Hex(char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    QByteArray out;
    for (QChar u : s)
        out += hex4(u.unicode());
    return out;
}

QByteArray toUnicodeMap(const std::map<quint32, char32_t> &used)
{
    QByteArray m = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    auto it = used.begin();
    while (it != used.end()) {
        // A bfchar section may hold 100 entries at most and states its count first, so each block
        // is gathered before it is added: 250 glyphs make sections of 100, 100 and 50.
        QByteArray block;
        int n = 0;
        for (; it != used.end() && n < 100; ++it, ++n)
            block += '<' + hex4(it->first) + "><" + utf16Hex(it->second) + ">\n";
        m += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    m += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return m;
}

} // namespace

PdfFont::PdfFont(const QRawFont &font) : m_glyphs(font) {}

bool PdfFont::isEmbeddable(const QRawFont &font)
{
    // maxp is version 1.0 for TrueType outlines, 0.5 for CFF ones (and small, unlike glyf).
    const QByteArray maxp = font.isValid() ? font.fontTable("maxp") : QByteArray();
    // Six bytes cover the version and the number of glyphs; an invalid font gives an empty table
    // and fails here.
    return maxp.size() >= 6 && maxp.startsWith(QByteArrayView("\x00\x01\x00\x00", 4));
}

// Returns the Type0 font's object number, or 0 with *error set; PdfDocument's numbers start at 1,
// so 0 is free to mean failure.
int PdfFont::write(PdfDocument &doc, QString *error) const
{
    const QRawFont &raw = m_glyphs.rawFont();
    // The glyphs used, each with the first character it stands for.
    std::map<quint32, char32_t> used;
    // Both maps are sorted by glyph, which the width runs below need and which keeps the name's
    // hash independent of the order of looking up.
    std::map<quint32, int> widths;
    m_glyphs.forEachCharacter([&](char32_t c, const FontGlyphs::Glyph &g) {
        if (g.index == 0)
            return;
        // When a space and a no-break space share a glyph, the glyph maps back to U+0020, the
        // lower of the two.
        auto [it, added] = used.emplace(g.index, c);
        if (!added && c < it->second)
            it->second = c; // the same choice whatever the order of looking up
        widths[g.index] = g.width;
    });

    hb_face_t *source = faceFromFile(raw);
    if (!source)
        source = hb_face_create_for_tables(tableOfRawFont, new QRawFont(raw),
                                           [](void *f) { delete static_cast<QRawFont *>(f); });
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input) {
        hb_face_destroy(source);
        *error = QStringLiteral("字体子集无法生成：内存不足");
        return 0;
    }
    hb_set_t *glyphSet = hb_subset_input_glyph_set(input);
    hb_set_t *unicodes = hb_subset_input_unicode_set(input);
    // Glyph 0, the one for missing characters, was left out of the used ones above but belongs in
    // every TrueType font.
    hb_set_add(glyphSet, 0);
    for (const auto &[gid, c] : used) {
        hb_set_add(glyphSet, gid);
        hb_set_add(unicodes, c);
    }
    // The pages name glyphs directly, so tables for shaping, vertical layout, bitmaps and colour
    // would only add size.
    hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *t : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "vhea", "vmtx", "VORG", "hdmx", "VDMX",
                          "LTSH", "gasp", "kern", "EBDT", "EBLC", "EBSC", "CBDT", "CBLC", "sbix", "SVG ", "COLR",
                          "CPAL", "DSIG"})
        hb_set_add(drop, HB_TAG(t[0], t[1], t[2], t[3]));
    // Glyph numbers kept: the pages, written before the subset, name the font's own.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t *subset = hb_subset_or_fail(source, input);
    hb_subset_input_destroy(input);
    hb_face_destroy(source);
    if (!subset) {
        *error = QStringLiteral("字体“%1”的子集无法生成").arg(raw.familyName());
        return 0;
    }
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    // Length1 is the size before compression; writeStream adds the stored size as Length. The data
    // belongs to the blob, which is released only afterwards.
    const int file = doc.writeStream("/Length1 " + QByteArray::number(length), QByteArrayView(data, length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (length == 0) {
        *error = QStringLiteral("字体“%1”的子集为空").arg(raw.familyName());
        return 0;
    }

    const int toUnicode = doc.writeStream({}, toUnicodeMap(used));

    // A subset's name: six capitals from its glyphs, a plus, the font's name.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &u : used)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&u.first), sizeof u.first));
    const QByteArray digest = hash.result();
    QByteArray name;
    for (int i = 0; i < 6; ++i)
        name += char('A' + quint8(digest[i]) % 26);
    name += '+' + postScriptName(raw);

    const QByteArray head = raw.fontTable("head"), os2 = raw.fontTable("OS/2");
    const double em = raw.unitsPerEm();
    // Font units to thousandths of an em, as PDF wants them: 1434 at 2048 units per em becomes
    // 700.
    auto k = [em](int v) { return QByteArray::number(qRound(v * 1000 / em)); };
    // The OS/2 table has a capital height, at byte 88, from version 2 on; without a positive one
    // the ascent stands in.
    const int capHeight = bigEndian16(os2, 0) >= 2 ? bigEndian16(os2, 88) : 0;
    // Bytes 36 to 43 of head are the bounding box. Descent's minus sign is written out here, so
    // descent() has to be a distance that is not negative.
    QByteArray descriptor = "<</Type/FontDescriptor/FontName/" + name + "/Flags 4/FontBBox[" + k(bigEndian16(head, 36))
        + ' ' + k(bigEndian16(head, 38)) + ' ' + k(bigEndian16(head, 40)) + ' ' + k(bigEndian16(head, 42))
        + "]/ItalicAngle 0/Ascent " + QByteArray::number(qRound(m_glyphs.ascent())) + "/Descent -"
        + QByteArray::number(qRound(m_glyphs.descent())) + "/CapHeight "
        + (capHeight > 0 ? k(capHeight) : QByteArray::number(qRound(m_glyphs.ascent())))
        + "/StemV 80/FontFile2 " + QByteArray::number(file) + " 0 R>>";
    const int fd = doc.beginObject();
    doc.write(descriptor);
    doc.endObject();

    // Widths of runs of consecutive glyphs: first [w w w].
    QByteArray w = "[";
    // A gap in the glyph numbers closes one run and starts another: widths 500, 600 and 550 for
    // glyphs 36, 37 and 40 give [36[500 600]40[550]].
    quint32 next = 0;
    bool open = false;
    for (const auto &[gid, width] : widths) {
        if (!open || gid != next) {
            if (open)
                w += ']';
            w += QByteArray::number(gid) + '[';
            open = true;
        } else {
            w += ' ';
        }
        w += QByteArray::number(width);
        next = gid + 1;
    }
    if (open)
        w += ']';
    w += ']';
    // The identity map takes a CID as the glyph number itself, which holds only because the subset
    // kept the font's numbering.
    const int cid = doc.beginObject();
    doc.write("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name
              + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
              + QByteArray::number(fd) + " 0 R/DW 1000/W" + w + "/CIDToGIDMap/Identity>>");
    doc.endObject();

    // Identity-H reads each two-byte code of a text as a CID, so codes, CIDs and glyph numbers are
    // all the same, and toUnicodeMap can use glyph numbers as its keys.
    const int type0 = doc.beginObject();
    doc.write("<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts["
              + QByteArray::number(cid) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>");
    doc.endObject();
    return type0;
}

} // namespace plat
