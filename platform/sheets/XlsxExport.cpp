// The XLSX writer: the workbook's parts as SpreadsheetML, zipped through minizip. Rows go
// to the sheet's zip entry as they are read, a megabyte at a time, so memory does not grow
// with the rows; texts are inline strings for the same reason. Deflated at zlib's fastest
// level: at its default level the compression alone took longer than writing the XML.
#include "platform/sheets/ExportWriter_p.h"

#include "platform/data/DisplayFormat.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <minizip/zip.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace plat::exportparts {

namespace {

// Excel's rows per sheet, the title row included; longer lists go on to further sheets.
constexpr int RowsPerSheet = 1048576;
// Excel's characters per cell.
constexpr qsizetype MaxCellText = 32767;
constexpr std::size_t FlushAt = 1 << 20;

constexpr std::string_view XmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Excel's day numbers count from 1900-01-00 and take 1900 for a leap year, so from
// 1900-03-01 on they are the platform's; before it they are one less, and days before
// 1900-01-01 or after 9999-12-31 Excel cannot show at all.
bool excelSerial(double day, double &serial)
{
    if (!std::isfinite(day) || day < 2 || day >= 2958466)
        return false;
    serial = day < 61 ? day - 1 : day;
    return true;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void appendHex4(std::string &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(v >> shift) & 0xF];
    out += '_';
}

// UTF-8 as XML character data. Characters XML cannot carry, and CR (which a parser would
// turn into LF), are written as Excel escapes them: _xHHHH_; a literal text of that shape
// keeps its underscore escaped so that it reads back as written.
void appendXmlText(std::string &out, std::string_view utf8, bool attribute = false)
{
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"':
            if (attribute) {
                out += "&quot;";
                continue;
            }
            break;
        case '_':
            if (i + 6 < utf8.size() && utf8[i + 1] == 'x' && isHex(utf8[i + 2]) && isHex(utf8[i + 3]) && isHex(utf8[i + 4])
                && isHex(utf8[i + 5]) && utf8[i + 6] == '_') {
                appendHex4(out, '_');
                continue;
            }
            break;
        case 0xEF:
            // U+FFFE and U+FFFF are not XML characters either.
            if (i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF
                && (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
                appendHex4(out, 0xFFFE | (static_cast<unsigned char>(utf8[i + 2]) & 1));
                i += 2;
                continue;
            }
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n') {
                appendHex4(out, c);
                continue;
            }
        }
        out += char(c);
    }
}

void appendXmlText(std::string &out, QStringView text, bool attribute = false)
{
    std::string utf8;
    appendUtf8(utf8, text);
    appendXmlText(out, utf8, attribute);
}

// Column letters of a 0-based column: A..Z, AA.., up to XFD.
std::string columnLetters(int c)
{
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

QString sheetNameFor(const QString &name, int part)
{
    QString n = name;
    for (QChar &c : n) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    const QString suffix = part > 1 ? u" (%1)"_qs.arg(part) : QString();
    n = n.left(31 - suffix.size());
    while (n.endsWith(u'\''))
        n.chop(1);
    if (n.trimmed().isEmpty())
        n = u"Sheet"_qs;
    return n + suffix;
}

// The grid's width in pixels as Excel's column width: characters of the default font's
// seven-pixel digits, with its five pixels of padding for widths of a character or more.
double excelWidth(int pixels)
{
    const double chars = pixels <= 12 ? pixels / 12.0 : (pixels - 5) / 7.0;
    const double width = chars < 1 ? std::floor(chars * 12 + 0.5) / 12 : std::floor(chars * 7 + 0.5 + 5) / 7;
    return std::floor(width * 256) / 256;
}

void appendNumber(std::string &out, double v)
{
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void appendNumber(std::string &out, qint64 v)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The zip file, one entry at a time; the first failure is kept and ends the writing.
// Without zip64 (which some spreadsheet programs read badly) an archive holds sizes and
// offsets below 4 GB: past that the writing stops, needsZip64() says so, and the workbook
// is written again with it.
class Zip {
public:
    Zip(const QString &path, bool zip64)
        : m_zip(zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE)), m_zip64(zip64)
    {
        if (!m_zip)
            m_error = systemError();
        const QDateTime now = QDateTime::currentDateTime();
        m_info.tmz_date = {uInt(now.time().second()), uInt(now.time().minute()), uInt(now.time().hour()),
                           uInt(now.date().day()),    uInt(now.date().month() - 1), uInt(now.date().year())};
    }
    ~Zip()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool ok() const { return m_error.isEmpty() && !m_needsZip64; }
    bool needsZip64() const { return m_needsZip64; }
    const QString &error() const { return m_error; }

    bool open(const std::string &name)
    {
        return ok()
            && check(zipOpenNewFileInZip64(m_zip, name.c_str(), &m_info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_BEST_SPEED, m_zip64 ? 1 : 0));
    }
    bool write(std::string &data)
    {
        if (ok() && !data.empty()) {
            // Compressed data can outgrow its text a little; the margin covers that.
            m_written += data.size();
            if (!m_zip64 && m_written >= Zip32Limit)
                m_needsZip64 = true;
            else
                check(zipWriteInFileInZip(m_zip, data.data(), unsigned(data.size())));
        }
        data.clear();
        return ok();
    }
    bool closeEntry() { return ok() && check(zipCloseFileInZip(m_zip)); }
    bool part(const std::string &name, std::string data) { return open(name) && write(data) && closeEntry(); }
    bool finish()
    {
        zipFile z = m_zip;
        m_zip = nullptr;
        return check(zipClose(z, nullptr)) && ok();
    }

private:
    static QString systemError() { return writeFailureReason(errno ? errno : EIO); }
    bool check(int e)
    {
        if (e != ZIP_OK && m_error.isEmpty())
            m_error = e == ZIP_ERRNO ? systemError() : u"工作簿写入出错 (%1)"_qs.arg(e);
        return e == ZIP_OK;
    }

    static constexpr std::uint64_t Zip32Limit = 0xFFFFFFFFull - (64ull << 20);

    zipFile m_zip;
    bool m_zip64;
    std::uint64_t m_written = 0; // bytes handed to the archive, all entries
    bool m_needsZip64 = false;
    zip_fileinfo m_info{};
    QString m_error;
};

class WorkbookExport {
public:
    WorkbookExport(const ExportTable &table, const QString &path, const QString &sheetName, bool zip64)
        : m_table(table), m_zip(path, zip64), m_sheetName(sheetName)
    {
        for (const ExportTable::Column &c : table.columns()) {
            Styles s;
            if (c.kind == ExportTable::Column::Number && !c.displayFormat.isEmpty())
                s.value = styleFor(excelNumberFormat(c.displayFormat));
            if (c.kind == ExportTable::Column::Date) {
                if (!c.displayFormat.isEmpty()) {
                    s.value = s.dateOnly = styleFor(excelDateFormat(c.displayFormat));
                } else if (c.dataType == DataType::Time) {
                    s.value = s.dateOnly = styleFor(u"hh:mm:ss"_qs);
                } else {
                    s.dateOnly = styleFor(u"yyyy-mm-dd"_qs);
                    s.value = c.dataType == DataType::Date ? s.dateOnly : styleFor(u"yyyy-mm-dd hh:mm:ss"_qs);
                }
            }
            // Totals are numbers in bold, in the column's number format.
            s.total = styleFor(c.kind == ExportTable::Column::Number ? excelNumberFormat(c.displayFormat) : QString(), true);
            m_styles.push_back(s);
            m_dates.emplace_back(c.dataType);
            m_captions.emplace_back(table, c);
            m_letters.push_back(columnLetters(int(m_letters.size())));
        }
        m_headRows = table.title().isEmpty() ? 1 : 2;
        m_capacity = RowsPerSheet - m_headRows;
        m_out.reserve(FlushAt + 65536);
    }

    ExportResult write(const ExportProgress &progress)
    {
        ExportResult result;
        const int rows = m_table.rowCount();
        // The totals stand together under the last rows: on a sheet of their own when the
        // last one has no room for them.
        const int totals = int(m_table.totals().size());
        const int full = rows / m_capacity, rest = rows % m_capacity;
        const int room = rest > 0 ? m_capacity - rest : rows == 0 ? m_capacity : 0;
        const int sheets = qMax(1, full + (rest > 0 ? 1 : 0)) + (totals > room ? 1 : 0);
        if (!writePackage(sheets))
            return failed(result);
        std::vector<StoredValue> values(m_styles.size());
        int sheetRow = 0;
        for (int r = 0; r < rows; ++r) {
            if (r % ProgressStep == 0 && progress && !progress(r, rows)) {
                result.cancelled = true;
                return result;
            }
            if (sheetRow == 0 && !startSheet(m_sheet + 1))
                return failed(result);
            ++sheetRow;
            m_table.readRow(r, values.data());
            startRow(sheetRow + m_headRows);
            for (std::size_t c = 0; c < m_styles.size(); ++c)
                writeCell(int(c), values[c]);
            m_out += "</row>";
            if (m_out.size() >= FlushAt && !m_zip.write(m_out))
                return failed(result);
            if (sheetRow == m_capacity) {
                if (!endSheet())
                    return failed(result);
                sheetRow = 0;
            }
        }
        if (totals > 0 && sheetRow + totals > m_capacity && m_inSheet && !endSheet())
            return failed(result);
        if (!m_inSheet && (m_sheet == 0 || totals > 0)) {
            if (!startSheet(m_sheet + 1))
                return failed(result);
            sheetRow = 0;
        }
        for (const QList<Variant> &line : m_table.totals()) {
            startRow(++sheetRow + m_headRows);
            for (int c = 0; c < line.size() && c < int(m_styles.size()); ++c)
                writeTotal(c, line[c]);
            m_out += "</row>";
        }
        if ((m_inSheet && !endSheet()) || !m_zip.finish())
            return failed(result);
        if (progress)
            progress(rows, rows);
        result.ok = true;
        result.rows = rows;
        return result;
    }

    // Stopped because the workbook passes what an archive without zip64 holds.
    bool needsZip64() const { return m_zip.needsZip64(); }

private:
    struct Styles {
        int value = 0;    // numbers; dates with a time
        int dateOnly = 0; // dates without one
        int total = 0;    // a totals row's cell: bold
    };
    static constexpr int TitleStyle = 1;
    static constexpr int FirstFormatId = 164; // Excel's first number format of a workbook's own

    ExportResult failed(ExportResult r)
    {
        r.error = m_zip.error();
        return r;
    }

    // A cell style per number format and weight, after the default (0) and the titles' (1,
    // bold).
    int styleFor(const QString &excelFormat, bool bold = false)
    {
        if (excelFormat.isEmpty())
            return bold ? TitleStyle : 0;
        int &s = m_formatStyles[excelFormat + (bold ? u"\x01"_qs : QString())];
        if (s == 0) {
            m_formats.push_back({excelFormat, bold});
            s = int(m_formats.size()) + 1;
        }
        return s;
    }

    QString sheetName(int part) const
    {
        if (m_sheetName.isEmpty())
            return part == 1 ? u"Sheet1"_qs : sheetNameFor(u"Sheet1"_qs, part);
        return sheetNameFor(m_sheetName, part);
    }

    // Everything but the sheets, which follow as their rows come.
    bool writePackage(int sheets)
    {
        std::string types(XmlHead);
        types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                 "<Override PartName=\"/xl/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        for (int s = 1; s <= sheets; ++s)
            types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(s)
                   + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        types += "</Types>";

        std::string rels(XmlHead);
        rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"";
        rels += RelNs;
        rels += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

        std::string book(XmlHead);
        book += "<workbook xmlns=\"" + std::string(MainNs) + "\" xmlns:r=\"" + std::string(RelNs)
              + "\"><bookViews><workbookView/></bookViews><sheets>";
        std::string bookRels(XmlHead);
        bookRels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int s = 1; s <= sheets; ++s) {
            const std::string n = std::to_string(s);
            book += "<sheet name=\"";
            appendXmlText(book, sheetName(s), true);
            book += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            bookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + std::string(RelNs) + "/worksheet\" Target=\"worksheets/sheet"
                      + n + ".xml\"/>";
        }
        book += "</sheets></workbook>";
        bookRels += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + std::string(RelNs)
                  + "/styles\" Target=\"styles.xml\"/></Relationships>";

        return m_zip.part("[Content_Types].xml", types) && m_zip.part("_rels/.rels", rels)
            && m_zip.part("xl/workbook.xml", book) && m_zip.part("xl/_rels/workbook.xml.rels", bookRels)
            && m_zip.part("xl/styles.xml", stylesPart());
    }

    std::string stylesPart() const
    {
        std::string s(XmlHead);
        s += "<styleSheet xmlns=\"" + std::string(MainNs) + "\">";
        // One number format per distinct format code, shared by its plain and bold styles.
        QHash<QString, int> formatIds;
        std::string numFmts;
        for (const Format &f : m_formats) {
            if (formatIds.contains(f.code))
                continue;
            const int id = FirstFormatId + int(formatIds.size());
            formatIds.insert(f.code, id);
            numFmts += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            appendXmlText(numFmts, f.code, true);
            numFmts += "\"/>";
        }
        if (!formatIds.isEmpty())
            s += "<numFmts count=\"" + std::to_string(formatIds.size()) + "\">" + numFmts + "</numFmts>";
        s += "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
             "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
        s += "<cellXfs count=\"" + std::to_string(m_formats.size() + 2) + "\">";
        s += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
             "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>";
        for (const Format &f : m_formats)
            s += "<xf numFmtId=\"" + std::to_string(formatIds.value(f.code)) + (f.bold ? "\" fontId=\"1\"" : "\" fontId=\"0\"")
               + " fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"" + (f.bold ? " applyFont=\"1\"/>" : "/>");
        s += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
        return s;
    }

    bool startSheet(int part)
    {
        m_sheet = part;
        m_inSheet = true;
        if (!m_zip.open("xl/worksheets/sheet" + std::to_string(part) + ".xml"))
            return false;
        const QList<ExportTable::Column> &columns = m_table.columns();
        m_out += XmlHead;
        m_out += "<worksheet xmlns=\"" + std::string(MainNs) + "\" xmlns:r=\"" + std::string(RelNs) + "\">";
        // The title row frozen, and the grid's frozen columns with it.
        const int frozen = m_table.frozenColumns();
        m_out += part == 1 ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                           : "<sheetViews><sheetView workbookViewId=\"0\">";
        const std::string head = std::to_string(m_headRows), first = std::to_string(m_headRows + 1);
        if (frozen > 0) {
            m_out += "<pane xSplit=\"" + std::to_string(frozen) + "\" ySplit=\"" + head + "\" topLeftCell=\""
                   + m_letters[std::size_t(frozen)] + first
                   + "\" activePane=\"bottomRight\" state=\"frozen\"/>"
                     "<selection pane=\"topRight\"/><selection pane=\"bottomLeft\"/><selection pane=\"bottomRight\"/>";
        } else {
            m_out += "<pane ySplit=\"" + head + "\" topLeftCell=\"A" + first
                   + "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/>";
        }
        m_out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        bool anyWidth = false;
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].width <= 0)
                continue;
            m_out += anyWidth ? "" : "<cols>";
            anyWidth = true;
            const std::string n = std::to_string(c + 1);
            m_out += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"";
            appendNumber(m_out, excelWidth(columns[c].width));
            m_out += "\" customWidth=\"1\"/>";
        }
        m_out += anyWidth ? "</cols><sheetData>" : "<sheetData>";
        if (!m_table.title().isEmpty()) {
            startRow(1);
            writeText(0, m_table.title(), TitleStyle);
            m_out += "</row>";
        }
        startRow(m_headRows);
        for (int c = 0; c < columns.size(); ++c)
            writeText(c, QStringView(columns[c].title), TitleStyle);
        m_out += "</row>";
        return true;
    }

    // A totals row's cell: a number in bold in the column's format, or a text in bold.
    void writeTotal(int c, const Variant &v)
    {
        const int style = m_styles[std::size_t(c)].total;
        if (v.isNullOrEmpty())
            return;
        if (v.type() == Variant::Type::Decimal) {
            const Decimal d = v.toDecimal();
            openCell(c, style, nullptr);
            m_out += "<v>";
            appendPlainDecimal(m_out, d.units(), d.scale());
            m_out += "</v></c>";
            return;
        }
        if (v.type() == Variant::Type::Integer) {
            openCell(c, style, nullptr);
            m_out += "<v>";
            appendNumber(m_out, v.toInt64());
            m_out += "</v></c>";
            return;
        }
        if (v.type() == Variant::Type::Double)
            return writeNumber(c, v.toDouble(), style);
        writeText(c, v.toString(), TitleStyle);
    }

    bool endSheet()
    {
        m_inSheet = false;
        m_out += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                 "footer=\"0.3\"/></worksheet>";
        return m_zip.write(m_out) && m_zip.closeEntry();
    }

    void startRow(int row)
    {
        m_row.clear();
        appendNumber(m_row, qint64(row));
        m_out += "<row r=\"";
        m_out += m_row;
        m_out += "\">";
    }

    // <c r="B7" s="3" t="…"> for the current row.
    void openCell(int c, int style, const char *type)
    {
        m_out += "<c r=\"";
        m_out += m_letters[std::size_t(c)];
        m_out += m_row;
        if (style != 0) {
            m_out += "\" s=\"";
            appendNumber(m_out, qint64(style));
        }
        if (type) {
            m_out += "\" t=\"";
            m_out += type;
        }
        m_out += "\">";
    }

    void writeString(int c, std::string_view utf8, int style = 0)
    {
        if (utf8.empty())
            return;
        openCell(c, style, "inlineStr");
        // Excel keeps leading and trailing blanks only when told to.
        const bool blankEnds = std::string_view(" \t\n\r").find(utf8.front()) != std::string_view::npos
                            || std::string_view(" \t\n\r").find(utf8.back()) != std::string_view::npos;
        m_out += blankEnds ? "<is><t xml:space=\"preserve\">" : "<is><t>";
        appendXmlText(m_out, utf8);
        m_out += "</t></is></c>";
    }

    void writeText(int c, QStringView text, int style = 0)
    {
        m_text.clear();
        appendUtf8(m_text, text.left(MaxCellText));
        writeString(c, m_text, style);
    }

    void writeNumber(int c, double v, int style)
    {
        // Excel has no NaN or infinity: such a value stays readable as text.
        if (!std::isfinite(v))
            return writeText(c, plainDouble(v));
        openCell(c, style, nullptr);
        m_out += "<v>";
        appendNumber(m_out, v);
        m_out += "</v></c>";
    }

    void writeCell(int c, const StoredValue &v)
    {
        const ExportTable::Column &column = m_table.columns()[c];
        if (v.isNull())
            return;
        if (column.kind == ExportTable::Column::Caption)
            return writeString(c, m_captions[std::size_t(c)].text(v));
        const Styles &s = m_styles[std::size_t(c)];
        switch (v.kind) {
        case StoredValue::Kind::Null: return;
        case StoredValue::Kind::Boolean:
            openCell(c, 0, "b");
            m_out += v.integer ? "<v>1</v></c>" : "<v>0</v></c>";
            return;
        case StoredValue::Kind::Integer:
            openCell(c, s.value, nullptr);
            m_out += "<v>";
            appendNumber(m_out, v.integer);
            m_out += "</v></c>";
            return;
        case StoredValue::Kind::Decimal:
            // The exact digits; Excel reads them to the precision it has.
            openCell(c, s.value, nullptr);
            m_out += "<v>";
            appendPlainDecimal(m_out, v.units, v.scale);
            m_out += "</v></c>";
            return;
        case StoredValue::Kind::Real:
            if (column.kind == ExportTable::Column::Date) {
                double serial = 0;
                if (column.dataType == DataType::Time)
                    return writeNumber(c, v.real - std::floor(v.real), s.value);
                if (!excelSerial(v.real, serial))
                    return writeString(c, m_dates[std::size_t(c)].text(v.real));
                return writeNumber(c, serial, v.real != std::floor(v.real) ? s.value : s.dateOnly);
            }
            return writeNumber(c, v.real, s.value);
        case StoredValue::Kind::Text: return writeText(c, v.text);
        case StoredValue::Kind::Binary: return writeText(c, QString::fromLatin1(v.bytes->toHex()));
        }
    }

    const ExportTable &m_table;
    Zip m_zip;
    QString m_sheetName;
    std::vector<Styles> m_styles;
    struct Format {
        QString code;
        bool bold = false;
    };
    std::vector<Format> m_formats; // number formats by style, from style 2 on
    int m_headRows = 1;            // the title line and the titles
    int m_capacity = RowsPerSheet - 1; // rows of data (and totals) a sheet holds
    QHash<QString, int> m_formatStyles;
    std::vector<DateTexts> m_dates;
    std::vector<CaptionTexts> m_captions;
    std::vector<std::string> m_letters;
    std::string m_out;  // sheet XML not yet handed to the zip
    std::string m_row;  // the current row's number
    std::string m_text; // a cell's text in UTF-8
    int m_sheet = 0;
    bool m_inSheet = false;
};

} // namespace

ExportResult writeXlsx(const ExportTable &table, const QString &path, const ExportProgress &progress,
                        const QString &sheetName)
{
    {
        WorkbookExport writer(table, path, sheetName, false);
        ExportResult r = writer.write(progress);
        if (!writer.needsZip64())
            return r;
    }
    return WorkbookExport(table, path, sheetName, true).write(progress);
}

} // namespace plat::exportparts
