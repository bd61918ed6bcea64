/*
 * Streams a workbook into a zip on a QSaveFile, one part at a time. startSheet opens a sheet's
 * entry, addRow appends XML to a buffer that is written out about every megabyte, and the next
 * startSheet or finish closes the entry. finish then writes the parts that name the sheets, since
 * only then is their list complete, and commits the file. The first error is kept and makes the
 * later steps fail; without a successful finish the path is left as it was.
 */
#include "platform/sheets/XlsxWriter.h"

#include "platform/sheets/SheetReader.h"
#include "platform/sheets/ZipDevice_p.h"

#include <QDateTime>
#include <QSaveFile>

#include <minizip/zip.h>

#include <cstdio>
#include <string>

namespace plat {

namespace {

constexpr std::size_t kFlushAt = 1 << 20;
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Styles of styles.xml's cellXfs, in their order.
enum Style { Plain = 0, DateStyle = 1, TitleStyle = 2, TextStyle = 3 };

// Serves element content and quoted attributes alike. The UTF-8 is walked by byte: those of a
// multi-byte character are 0x80 or more, so none is mistaken for markup. "_x0041_" becomes
// "_x005F_x0041_", which reads back as typed, while "_a" stays as it is.
void appendXml(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '_':
            // A literal "_xHHHH_" would read back as the character it names.
            out += i + 1 < utf8.size() && utf8[i + 1] == 'x' ? "_x005F_" : "_";
            break;
        default:
            // XML 1.0 has no place for most control characters, and a bare carriage return would
            // be read back as a newline. 0x0D becomes _x000D_, whose seven characters and
            // terminator just fill the buffer.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                char buf[8];
                std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
}

} // namespace

// The target file, its zip, the XML not yet written and the first error. One zip entry at most is
// open at a time; inSheet says that it is a worksheet's.
class XlsxWriter::Private {
public:
    explicit Private(const QString &path) : file(path)
    {
        if (!file.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
            return;
        }
        zlib_filefunc64_def io = sheets::zipFunctionsOver(&file);
        zip = zipOpen2_64(&file, APPEND_STATUS_CREATE, nullptr, &io);
        if (!zip)
            error = QStringLiteral("无法写入 %1").arg(path);
        const QDateTime now = QDateTime::currentDateTime();
        // minizip counts months from 0, Qt from 1. The workbook's entries all get this one time.
        info.tmz_date = {uInt(now.time().second()), uInt(now.time().minute()), uInt(now.time().hour()),
                         uInt(now.date().day()),    uInt(now.date().month() - 1), uInt(now.date().year())};
    }
    // The zip is still open here only when finish did not get to close it. This body runs before
    // the members are destroyed, which zipClose needs, as it writes to the file.
    ~Private()
    {
        if (zip)
            zipClose(zip, nullptr);
    }

    // True means that nothing has failed so far, not just that rc is good, so a failure stays.
    // Only the first message is kept, being the nearest to the cause.
    bool check(int rc)
    {
        if (rc != ZIP_OK && error.isEmpty())
            error = QStringLiteral("写入 %1 失败：%2").arg(file.fileName(), file.errorString());
        return error.isEmpty();
    }
    bool open(const char *name)
    {
        // Testing the error first also keeps the null zip of a failed constructor away from
        // minizip.
        return error.isEmpty()
            && check(zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED, 0));
    }
    bool flush()
    {
        if (!buf.empty() && error.isEmpty())
            check(zipWriteInFileInZip(zip, buf.data(), unsigned(buf.size())));
        buf.clear();
        return error.isEmpty();
    }
    bool close() { return flush() && check(zipCloseFileInZip(zip)); }
    // Replaces the buffer, so an open sheet has to be ended before this, or its pending rows would
    // be lost.
    bool part(const char *name, const std::string &xml)
    {
        buf = xml;
        return open(name) && close();
    }
    // With no sheet open, as at the first startSheet, this only reports the state. inSheet drops
    // before the closing, so a sheet that fails to close is not ended twice.
    bool endSheet()
    {
        if (!inSheet)
            return error.isEmpty();
        inSheet = false;
        buf += "</sheetData></worksheet>";
        return close();
    }

    QSaveFile file;
    zipFile zip = nullptr;
    zip_fileinfo info{};
    QString error;
    std::string buf;
    QStringList sheets;
    QList<bool> textColumns;
    bool inSheet = false;
    qint64 row = 0;
};

XlsxWriter::XlsxWriter(const QString &path) : d(std::make_unique<Private>(path)) {}

// A file still open was not committed. Cancelling comes before d is destroyed, so that what
// Private's destructor still writes cannot replace the target.
XlsxWriter::~XlsxWriter()
{
    if (d->file.isOpen())
        d->file.cancelWriting();
}

QString XlsxWriter::error() const
{
    return d->error;
}

bool XlsxWriter::startSheet(const QString &name, const QList<Column> &columns)
{
    if (!d->endSheet())
        return false;
    d->sheets << name;
    d->row = 0;
    d->textColumns.clear();
    if (!d->open(QStringLiteral("xl/worksheets/sheet%1.xml").arg(d->sheets.size()).toUtf8().constData()))
        return false;
    d->inSheet = true;
    std::string &b = d->buf;
    b = kHead;
    b += "<worksheet xmlns=\"";
    b += kMain;
    b += "\" xmlns:r=\"";
    b += kRel;
    // Row 1 is frozen whether or not a title is written there, so the title has to be the first
    // row added.
    b += "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\""
         " state=\"frozen\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!columns.isEmpty()) {
        b += "<cols>";
        for (int i = 0; i < columns.size(); ++i) {
            d->textColumns << columns[i].asText;
            b += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\""
                + std::to_string(columns[i].width) + "\" customWidth=\"1\"";
            // The column's style serves the cells left unwritten, those a user types into later;
            // addRow styles the written ones itself.
            if (columns[i].asText)
                b += " style=\"" + std::to_string(TextStyle) + "\"";
            b += "/>";
        }
        b += "</cols>";
    }
    b += "<sheetData>";
    return true;
}

bool XlsxWriter::addRow(std::span<const Cell> cells, bool title)
{
    if (!d->inSheet || !d->error.isEmpty())
        return false;
    std::string &b = d->buf;
    const std::string r = std::to_string(++d->row);
    b += "<row r=\"" + r + "\">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell &c = cells[i];
        // An empty cell is skipped but keeps its place: text, empty, number in row 3 gives A3 and
        // C3. A row without cells still takes up a number.
        if (c.kind == Cell::Kind::Empty)
            continue;
        b += "<c r=\"";
        b += columnName(int(i)).toStdString();
        b += r;
        b += '"';
        // A title outranks a date, and a date outranks a text column, whose format would show the
        // bare day number.
        int style = title ? TitleStyle : Plain;
        if (!title && c.kind == Cell::Kind::Date)
            style = DateStyle;
        else if (!title && int(i) < d->textColumns.size() && d->textColumns[int(i)])
            style = TextStyle;
        if (style != Plain)
            b += " s=\"" + std::to_string(style) + "\"";
        switch (c.kind) {
        case Cell::Kind::Text:
            b += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            appendXml(b, c.text);
            b += "</t></is></c>";
            break;
        case Cell::Kind::Number:
            b += "><v>";
            appendXml(b, c.text);
            b += "</v></c>";
            break;
        case Cell::Kind::Date:
            // With DateStyle, day 45292 shows as 2024-01-01.
            b += "><v>" + std::to_string(c.day) + "</v></c>";
            break;
        case Cell::Kind::Empty: break;
        }
    }
    b += "</row>";
    return b.size() < kFlushAt || d->flush();
}

bool XlsxWriter::finish()
{
    if (!d->endSheet())
        return false;
    std::string types = kHead;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\""
             " ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\""
             " ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    std::string book = kHead, rels = kHead;
    book += "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + kRel + "\"><sheets>";
    rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The number ties the parts together: with two sheets, rId1 and rId2 lead to sheet1.xml and
    // sheet2.xml, and the styles take the next id, rId3.
    for (int i = 1; i <= d->sheets.size(); ++i) {
        const std::string n = std::to_string(i);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        book += "<sheet name=\"";
        appendXml(book, d->sheets[i - 1]);
        book += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""
              " Target=\"worksheets/sheet"
            + n + ".xml\"/>";
    }
    types += "</Types>";
    book += "</sheets></workbook>";
    const std::string stylesId = std::to_string(d->sheets.size() + 1);
    rels += "<Relationship Id=\"rId" + stylesId
        + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
          "</Relationships>";
    std::string root = kHead;
    root += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\""
            " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
            " Target=\"xl/workbook.xml\"/></Relationships>";
    std::string styles = kHead;
    // The cellXfs have to keep the order of the Style enum, whose values are their indexes: 0
    // plain, 1 the date format defined here as 164, 2 bold text, 3 text. Number format 49 is the
    // built-in text format.
    styles += "<styleSheet xmlns=\"" + std::string(kMain) + "\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"等线\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"等线\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    if (!(d->part("[Content_Types].xml", types) && d->part("_rels/.rels", root) && d->part("xl/workbook.xml", book)
          && d->part("xl/_rels/workbook.xml.rels", rels) && d->part("xl/styles.xml", styles)))
        return false;
    // Writes the zip's directory, without which the entries cannot be found. The pointer is
    // cleared before the result is checked, so that the destructor does not close the zip again.
    const int rc = zipClose(d->zip, nullptr);
    d->zip = nullptr;
    if (!d->check(rc))
        return false;
    if (!d->file.commit())
        d->error = QStringLiteral("写入 %1 失败：%2").arg(d->file.fileName(), d->file.errorString());
    return d->error.isEmpty();
}

} // namespace plat
