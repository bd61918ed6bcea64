// The XLSX writer over libxlsxwriter in its constant-memory mode, and the platform's
// display formats as Excel's number formats.
#include "module/listframe/ListExport_p.h"
#include "platform/data/DisplayFormat.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace duredoz::listexport {

using plat::StoredValue;

namespace {

// Characters Excel shows as they are in a number format; any other is quoted.
bool plainInFormat(QChar c)
{
    // Shared by the number and date conversions, so a character added here goes out unquoted in
    // both.
    return QStringView(u"$-+/():!^&'~{}<>= ").contains(c);
}

// A literal of the platform's format as Excel writes one: in double quotes.
void appendQuoted(QString &out, QStringView text)
{
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

// Converts one section in two steps: it copies the placeholders and literals while only noting
// that a comma occurred, then puts a single comma where Excel expects it. For ",##0.00" the copy
// gives "##0.00", the padding "###0.00" and the comma "#,##0.00".
QString excelNumberSection(const QString &section)
{
    QString out;
    bool thousands = false;
    // Positions in out and not in section, because dropped commas and added quotes make the two
    // differ in length. intEnd is one past the last integer placeholder.
    int intStart = -1, intEnd = -1; // the integer placeholders in out
    bool afterPoint = false, exponent = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            // A literal without a closing quote runs to the end of the section. Setting i to the
            // closing quote is enough, as the loop's own step moves past it.
            const qsizetype stop = end < 0 ? section.size() : end;
            appendQuoted(out, QStringView(section).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u',') {
            thousands = true; // anywhere in the section, as the platform reads it
        } else if (c == u'0' || c == u'#') {
            // Digits after the point or in the exponent must not widen the integer part, or the
            // comma would land among them.
            if (!afterPoint && !exponent) {
                if (intStart < 0)
                    intStart = int(out.size());
                intEnd = int(out.size()) + 1;
            }
            out += c;
        } else if (c == u'.') {
            afterPoint = true;
            out += c;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // Reached only when a sign follows; an E without one is quoted as a literal further
            // down. The sign is consumed here together with the letter.
            exponent = true;
            out += u'E';
            out += section[++i];
        } else if (plainInFormat(c)) {
            out += c;
        } else {
            appendQuoted(out, QStringView(&c, 1));
        }
    }
    if (thousands && !exponent) {
        // Excel groups by a comma between the integer placeholders: #,##0.
        if (intStart < 0) {
            // No integer placeholder was found, so a 0 is put before the point, or at the end if
            // there is none, to give the comma something to group. ",.00" thus becomes "0.00" and
            // ends as "#,##0.00".
            intStart = intEnd = int(out.indexOf(u'.') >= 0 ? out.indexOf(u'.') : out.size());
            out.insert(intStart, u"0"_qs);
            ++intEnd;
        }
        // Four places are the least that leave one to the left of the comma and three to its
        // right. The added # signs show nothing for small numbers, so "0" becomes "#,##0" and 5
        // still reads 5.
        while (intEnd - intStart < 4) {
            out.insert(intStart, u'#');
            ++intEnd;
        }
        // One comma makes Excel group the whole integer part, so longer runs need no more: "00000"
        // becomes "00,000".
        out.insert(intEnd - 3, u',');
    }
    return out;
}

} // namespace

// Sections are converted one by one, so a comma in the first does not bring grouping to the
// others.
QString excelNumberFormat(const QString &platformFormat)
{
    QStringList out;
    for (const QString &section : plat::formatSections(platformFormat))
        out << excelNumberSection(section);
    return out.join(u';');
}

// Works through runs of the same letter, whatever its case, since the length of a run decides its
// meaning. "yyyy-mm-dd hh:nn:ss.zzz" becomes "yyyy-mm-dd hh:mm:ss.000": the platform writes
// minutes as n, while Excel takes m for minutes when it stands beside hours or seconds.
QString excelDateFormat(const QString &platformFormat)
{
    const QString &f = platformFormat;
    QString out;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run].toLower() == lc)
            ++run;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? f.size() : end;
            appendQuoted(out, QStringView(f).mid(i + 1, stop - i - 1));
            // This loop has no step of its own, so the closing quote is passed here. After an
            // unclosed literal i ends beyond the text, which stops the loop.
            i = stop + 1;
            continue;
        }
        const QStringView rest = QStringView(f).mid(i);
        if (lc == u'a') {
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                out += u"AM/PM"_qs;
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += u"A/P"_qs;
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += u"AM/PM"_qs;
                i += 4;
            } else {
                // Takes one letter and not the whole run, so that a marker starting at the next
                // letter is still found: in "aam/pm" the first a is quoted and "am/pm" is
                // recognised after it.
                appendQuoted(out, rest.left(1));
                ++i;
            }
            continue;
        }
        if (lc == u'y')
            out += run <= 2 ? u"yy"_qs : u"yyyy"_qs;
        else if (lc == u'm' || lc == u'h' || lc == u's')
            out += QString(run, lc);
        else if (lc == u'd')
            out += run <= 4 ? QString(run, u'd') : u"yyyy-mm-dd"_qs; // ddddd, dddddd: the whole date
        else if (lc == u'n')
            out += QString(qMin<qsizetype>(run, 2), u'm'); // the platform's minutes
        else if (lc == u'z')
            out += QString(qMin<qsizetype>(run, 3), u'0'); // milliseconds after the seconds' point
        else if (lc == u'c')
            out += u"yyyy-mm-dd hh:mm:ss"_qs;
        else if (lc == u't')
            out += run >= 2 ? u"hh:mm:ss"_qs : u"hh:mm"_qs;
        else if (c == u'.' || c == u',' || c == u':' || plainInFormat(c))
            out += QString(run, c);
        else
            appendQuoted(out, rest.left(run));
        i += run;
    }
    return out;
}

namespace {

// Excel's rows per sheet, the title row included; longer lists go on to further sheets.
constexpr lxw_row_t RowsPerSheet = LXW_ROW_MAX;
// Excel's characters per cell.
constexpr qsizetype MaxCellText = 32767;

// Excel's day numbers count from 1900-01-00 and take 1900 for a leap year, so from
// 1900-03-01 on they are the platform's; before it they are one less, and days before
// 1900-01-01 or after 9999-12-31 Excel cannot show at all.
bool excelSerial(double day, double &serial)
{
    // The bounds are the platform's days: 2 is 1900-01-01 and 2958466 the day after 9999-12-31.
    // Day 2 gives serial 1, day 60 (1900-02-28) gives 59 and day 61 (1900-03-01) stays 61, so
    // Excel's 1900-02-29 is never produced. On false, serial is left as it was and the caller
    // writes the date as text.
    if (!std::isfinite(day) || day < 2 || day >= 2958466)
        return false;
    serial = day < 61 ? day - 1 : day;
    return true;
}

// Fits a name to Excel's rules for worksheets: none of the replaced characters, no apostrophe at
// either end, at most 31 characters. The part number keeps the names of a long list's sheets
// distinct, as a workbook refuses duplicates.
QByteArray sheetNameFor(const QString &name, int part)
{
    QString n = name;
    for (QChar &c : n) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    const QString suffix = part > 1 ? u" (%1)"_qs.arg(part) : QString();
    // The suffix counts towards the 31, so the name is cut and the number never is: part 2 adds
    // the four characters " (2)" and leaves 27 for the name. Trailing apostrophes are removed
    // after the cut because the cut can bring one to the end.
    n = n.left(31 - suffix.size());
    while (n.endsWith(u'\''))
        n.chop(1);
    if (n.trimmed().isEmpty())
        n = u"Sheet"_qs;
    return (n + suffix).toUtf8();
}

// Serves one export: the constructor opens the workbook and prepares each column, write() streams
// the rows and closes the file, and the destructor clears up when write() stopped early.
// m_workbook is null when creation failed and again once closing has taken it over. The snapshot
// is held by reference and must outlive the writer.
class XlsxWriter {
public:
    XlsxWriter(const TListSnapshot &snapshot, const QString &path, const QString &sheetName)
        : m_snapshot(snapshot), m_sheetName(sheetName)
    {
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and cannot go back to an
        // earlier one, so cells must be written row by row from the top, the title row first.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE; // sheets of a million rows pass 4 GB of XML
        m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        // A constructor cannot return the failure; write() finds the null workbook and reports it.
        if (!m_workbook)
            return;
        m_title = workbook_add_format(m_workbook);
        format_set_bold(m_title);
        for (const TListSnapshot::Column &c : snapshot.columns()) {
            Formats f;
            // A number column without a display format keeps a null format and shows in Excel's
            // general one.
            if (c.kind == TListSnapshot::Column::Number && !c.displayFormat.isEmpty())
                f.value = numberFormat(excelNumberFormat(c.displayFormat));
            if (c.kind == TListSnapshot::Column::Date) {
                if (!c.displayFormat.isEmpty()) {
                    // A format set for the column holds for each of its dates, with or without a
                    // time, so both slots get it.
                    f.value = f.dateOnly = numberFormat(excelDateFormat(c.displayFormat));
                } else if (c.dataType == plat::DataType::Time) {
                    f.value = f.dateOnly = numberFormat(u"hh:mm:ss"_qs);
                } else {
                    f.dateOnly = numberFormat(u"yyyy-mm-dd"_qs);
                    // A column of pure dates never needs the time. Others keep two formats, and
                    // writeCell picks one by each value.
                    f.value = c.dataType == plat::DataType::Date ? f.dateOnly : numberFormat(u"yyyy-mm-dd hh:mm:ss"_qs);
                }
            }
            // The three lists grow together, one entry per column whatever its kind, because
            // writeCell reads them by the same column index.
            m_formats.push_back(f);
            m_dates.emplace_back(c.dataType);
            m_captions.emplace_back(snapshot, c);
        }
    }

    ~XlsxWriter()
    {
        if (!m_workbook)
            return;
        // Not closed, so nothing is written; freeing leaves each sheet's temporary file open.
        lxw_worksheet *sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, m_workbook)
        {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(m_workbook);
    }

    TExportResult write(const TExportProgress &progress)
    {
        TExportResult result;
        if (!m_workbook) {
            result.error = u"无法创建工作簿"_qs;
            return result;
        }
        const int rows = m_snapshot.rowCount();
        std::vector<StoredValue> values(m_formats.size());
        lxw_row_t sheetRow = 0;
        for (int r = 0; r < rows; ++r) {
            // Asked at row 0 as well, so an export can be cancelled before its first sheet exists.
            // Returning here leaves the workbook unclosed, and the destructor then frees it.
            if (r % ProgressStep == 0 && progress && !progress(r, rows)) {
                result.cancelled = true;
                return result;
            }
            // Sheets are started only when a row is waiting for one, so a list that exactly fills
            // a sheet leaves no empty sheet behind it.
            if (!m_sheet) {
                if (!startSheet()) {
                    result.error = m_error;
                    return result;
                }
                // Row 0 holds the titles that startSheet has just written.
                sheetRow = 1;
            }
            m_snapshot.readRow(r, values.data());
            for (int c = 0; c < int(m_formats.size()); ++c) {
                if (!writeCell(sheetRow, lxw_col_t(c), c, values[std::size_t(c)])) {
                    result.error = m_error;
                    return result;
                }
            }
            // With the title row a sheet takes RowsPerSheet - 1 rows of the list; one row more
            // opens a second sheet with its own titles.
            if (++sheetRow == RowsPerSheet)
                m_sheet = nullptr; // the next row starts the next sheet
        }
        // m_part is still 0 only if the loop never started a sheet, which means there were no
        // rows.
        if (m_part == 0 && !startSheet()) { // an empty list: the title row alone
            result.error = m_error;
            return result;
        }
        lxw_workbook *wb = m_workbook;
        m_workbook = nullptr; // closing frees it, whatever the outcome
        // Assembles and writes the file, so errors such as a full disk can first show up here. The
        // member was cleared beforehand so that the destructor does not free the workbook a second
        // time.
        const lxw_error e = workbook_close(wb);
        if (e != LXW_NO_ERROR) {
            result.error = QString::fromUtf8(lxw_strerror(e));
            return result;
        }
        // Reports completion only; the answer is ignored because the file is already written.
        if (progress)
            progress(rows, rows);
        result.ok = true;
        result.rows = rows;
        return result;
    }

private:
    // A null pointer in either slot means the cell gets no format of its own.
    struct Formats {
        lxw_format *value = nullptr;    // numbers; dates with a time
        lxw_format *dateOnly = nullptr; // dates without one
    };

    // One format per number format: the library gives an index only to the first of equal
    // formats and looks every further one up again for each of its cells.
    lxw_format *numberFormat(const QString &excel)
    {
        // A new key starts out as null and is filled through the reference, so columns with equal
        // formats share one object. The workbook owns the formats.
        lxw_format *&f = m_numberFormats[excel];
        if (!f) {
            f = workbook_add_format(m_workbook);
            format_set_num_format(f, excel.toUtf8().constData());
        }
        return f;
    }

    // Sets up a sheet completely before any of the list's rows go in: name, widths, titles and
    // frozen panes. On failure m_error holds the reason.
    bool startSheet()
    {
        ++m_part;
        // Without a name the first sheet is left to the library's default, and later ones become
        // "Sheet1 (2)" and so on. The converted name is a temporary that lives until the end of
        // this statement, long enough for the call.
        m_sheet = workbook_add_worksheet(m_workbook, m_sheetName.isEmpty() && m_part == 1
                                                         ? nullptr
                                                         : sheetNameFor(m_sheetName.isEmpty() ? u"Sheet1"_qs : m_sheetName, m_part).constData());
        if (!m_sheet) {
            m_error = u"无法创建工作表"_qs;
            return false;
        }
        const QList<TListSnapshot::Column> &columns = m_snapshot.columns();
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].width > 0)
                worksheet_set_column_pixels(m_sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(columns[c].width), nullptr);
            m_text.clear();
            // Cut before the conversion, because Excel's limit counts characters and not UTF-8
            // bytes.
            appendUtf8(m_text, QStringView(columns[c].title).left(MaxCellText));
            if (!check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_text.c_str(), m_title)))
                return false;
        }
        worksheet_freeze_panes(m_sheet, 1, lxw_col_t(m_snapshot.frozenColumns()));
        return true;
    }

    bool writeString(lxw_row_t row, lxw_col_t col, const std::string &utf8)
    {
        return check(worksheet_write_string(m_sheet, row, col, utf8.c_str(), nullptr));
    }

    // m_text is one buffer reused for title and text cells, which saves an allocation per cell;
    // its content is valid only until the next text is written.
    bool writeText(lxw_row_t row, lxw_col_t col, QStringView text)
    {
        m_text.clear();
        appendUtf8(m_text, text.left(MaxCellText));
        return writeString(row, col, m_text);
    }

    bool writeNumber(lxw_row_t row, lxw_col_t col, double v, lxw_format *format)
    {
        // Excel has no NaN or infinity: such a value stays readable as text.
        if (!std::isfinite(v))
            return writeText(row, col, plat::plainDouble(v));
        return check(worksheet_write_number(m_sheet, row, col, v, format));
    }

    // Returns false only when the library reports an error; a cell left empty counts as success. c
    // picks the column's prepared data, while row and col are the place in the sheet.
    bool writeCell(lxw_row_t row, lxw_col_t col, int c, const StoredValue &v)
    {
        const TListSnapshot::Column &column = m_snapshot.columns()[c];
        if (v.isNull())
            return true;
        // Comes before the switch so that a code becomes its caption whatever type it is stored
        // as. An empty caption writes no cell.
        if (column.kind == TListSnapshot::Column::Caption) {
            const std::string &caption = m_captions[std::size_t(c)].text(v);
            return caption.empty() || writeString(row, col, caption);
        }
        const Formats &f = m_formats[std::size_t(c)];
        // Goes by the kind of the stored value and not by the column's, so a text found in a
        // number column is still written as text.
        switch (v.kind) {
        case StoredValue::Kind::Null: return true;
        case StoredValue::Kind::Boolean: return check(worksheet_write_boolean(m_sheet, row, col, int(v.integer), nullptr));
        case StoredValue::Kind::Integer: return writeNumber(row, col, double(v.integer), f.value);
        case StoredValue::Kind::Decimal: return writeNumber(row, col, v.decimal().toDouble(), f.value);
        case StoredValue::Kind::Real:
            if (column.kind == TListSnapshot::Column::Date) {
                double serial = 0;
                // Only the part after the whole day is a time: 2.75 is written as 0.75, which
                // Excel shows as 18:00. This also keeps times away from the range check below,
                // which would turn down days under 2.
                if (column.dataType == plat::DataType::Time)
                    return writeNumber(row, col, v.real - std::floor(v.real), f.value);
                if (!excelSerial(v.real, serial))
                    return writeString(row, col, m_dates[std::size_t(c)].text(v.real));
                // A whole number is a date without a time: 45000 gets the date-only format,
                // 45000.5 the one with the time.
                const bool hasTime = v.real != std::floor(v.real);
                return writeNumber(row, col, serial, hasTime ? f.value : f.dateOnly);
            }
            return writeNumber(row, col, v.real, f.value);
        case StoredValue::Kind::Text: return writeText(row, col, v.text);
        // Written as hexadecimal digits, two per byte, and cut like any long text at the cell
        // limit.
        case StoredValue::Kind::Binary: return writeText(row, col, QString::fromLatin1(v.bytes->toHex()));
        }
        return true;
    }

    // Keeps the library's message in m_error, from where write() copies it into the result once
    // the false has passed up through the cell and sheet methods.
    bool check(lxw_error e)
    {
        if (e == LXW_NO_ERROR)
            return true;
        m_error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }

    const TListSnapshot &m_snapshot;
    QString m_sheetName;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_title = nullptr;
    std::vector<Formats> m_formats;
    QHash<QString, lxw_format *> m_numberFormats;
    std::vector<DateTexts> m_dates;
    std::vector<CaptionTexts> m_captions;
    std::string m_text;
    QString m_error;
    int m_part = 0;
};

} // namespace

TExportResult writeXlsx(const TListSnapshot &snapshot, const QString &path, const TExportProgress &progress,
                        const QString &sheetName)
{
    // The writer is a temporary, so its destructor runs before this function returns, and a
    // cancelled or failed export has released its workbook by the time the caller sees the result.
    return XlsxWriter(snapshot, path, sheetName).write(progress);
}

} // namespace duredoz::listexport
