// The CSV writer: a plain table in UTF-8 through a QSaveFile, so that the file appears
// whole or not at all.
#include "platform/sheets/ExportWriter_p.h"

#include "platform/data/DisplayFormat.h"
#include "platform/sheets/ExportWriter.h" // needsDefusing

#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <charconv>

namespace plat::exportparts {

namespace {

// Tells whether a text value has to go through appendCsvField. The characters must stay the same
// as the set there, because appendCell writes text that passes this test straight into the buffer
// with no second check.
bool needsQuotes(QStringView text)
{
    for (QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// A field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line break.
void appendCsvField(std::string &out, std::string_view utf8)
{
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    // A quote inside is doubled, so a"b goes out as "a""b".
    for (char ch : utf8) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

class CsvWriter {
public:
    CsvWriter(const ExportTable &table, QIODevice &device) : m_device(device)
    {
        // Each column gets an entry in both lists, whatever its kind, so that the column number c
        // indexes them directly.
        for (const ExportTable::Column &c : table.columns()) {
            m_dates.emplace_back(c.dataType);
            m_captions.emplace_back(table, c);
        }
        // The size is tested only after a whole row, so the buffer can pass FlushAt by a row's
        // length; the extra 4096 bytes let ordinary rows do so without a reallocation.
        m_out.reserve(FlushAt + 4096);
    }

    ExportResult write(const ExportTable &s, const ExportProgress &progress)
    {
        ExportResult result;
        m_out += "\xEF\xBB\xBF"; // the byte-order mark Excel needs to read UTF-8
        const QList<ExportTable::Column> &columns = s.columns();
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                m_out += ',';
            m_cell.clear();
            appendUtf8(m_cell, columns[c].title);
            appendCsvField(m_out, m_cell);
        }
        m_out += "\r\n";
        const int rows = s.rowCount();
        std::vector<StoredValue> values(std::size_t(columns.size()));
        for (int r = 0; r < rows; ++r) {
            // Row 0 passes the step test too, so the caller can cancel before a row is read. What
            // is still in m_out is then dropped, and writeCsv discards the file.
            if (r % ProgressStep == 0 && progress && !progress(r, rows)) {
                result.cancelled = true;
                return result;
            }
            s.readRow(r, values.data());
            for (int c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    m_out += ',';
                appendCell(columns[c], c, values[std::size_t(c)]);
            }
            m_out += "\r\n";
            if (m_out.size() >= FlushAt && !flush())
                return failed(result);
        }
        if (!flush())
            return failed(result);
        // The rows have been handed to the device by now, so the answer is ignored and this call
        // cannot cancel.
        if (progress)
            progress(rows, rows);
        result.ok = true;
        result.rows = rows;
        return result;
    }

private:
    static constexpr std::size_t FlushAt = 1 << 20;

    // Outside Caption columns a value is written in its own case, which returns; in a Caption
    // column the case breaks out to the lookup below the switch. Null writes nothing, which leaves
    // an empty field because write has already put the comma.
    void appendCell(const ExportTable::Column &column, int c, const StoredValue &v)
    {
        switch (v.kind) {
        case StoredValue::Kind::Null: return;
        case StoredValue::Kind::Integer:
            if (column.kind != ExportTable::Column::Caption) {
                char buf[24];
                const auto end = std::to_chars(buf, buf + sizeof buf, v.integer).ptr;
                m_out.append(buf, end);
                return;
            }
            break;
        case StoredValue::Kind::Decimal:
            if (column.kind != ExportTable::Column::Caption) {
                appendPlainDecimal(m_out, v.units, v.scale);
                return;
            }
            break;
        case StoredValue::Kind::Real:
            if (column.kind == ExportTable::Column::Date) {
                // The date's text goes out unquoted, so it must not hold a comma, a quote or a
                // line break.
                m_out += m_dates[std::size_t(c)].text(v.real);
                return;
            }
            if (column.kind != ExportTable::Column::Caption) {
                m_cell.clear();
                appendUtf8(m_cell, plainDouble(v.real));
                m_out += m_cell;
                return;
            }
            break;
        case StoredValue::Kind::Boolean:
            if (column.kind != ExportTable::Column::Caption) {
                m_out += v.integer ? "TRUE" : "FALSE";
                return;
            }
            break;
        case StoredValue::Kind::Text:
            if (column.kind != ExportTable::Column::Caption) {
                // The apostrophe is put in front before quoting is decided, so it ends up inside
                // the quotes. Text that needs neither skips m_cell and goes directly to m_out.
                const bool defuse = needsDefusing(v.text);
                if (defuse || needsQuotes(v.text)) {
                    m_cell.assign(defuse ? "'" : "");
                    appendUtf8(m_cell, v.text);
                    appendCsvField(m_out, m_cell);
                } else {
                    appendUtf8(m_out, v.text);
                }
                return;
            }
            break;
        case StoredValue::Kind::Binary:
            if (column.kind != ExportTable::Column::Caption) {
                m_out += v.bytes->toHex().toStdString();
                return;
            }
            break;
        }
        const std::string &caption = m_captions[std::size_t(c)].text(v);
        // A spreadsheet may take a field that begins with one of these characters for a formula.
        // The caption -A,B therefore goes out as "'-A,B", while one without a comma, quote or line
        // break gets the apostrophe alone.
        if (!caption.empty() && std::string_view("=+-@\t\r").find(caption.front()) != std::string_view::npos) {
            m_cell.assign("'");
            m_cell += caption;
            appendCsvField(m_out, m_cell);
            return;
        }
        appendCsvField(m_out, caption);
    }

    bool flush()
    {
        const qint64 n = qint64(m_out.size());
        // Cleared first, so that an error left by an earlier call is not reported for this write.
        // A short write counts as a failure, and EIO stands in when the system gave no number.
        errno = 0;
        if (n > 0 && m_device.write(m_out.data(), n) != n) {
            m_errno = errno ? errno : EIO;
            return false;
        }
        m_out.clear();
        return true;
    }

public:
    // The system's error number of the failed write.
    int failure() const { return m_errno; }

private:
    // Neither ok nor cancelled is set here, which is how writeCsv knows to add the error text.
    ExportResult failed(ExportResult r) { return r; }

    int m_errno = 0;

    QIODevice &m_device;
    std::string m_out;
    std::string m_cell;
    std::vector<DateTexts> m_dates;
    std::vector<CaptionTexts> m_captions;
};

} // namespace

ExportResult writeCsv(const ExportTable &table, const QString &path, const ExportProgress &progress)
{
    ExportResult r;
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = writeFailure(path, writeFailureReason(errno ? errno : EIO));
        return r;
    }
    CsvWriter writer(table, file);
    r = writer.write(table, progress);
    if (!r.ok) {
        file.cancelWriting(); // an existing file stays as it was
        if (!r.cancelled)
            r.error = writeFailure(path, writeFailureReason(writer.failure()));
        return r;
    }
    errno = 0;
    if (!file.commit()) {
        r.ok = false;
        r.error = writeFailure(path, writeFailureReason(errno ? errno : EIO));
    }
    return r;
}

} // namespace plat::exportparts
