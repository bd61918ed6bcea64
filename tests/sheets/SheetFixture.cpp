/*
 * Turns whatever a sheet reader delivers into plain lines that tests can compare, and builds zip
 * archives and XLSX workbooks in memory to read. workbookOf writes the XML parts and passes them
 * to zipOf, whose bytes can go to readBytes; that opens a reader over them and lets readAll format
 * the rows. Reading errors come back as a message, not as an exception.
 */
#include "tests/sheets/SheetFixture.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <minizip/zip.h>

namespace sheettest {

QStringList readAll(plat::SheetReader &reader)
{
    QStringList out;
    for (int s = 0; s < reader.sheetCount(); ++s) {
        // A heading such as [Name] appears only with several sheets, so results for one sheet hold
        // rows alone.
        if (reader.sheetCount() > 1)
            out << u'[' + reader.sheetName(s) + u']';
        reader.readSheet(s, [&out](const plat::SheetRow &row) {
            QStringList cells;
            for (const plat::SheetCell &c : row.cells) {
                using T = plat::SheetCell::Type;
                const QString t = c.text.toString();
                // A mark before the text shows the cell's type: a number 12 becomes #12 and a text
                // 12 stays 12, so a wrong type fails the comparison.
                switch (c.type) {
                case T::Empty: cells << QString(); break;
                case T::Text: cells << t; break;
                case T::Number: cells << u'#' + t; break;
                case T::Boolean: cells << u'?' + t; break;
                case T::Error: cells << u'!' + t; break;
                case T::Formula: cells << u'=' + t; break;
                }
            }
            // The cells go in last, so a "%1" inside a cell is not taken for a placeholder.
            out << QStringLiteral("%1: %2").arg(row.number).arg(cells.join(u'|'));
            return true;
        });
    }
    return out;
}

// The error is written only on failure and may be null. Just SheetError is caught; another
// exception reaches the test.
QStringList readBytes(const QByteArray &bytes, QString *error, const plat::SheetLimits &limits)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        auto reader = plat::openSheetReader(&buffer, limits);
        return readAll(*reader);
    } catch (const plat::SheetError &e) {
        if (error)
            *error = e.message();
        return {};
    }
}

QByteArray zipOf(const QList<Part> &parts)
{
    // Opening creates the file and its name, and closing lets minizip write to that path. The file
    // itself stays until the object is destroyed.
    QTemporaryFile file;
    file.open();
    file.close();
    zipFile zip = zipOpen64(QFile::encodeName(file.fileName()).constData(), APPEND_STATUS_CREATE);
    for (const Part &p : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, p.name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              p.stored ? 0 : Z_DEFLATED, p.stored ? 0 : Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zip, p.data.constData(), unsigned(p.data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the zip's central directory, so the bytes are read only after it.
    zipClose(zip, nullptr);
    file.open();
    return file.readAll();
}

// Sheets are pairs of a name and the XML of the rows. Names and strings go in unescaped, so they
// must already be valid XML.
QByteArray workbookOf(const QList<QPair<QString, QByteArray>> &sheets, const QStringList &sharedStrings,
                      const QByteArray &workbookPr)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray book = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><workbookPr " + workbookPr + "/><sheets>";
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<Part> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        // The number ties three places together: the first sheet has rId1 in the workbook and in
        // the relationships, and its part is sheet1.xml.
        const QByteArray n = QByteArray::number(i + 1);
        book += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts << Part{u"xl/worksheets/sheet%1.xml"_qs.arg(i + 1),
                      "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheets[i].second + "</sheetData></worksheet>"};
    }
    if (!sharedStrings.isEmpty()) {
        QByteArray sst = "<sst xmlns=\"" + main + "\">";
        // A string that starts with "<" is taken as a complete entry, for example one with
        // formatted runs; others are wrapped as plain text.
        for (const QString &s : sharedStrings)
            sst += s.startsWith(u'<') ? s.toUtf8() : "<si><t>" + s.toUtf8() + "</t></si>";
        parts << Part{u"xl/sharedStrings.xml"_qs, sst + "</sst>"};
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    }
    // Prepended in reverse, so the workbook comes first in the archive and its relationships
    // second.
    parts.prepend(Part{u"xl/_rels/workbook.xml.rels"_qs, rels + "</Relationships>"});
    parts.prepend(Part{u"xl/workbook.xml"_qs, book + "</sheets></workbook>"});
    return zipOf(parts);
}

} // namespace sheettest
