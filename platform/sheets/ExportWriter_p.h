#pragma once
// What the export's writers share; not part of the platform's interface.

#include "platform/sheets/ExportTable.h"
#include "platform/sheets/ExportResult.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include <string>

namespace plat::exportparts {

// Rows between two progress reports.
inline constexpr int ProgressStep = 4096;

// UTF-16 to UTF-8 onto out; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string &out, QStringView text);
// A decimal's plain text without trailing fraction zeros: "12.5", "12", "-0.25".
void appendPlainDecimal(std::string &out, Int128 units, int scale);

// Texts of dates as the export writes them where it cannot write a date: yyyy-mm-dd, with
// hh:mm:ss when the value has a time (a time field: hh:mm:ss alone). Texts repeat in a
// list (business days), so they are kept per column for the values seen.
class DateTexts {
public:
    explicit DateTexts(DataType type) : m_type(type) {}
    const std::string &text(double day);

private:
    DataType m_type;
    QHash<double, std::string> m_seen;
};

// Captions of a Caption column per stored value, found once per distinct code.
class CaptionTexts {
public:
    CaptionTexts(const ExportTable &table, const ExportTable::Column &column) : m_table(table), m_column(column) {}
    const std::string &text(const StoredValue &v);

private:
    const ExportTable &m_table;
    const ExportTable::Column &m_column;
    QHash<qint64, std::string> m_byInteger;
    std::string m_scratch;
};

inline const std::string &DateTexts::text(double day)
{
    auto it = m_seen.constFind(day);
    if (it != m_seen.constEnd())
        return *it;
    // Distinct times of day do not repeat: keep the cache from growing with the rows.
    if (m_seen.size() >= 65536)
        m_seen.clear();
    const QDateTime dt = fromDayNumber(day);
    QString text;
    if (m_type == DataType::Time)
        text = dt.time().toString(u"hh:mm:ss"_qs);
    else if (m_type == DataType::Date || dt.time() == QTime(0, 0))
        text = dt.date().toString(u"yyyy-MM-dd"_qs);
    else
        text = dt.toString(u"yyyy-MM-dd hh:mm:ss"_qs);
    std::string utf8;
    appendUtf8(utf8, text);
    return *m_seen.insert(day, std::move(utf8));
}

inline const std::string &CaptionTexts::text(const StoredValue &v)
{
    if (v.kind == StoredValue::Kind::Integer) {
        auto it = m_byInteger.constFind(v.integer);
        if (it == m_byInteger.constEnd()) {
            std::string utf8;
            appendUtf8(utf8, m_table.captionOf(m_column, v));
            it = m_byInteger.insert(v.integer, std::move(utf8));
        }
        return *it;
    }
    m_scratch.clear();
    appendUtf8(m_scratch, m_table.captionOf(m_column, v));
    return m_scratch;
}

// Why writing a file failed, for the operator: "磁盘已满", "没有写入权限", "文件被其他程序占用"
// and the like, by the system's error number.
QString writeFailureReason(int error);
// The export's failure message naming the file.
QString writeFailure(const QString &file, const QString &reason);

// The writers: the file at path, nothing else (XlsxExport.cpp, CsvExport.cpp).
ExportResult writeXlsx(const ExportTable &table, const QString &path, const ExportProgress &progress,
                       const QString &sheetName);
ExportResult writeCsv(const ExportTable &table, const QString &path, const ExportProgress &progress);

// Number and date formats of the platform's format language as Excel's number formats
// (ExcelFormats.cpp).
QString excelNumberFormat(const QString &platformFormat);
QString excelDateFormat(const QString &platformFormat);

} // namespace plat::exportparts
