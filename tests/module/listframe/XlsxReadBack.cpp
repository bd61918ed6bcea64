/*
 * Unpacks a workbook and resolves its cells into plain values that tests can compare. Shared
 * strings and styles are loaded before the sheets, because cells refer to both by index. A
 * workbook may lack either of those parts, but a missing workbook part or sheet part ends the
 * reading with an error text and ok left false. All parts pass through one reused buffer, and the
 * zip handle is closed on each way out once it has been opened.
 */
#include "XlsxReadBack.h"

#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <unzip.h>

#include <vector>

namespace lftest {

namespace {

// One part of the zip, or nothing when it is not there.
bool readPart(unzFile zip, const char *name, std::string &out)
{
    // Cleared first, so a part that is not found cannot leave the previous part's bytes in the
    // shared buffer.
    out.clear();
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buf[65536];
    int n = 0;
    // The read returns a byte count, 0 at the end of the part and a negative value on error. Only
    // 0 counts as success below; after an error out may hold the beginning of the part.
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    unzCloseCurrentFile(zip);
    return n == 0;
}

// Text as Excel stores it: control characters escaped as _xHHHH_.
QString textOf(const pugi::xml_node &n)
{
    QString s = QString::fromUtf8(n.text().get());
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    // End of the last escape copied. For "a_x000A_b" the match spans 1 to 8: "a" is copied, then a
    // line feed, and the rest from 8 is "b". Matches do not overlap, so "_x005F_x000A_" becomes
    // the literal text "_x000A_".
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = escaped.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    out += QStringView(s).mid(at);
    return out;
}

// The built-in formats the writer may choose instead of writing a format of its own.
QString builtInFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 14: return QStringLiteral("m/d/yy");
    case 49: return QStringLiteral("@");
    // Id 0, General, ends here like each id not listed, and reads as an empty format.
    default: return QString();
    }
}

} // namespace

XlsxBook readXlsx(const QString &path)
{
    XlsxBook book;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        book.error = QStringLiteral("not a zip");
        return book;
    }
    std::string part;
    std::vector<QString> shared;
    // Optional: without this part the list stays empty, and a cell that points into it gets empty
    // text.
    if (readPart(zip, "xl/sharedStrings.xml", part)) {
        pugi::xml_document doc;
        doc.load_buffer(part.data(), part.size());
        for (pugi::xml_node si : doc.child("sst").children("si")) {
            // Plain text, or runs of rich text.
            QString s = textOf(si.child("t"));
            for (pugi::xml_node r : si.children("r"))
                s += textOf(r.child("t"));
            // Empty entries are pushed too, since a cell finds its string by position in this
            // list.
            shared.push_back(s);
        }
    }

    struct Style {
        QString format;
        bool bold = false;
    };
    std::vector<Style> styles;
    if (readPart(zip, "xl/styles.xml", part)) {
        pugi::xml_document doc;
        doc.load_buffer(part.data(), part.size());
        pugi::xml_node ss = doc.child("styleSheet");
        QMap<int, QString> formats;
        for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
            formats.insert(f.attribute("numFmtId").as_int(), QString::fromUtf8(f.attribute("formatCode").value()));
        std::vector<bool> boldFonts;
        // Bold is given by the presence of the b element. The order must match the file, because
        // fontId is an index into this list.
        for (pugi::xml_node f : ss.child("fonts").children("font"))
            boldFonts.push_back(bool(f.child("b")));
        for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) {
            const int id = xf.attribute("numFmtId").as_int();
            const int font = xf.attribute("fontId").as_int();
            // A format written in the file wins over the built-in one with the same id. A fontId
            // out of range counts as not bold. One entry is pushed per xf, since a cell's s
            // attribute indexes this list.
            styles.push_back({formats.contains(id) ? formats.value(id) : builtInFormat(id),
                              font >= 0 && std::size_t(font) < boldFonts.size() && boldFonts[std::size_t(font)]});
        }
    }

    if (!readPart(zip, "xl/workbook.xml", part)) {
        unzClose(zip);
        book.error = QStringLiteral("no workbook part");
        return book;
    }
    pugi::xml_document wb;
    // load_buffer copies the bytes, so the loop can overwrite part with sheet after sheet while
    // still walking this document.
    wb.load_buffer(part.data(), part.size());
    int index = 0;
    for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet")) {
        ++index;
        XlsxSheet sheet;
        sheet.name = QString::fromUtf8(s.attribute("name").value());
        // Parts are found by position in the sheet list, not through relationship ids: the second
        // sheet is read from sheet2.xml.
        const std::string name = "xl/worksheets/sheet" + std::to_string(index) + ".xml";
        if (!readPart(zip, name.c_str(), part)) {
            // Sheets read so far stay in the book, but ok is still false, so check ok before using
            // them.
            book.error = QStringLiteral("no part ") + QString::fromStdString(name);
            unzClose(zip);
            return book;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer(part.data(), part.size())) {
            book.error = QStringLiteral("sheet XML does not parse");
            unzClose(zip);
            return book;
        }
        pugi::xml_node ws = doc.child("worksheet");
        // Only a frozen pane gives its splits as counts of rows and columns; for other panes both
        // fields stay 0.
        if (pugi::xml_node pane = ws.child("sheetViews").child("sheetView").child("pane");
            pane && QLatin1String(pane.attribute("state").value()) == QLatin1String("frozen")) {
            sheet.frozenRows = pane.attribute("ySplit").as_int();
            sheet.frozenColumns = pane.attribute("xSplit").as_int();
        }
        for (pugi::xml_node row : ws.child("sheetData").children("row")) {
            for (pugi::xml_node c : row.children("c")) {
                XlsxCell cell;
                const QString t = QString::fromUtf8(c.attribute("t").value());
                if (t == u"inlineStr") {
                    cell.type = XlsxCell::String;
                    for (pugi::xml_node tn : c.child("is").children("t"))
                        cell.text += textOf(tn);
                } else if (t == u"s") {
                    cell.type = XlsxCell::String;
                    // A missing or non-numeric index becomes -1 and fails the range check, which
                    // gives empty text instead of a read outside the list.
                    const int i = c.child("v").text().as_int(-1);
                    cell.text = i >= 0 && std::size_t(i) < shared.size() ? shared[std::size_t(i)] : QString();
                } else if (t == u"b") {
                    cell.type = XlsxCell::Boolean;
                    cell.text = textOf(c.child("v"));
                } else if (t.isEmpty() || t == u"n") {
                    // No t attribute means a number, so a cell with a style but no value also
                    // comes out as Number, with empty text.
                    cell.type = XlsxCell::Number;
                    cell.text = textOf(c.child("v"));
                } else {
                    cell.type = XlsxCell::String; // formula strings and the like
                    cell.text = textOf(c.child("v"));
                }
                // A cell without an s attribute uses style 0, the first xf.
                const int style = c.attribute("s").as_int(0);
                if (style >= 0 && std::size_t(style) < styles.size()) {
                    cell.numberFormat = styles[std::size_t(style)].format;
                    cell.bold = styles[std::size_t(style)].bold;
                }
                // Keyed by the reference as written, such as "B2". Cells absent from the file are
                // not inserted, so looking them up yields type Missing.
                sheet.cells.insert(QString::fromUtf8(c.attribute("r").value()), cell);
            }
        }
        book.sheets.append(sheet);
    }
    unzClose(zip);
    book.ok = !book.sheets.isEmpty();
    if (!book.ok)
        book.error = QStringLiteral("no sheets");
    return book;
}

} // namespace lftest
