#pragma once
// What the export's writers share; not part of the frame's interface.

#include "module/listframe/ListExport.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <string>

namespace duredoz::listexport {

// Rows between two progress reports.
inline constexpr int ProgressStep = 4096;

// UTF-16 to UTF-8 onto out; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string &out, QStringView text);
// A decimal's plain text without trailing fraction zeros: "12.5", "12", "-0.25".
void appendPlainDecimal(std::string &out, plat::Int128 units, int scale);

// Texts of dates as the export writes them where it cannot write a date: yyyy-mm-dd, with
// hh:mm:ss when the value has a time (a time field: hh:mm:ss alone). Texts repeat in a
// list (business days), so they are kept per column for the values seen.
class DateTexts {
public:
    explicit DateTexts(plat::DataType type) : m_type(type) {}
    const std::string &text(double day);

private:
    plat::DataType m_type;
    QHash<double, std::string> m_seen;
};

// Captions of a Caption column per stored value, found once per distinct code.
class CaptionTexts {
public:
    CaptionTexts(const TListSnapshot &snapshot, const TListSnapshot::Column &column)
        : m_snapshot(snapshot), m_column(column) {}
    const std::string &text(const plat::StoredValue &v);

private:
    const TListSnapshot &m_snapshot;
    const TListSnapshot::Column &m_column;
    QHash<qint64, std::string> m_byInteger;
    std::string m_scratch;
};

// Why writing a file failed, for the operator: "磁盘已满", "没有写入权限", "文件被其他程序占用"
// and the like, by the system's error number.
QString writeFailureReason(int error);
// The export's failure message naming the file.
QString writeFailure(const QString &file, const QString &reason);

// The XLSX writer (ListExportXlsx.cpp): the workbook at Path, nothing else.
TExportResult writeXlsx(const TListSnapshot &snapshot, const QString &path, const TExportProgress &progress,
                        const QString &sheetName);

// Number and date formats of the platform's format language as Excel's number formats
// (ListExcelFormats.cpp).
QString excelNumberFormat(const QString &platformFormat);
QString excelDateFormat(const QString &platformFormat);

} // namespace duredoz::listexport
