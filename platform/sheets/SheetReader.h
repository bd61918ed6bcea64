#pragma once
// Reading tables out of the files operators keep lists in: CSV text and XLSX workbooks. A
// reader hands over one row at a time, its cells as views that live until the next row, so
// memory does not grow with the rows; rows without any value are skipped (their numbers
// still count). Hostile files (a zip bomb, a billion-laughs document, an absurd number of
// columns or rows, a cell that never ends) are refused within SheetLimits with a SheetError
// whose message, in Chinese, is for the operator.
//
// A reader belongs to one thread; the device it reads must outlive it and stay open.

#include <QIODevice>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

namespace plat {

// A file the readers refuse; row and column say where when the fault is in one place.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString &message, qint64 row = 0, int column = -1)
        : std::runtime_error(message.toStdString()), m_message(message), m_row(row), m_column(column) {}
    QString message() const { return m_message; }
    qint64 row() const { return m_row; }       // 1-based, 0 when not one row
    int column() const { return m_column; }    // 0-based, -1 when not one cell

private:
    QString m_message;
    qint64 m_row;
    int m_column;
};

struct SheetCell {
    enum class Type : quint8 {
        Empty,
        Text,    // the text as it stands (CSV cells are all texts)
        Number,  // the number as the file writes it: "1234.5", "4.5E-3"
        Boolean, // "0" or "1"
        Error,   // a spreadsheet error value: "#N/A"
        Formula, // a formula the file keeps no value of; text is the formula
    };
    Type type = Type::Empty;
    QStringView text;
};

struct SheetRow {
    qint64 number = 0;                 // 1-based, as a spreadsheet program numbers it
    std::span<const SheetCell> cells;  // column A first; none after the last with a value
};

// Told each row with a value; false stops the reading.
using SheetRowSink = std::function<bool(const SheetRow &row)>;

struct SheetLimits {
    int maxColumns = 16384;              // Excel's XFD
    qint64 maxRows = 1048576 * 16;       // CSV files may outgrow a spreadsheet's sheet
    qsizetype maxCellChars = 32767;      // Excel's limit of a cell
    qint64 maxPartBytes = qint64(2) << 30; // one part of a workbook, inflated
    qint64 maxSharedStringBytes = qint64(512) << 20;
    int maxCompressionRatio = 200;       // inflated to compressed, past the first megabyte
    int maxZipEntries = 10000;
};

class SheetReader {
public:
    virtual ~SheetReader() = default;

    enum class Format { Csv, Xlsx };
    virtual Format format() const = 0;
    // A CSV file has one sheet, named by nobody (an empty name).
    virtual int sheetCount() const = 0;
    virtual QString sheetName(int index) const = 0;
    // Reads the sheet from its first row; false when the sink stopped it. SheetError when
    // the file is refused.
    virtual bool readSheet(int index, const SheetRowSink &sink) = 0;
    // How far the reading is, in bytes of the device, for a progress bar.
    virtual qint64 bytesRead() const = 0;
    virtual qint64 totalBytes() const = 0;
    // What was found out about the file, for the operator: "UTF-8，逗号分隔".
    virtual QString description() const = 0;
};

// Opens the device (seekable, open for reading) by its content: a zip is read as an XLSX
// workbook, anything else as CSV. SheetError for a file of neither kind (an old binary
// .xls workbook among them).
std::unique_ptr<SheetReader> openSheetReader(QIODevice *device, const SheetLimits &limits = {});

// "A", "B", … "XFD" of a 0-based column.
QString columnName(int column);

} // namespace plat
