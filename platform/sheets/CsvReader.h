#pragma once
// A CSV file as one sheet. The encoding is decided before a character is read: a byte-order
// mark names UTF-8 or UTF-16; without one, a file that is UTF-8 throughout is UTF-8 and any
// other is GB18030 (what Excel saves on Chinese Windows), refused when it is not that either.
// The separator (comma, semicolon or tab) is the one the first record has most of, or the
// one a leading "sep=" line names, as Excel writes it. Fields are as RFC 4180 has them:
// quoted fields may hold separators, doubled quotes and line breaks; lines end in CR LF, LF
// or CR. Row numbers count records, as a spreadsheet program shows the file.

#include "platform/sheets/SheetReader.h"

#include <vector>

namespace plat {

class CsvReader final : public SheetReader {
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

    // Reads the whole device once to decide the encoding; SheetError when it is none.
    CsvReader(QIODevice *device, const SheetLimits &limits = {});

    Encoding encoding() const { return m_encoding; }
    bool hasByteOrderMark() const { return m_bomLength > 0; }
    QChar separator() const { return m_separator; }

    Format format() const override { return Format::Csv; }
    int sheetCount() const override { return 1; }
    QString sheetName(int) const override { return {}; }
    bool readSheet(int index, const SheetRowSink &sink) override;
    qint64 bytesRead() const override;
    qint64 totalBytes() const override { return m_size; }
    QString description() const override;

private:
    class Parser;
    void detectEncoding();
    void detectSeparator();

    QIODevice *m_device;
    SheetLimits m_limits;
    qint64 m_size = 0;
    Encoding m_encoding = Encoding::Utf8;
    int m_bomLength = 0;
    QChar m_separator = u',';
    bool m_separatorLine = false; // the file starts with "sep=X"
};

} // namespace plat
