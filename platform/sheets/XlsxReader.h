#pragma once
// An XLSX workbook's visible sheets, each read as it is inflated: its zip through minizip,
// its parts with expat, never a whole sheet in memory. Texts from the shared strings (kept
// whole: a sheet refers to them anywhere) or inline; numbers as the file writes them;
// formulas by the value the file keeps of them, or as SheetCell::Formula when it keeps none.
// Dates are numbers: day numbers of the 1900 system (from 1900-03-01 on the platform's own),
// or of the 1904 system when date1904() says so.

#include "platform/sheets/SheetReader.h"

#include <memory>

namespace plat {

namespace sheets {
class ZipArchive;
struct SharedStrings;
} // namespace sheets

class XlsxReader final : public SheetReader {
public:
    // Reads the workbook's structure and its shared strings; SheetError when the device is
    // no workbook or exceeds the limits.
    XlsxReader(QIODevice *device, const SheetLimits &limits = {});
    ~XlsxReader() override;

    bool date1904() const { return m_date1904; }
    int hiddenSheets() const { return m_hidden; }

    Format format() const override { return Format::Xlsx; }
    int sheetCount() const override { return int(m_sheets.size()); }
    QString sheetName(int index) const override { return m_sheets.at(index).name; }
    bool readSheet(int index, const SheetRowSink &sink) override;
    qint64 bytesRead() const override;
    qint64 totalBytes() const override;
    QString description() const override;

private:
    struct Sheet {
        QString name, part;
    };
    QIODevice *m_device;
    SheetLimits m_limits;
    std::unique_ptr<sheets::ZipArchive> m_zip;
    std::unique_ptr<sheets::SharedStrings> m_strings;
    QList<Sheet> m_sheets;
    bool m_date1904 = false;
    int m_hidden = 0;
};

} // namespace plat
