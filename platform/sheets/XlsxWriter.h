#pragma once
// A plain XLSX workbook written row by row: sheets one after another, texts as inline
// strings, numbers as the decimal texts given, dates as date cells (yyyy-mm-dd), a bold
// title row kept frozen, and columns that may be formatted as text so that codes typed into
// them keep their leading zeros. Zipped through minizip at zlib's fastest level into a
// QSaveFile: the file appears whole or not at all. Memory does not grow with the rows; without
// zip64 (which some spreadsheet programs read badly) a workbook stays below 4 GB.

#include <QList>
#include <QString>

#include <memory>
#include <span>

namespace plat {

class XlsxWriter {
public:
    struct Column {
        double width = 12;  // in characters, as Excel measures them
        bool asText = false; // formatted as text ("@")
    };
    struct Cell {
        enum class Kind : quint8 { Empty, Text, Number, Date };
        Kind kind = Kind::Empty;
        QString text;  // Text; Number: a decimal text ("1234.5", "-0.25")
        qint64 day = 0; // Date: a day number (days since 1899-12-30)

        static Cell ofText(const QString &t) { return {Kind::Text, t, 0}; }
        static Cell ofNumber(const QString &t) { return {Kind::Number, t, 0}; }
        static Cell ofDate(qint64 d) { return {Kind::Date, {}, d}; }
    };

    explicit XlsxWriter(const QString &path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // Each returns false once anything failed; error() says what.
    bool startSheet(const QString &name, const QList<Column> &columns);
    bool addRow(std::span<const Cell> cells, bool title = false);
    // Writes the workbook's remaining parts and commits the file.
    bool finish();
    QString error() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
