// The exported list (columns, kinds, rows), the CSV writer, and writing either format
// under a temporary name beside the target.
#include "module/listframe/ListExport.h"

#include "module/listframe/ListExport_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/StringList.h"
#include "platform/ui/DBGridEh.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <cmath>

namespace duredoz {

using plat::StoredValue;

namespace listexport {

__extension__ typedef unsigned __int128 UInt128;

void appendUtf8(std::string &out, QStringView text)
{
    // Room for the longest encoding first, then bytes through a pointer: no check per byte.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()) * 3);
    char *o = out.data() + start;
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00); // two units, four bytes
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(std::size_t(o - out.data()));
}

void appendPlainDecimal(std::string &out, plat::Int128 units, int scale)
{
    // Digits from the right into a buffer; amounts fit 64 bits, where dividing is cheap.
    char buf[48];
    char *end = buf + sizeof buf;
    char *p = end;
    const bool negative = units < 0;
    // The magnitude unsigned, so that the most negative value has one too.
    UInt128 u = negative ? UInt128(-(units + 1)) + 1 : UInt128(units);
    bool significant = false; // a fraction digit other than a trailing zero was written
    int place = 0;
    auto put = [&](int digit) {
        if (place < scale) {
            // Trailing fraction zeros say nothing.
            if (digit != 0 || significant) {
                *--p = char('0' + digit);
                significant = true;
            }
            if (++place == scale && significant)
                *--p = '.';
            return;
        }
        *--p = char('0' + digit);
        ++place;
    };
    while (u > UINT64_MAX) {
        put(int(u % 10));
        u /= 10;
    }
    std::uint64_t small = std::uint64_t(u);
    while (small != 0 || place <= scale) {
        put(int(small % 10));
        small /= 10;
    }
    if (negative)
        *--p = '-';
    out.append(p, std::size_t(end - p));
}

const std::string &DateTexts::text(double day)
{
    auto it = m_seen.constFind(day);
    if (it != m_seen.constEnd())
        return *it;
    // Distinct times of day do not repeat: keep the cache from growing with the rows.
    if (m_seen.size() >= 65536)
        m_seen.clear();
    const QDateTime dt = plat::fromDayNumber(day);
    QString text;
    if (m_type == plat::DataType::Time)
        text = dt.time().toString(u"hh:mm:ss"_qs);
    else if (m_type == plat::DataType::Date || dt.time() == QTime(0, 0))
        text = dt.date().toString(u"yyyy-MM-dd"_qs);
    else
        text = dt.toString(u"yyyy-MM-dd hh:mm:ss"_qs);
    std::string utf8;
    appendUtf8(utf8, text);
    return *m_seen.insert(day, std::move(utf8));
}

const std::string &CaptionTexts::text(const StoredValue &v)
{
    if (v.kind == StoredValue::Kind::Integer) {
        auto it = m_byInteger.constFind(v.integer);
        if (it == m_byInteger.constEnd()) {
            std::string utf8;
            appendUtf8(utf8, m_snapshot.captionOf(m_column, v));
            it = m_byInteger.insert(v.integer, std::move(utf8));
        }
        return *it;
    }
    m_scratch.clear();
    appendUtf8(m_scratch, m_snapshot.captionOf(m_column, v));
    return m_scratch;
}

QString writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return u"磁盘已满"_qs;
    case EACCES:
    case EPERM:
    case EROFS: return u"没有写入权限"_qs;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return u"文件被其他程序占用"_qs;
    case ENOENT:
    case ENOTDIR: return u"文件夹不存在"_qs;
    case EISDIR: return u"已有同名的文件夹"_qs;
    case ENAMETOOLONG: return u"文件名太长"_qs;
    case EIO: return u"磁盘读写出错"_qs;
    default: return u"系统错误 %1"_qs.arg(error);
    }
}

QString writeFailure(const QString &file, const QString &reason)
{
    return u"无法写入文件“%1”：%2"_qs.arg(QDir::toNativeSeparators(file), reason);
}

} // namespace listexport

using namespace listexport;

bool NeedsDefusing(QStringView Text)
{
    return !Text.isEmpty() && QStringView(u"=+-@\t\r").contains(Text.front());
}

QString DefusedText(const QString &Text)
{
    return NeedsDefusing(Text) ? u'\'' + Text : Text;
}

// --- The list ---------------------------------------------------------------------------

QList<plat::ColumnEh *> ExportedColumns(const plat::DBGridEh &Grid)
{
    QList<plat::ColumnEh *> out;
    for (plat::ColumnEh *c : Grid.visibleColumns()) {
        if (c->field())
            out.append(c);
    }
    return out;
}

namespace {

TListSnapshot::Column::Kind kindOf(plat::DataType t)
{
    using K = TListSnapshot::Column;
    switch (t) {
    case plat::DataType::Boolean: return K::Boolean;
    case plat::DataType::SmallInt:
    case plat::DataType::Integer:
    case plat::DataType::LargeInt:
    case plat::DataType::Word:
    case plat::DataType::Float:
    case plat::DataType::Currency:
    case plat::DataType::BCD: return K::Number;
    case plat::DataType::Date:
    case plat::DataType::Time:
    case plat::DataType::DateTime: return K::Date;
    default: return K::Text;
    }
}

// A stored value as the record set gives it as a Variant (its field stored as `storage`).
plat::Variant storedVariant(const StoredValue &v, plat::FieldType storage)
{
    switch (v.kind) {
    case StoredValue::Kind::Null: return plat::Variant::null();
    case StoredValue::Kind::Boolean: return plat::Variant(v.integer != 0);
    case StoredValue::Kind::Integer: return plat::Variant(v.integer);
    case StoredValue::Kind::Real:
        if (storage == plat::FieldType::Single || storage == plat::FieldType::Double)
            return plat::Variant(v.real);
        return plat::Variant::dateTime(v.real);
    case StoredValue::Kind::Decimal:
        if (storage == plat::FieldType::UInt64 && v.units <= std::numeric_limits<qint64>::max())
            return plat::Variant(qint64(v.units));
        return plat::Variant(v.decimal());
    case StoredValue::Kind::Text: return plat::Variant(v.text.toString());
    case StoredValue::Kind::Binary: return plat::Variant::binary(*v.bytes);
    }
    return plat::Variant::null();
}

// A stored value as the data set's field presents it, whose text is what a pick list's
// codes are compared with.
plat::Variant presented(const StoredValue &v, plat::FieldType storage, plat::DataType type)
{
    if (v.kind == StoredValue::Kind::Decimal && (type == plat::DataType::BCD || type == plat::DataType::Currency))
        return plat::Variant(v.decimal().rescaled(4)); // the platform's decimal fields hold four places
    return storedVariant(v, storage);
}

} // namespace

TListSnapshot::TListSnapshot(const plat::DBGridEh &Grid, const TCurrencyPrefix &CurrencyPrefix)
{
    const plat::DataSet *ds = Grid.dataSet();
    const QList<plat::ColumnEh *> shown = Grid.visibleColumns();
    int frozenShown = Grid.frozenCols();
    auto add = [this](const Column &col, bool frozen) {
        m_columns.append(col);
        m_sources.push_back(col.source);
        if (frozen)
            ++m_frozen;
    };
    for (plat::ColumnEh *c : shown) {
        const plat::Field *f = c->field();
        const bool frozen = frozenShown-- > 0;
        if (!f)
            continue;
        if (const QString prefix = CurrencyPrefix ? CurrencyPrefix(f->fieldName()) : QString(); !prefix.isEmpty()) {
            // The amounts as numbers, a column per currency, in place of their text.
            QList<const plat::Field *> amounts;
            for (int i = 0; i < ds->fieldCount(); ++i) {
                const plat::Field *a = ds->field(i);
                if (a->fieldName().startsWith(prefix, Qt::CaseInsensitive) && a->recordsetColumn() >= 0)
                    amounts.append(a);
            }
            std::sort(amounts.begin(), amounts.end(), [&prefix](const plat::Field *a, const plat::Field *b) {
                return listframe::currencyBefore(a->fieldName().mid(prefix.size()), b->fieldName().mid(prefix.size()));
            });
            for (const plat::Field *a : std::as_const(amounts)) {
                Column col;
                col.currency = a->fieldName().mid(prefix.size());
                col.title = c->title()->caption() + u' ' + col.currency;
                col.source = a->recordsetColumn();
                col.dataType = a->dataType();
                col.displayFormat = a->displayFormat().isEmpty() ? u",##0.00"_qs : a->displayFormat();
                col.width = qMax(c->width() / 2, 100);
                col.kind = kindOf(col.dataType);
                col.field = f->fieldName();
                add(col, frozen);
            }
            continue;
        }
        Column col;
        col.title = c->title()->caption();
        col.source = f->recordsetColumn();
        col.dataType = f->dataType();
        col.displayFormat = f->displayFormat();
        col.width = c->width();
        col.kind = kindOf(col.dataType);
        col.field = f->fieldName();
        if (!c->keyList()->isEmpty() && !c->pickList()->isEmpty()) {
            col.kind = Column::Caption;
            const bool exact = c->keyList()->caseSensitive();
            // As the grid looks codes up: the first entry of a code wins.
            for (int k = 0; k < c->keyList()->count() && k < c->pickList()->count(); ++k) {
                const QString code = exact ? c->keyList()->at(k) : c->keyList()->at(k).toCaseFolded();
                if (!col.captions.contains(code))
                    col.captions.insert(code, c->pickList()->at(k));
            }
            col.captionsExact = exact;
        }
        add(col, frozen);
    }
    if (ds && ds->active() && ds->recordset()) {
        const plat::RecordsetPtr rs = ds->recordset();
        m_rows = rs->clone(plat::LockType::ReadOnly);
        if (!rs->filter().isEmpty())
            m_rows->setFilter(rs->filter());
        m_total = m_rows->recordCount();
    }
}

void TListSnapshot::choosePositions(std::vector<int> Positions)
{
    std::erase_if(Positions, [this](int p) { return p < 1 || p > m_total; });
    m_positions = std::move(Positions);
    m_chosen = true;
}

StoredValue TListSnapshot::value(int Row, int Column) const
{
    return m_rows->storedValueAt(positionOf(Row), m_columns[Column].source);
}

void TListSnapshot::readRow(int Row, StoredValue *Out) const
{
    m_rows->storedValuesAt(positionOf(Row), m_sources.data(), int(m_sources.size()), Out);
}

QString TListSnapshot::captionOf(const Column &C, const StoredValue &V) const
{
    if (V.isNull() || !m_rows)
        return QString();
    const plat::Variant v = presented(V, m_rows->fieldInfo(C.source).type, C.dataType);
    return C.captions.value(C.captionsExact ? v.toString() : v.toString().toCaseFolded());
}

// --- CSV --------------------------------------------------------------------------------

namespace {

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
    for (char ch : utf8) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

class CsvWriter {
public:
    CsvWriter(const TListSnapshot &snapshot, QIODevice &device) : m_device(device)
    {
        for (const TListSnapshot::Column &c : snapshot.columns()) {
            m_dates.emplace_back(c.dataType);
            m_captions.emplace_back(snapshot, c);
        }
        m_out.reserve(FlushAt + 4096);
    }

    TExportResult write(const TListSnapshot &s, const TExportProgress &progress)
    {
        TExportResult result;
        m_out += "\xEF\xBB\xBF"; // the byte-order mark Excel needs to read UTF-8
        const QList<TListSnapshot::Column> &columns = s.columns();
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
        if (progress)
            progress(rows, rows);
        result.ok = true;
        result.rows = rows;
        return result;
    }

private:
    static constexpr std::size_t FlushAt = 1 << 20;

    void appendCell(const TListSnapshot::Column &column, int c, const StoredValue &v)
    {
        switch (v.kind) {
        case StoredValue::Kind::Null: return;
        case StoredValue::Kind::Integer:
            if (column.kind != TListSnapshot::Column::Caption) {
                char buf[24];
                const auto end = std::to_chars(buf, buf + sizeof buf, v.integer).ptr;
                m_out.append(buf, end);
                return;
            }
            break;
        case StoredValue::Kind::Decimal:
            if (column.kind != TListSnapshot::Column::Caption) {
                appendPlainDecimal(m_out, v.units, v.scale);
                return;
            }
            break;
        case StoredValue::Kind::Real:
            if (column.kind == TListSnapshot::Column::Date) {
                m_out += m_dates[std::size_t(c)].text(v.real);
                return;
            }
            if (column.kind != TListSnapshot::Column::Caption) {
                m_cell.clear();
                appendUtf8(m_cell, plat::plainDouble(v.real));
                m_out += m_cell;
                return;
            }
            break;
        case StoredValue::Kind::Boolean:
            if (column.kind != TListSnapshot::Column::Caption) {
                m_out += v.integer ? "TRUE" : "FALSE";
                return;
            }
            break;
        case StoredValue::Kind::Text:
            if (column.kind != TListSnapshot::Column::Caption) {
                const bool defuse = NeedsDefusing(v.text);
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
            if (column.kind != TListSnapshot::Column::Caption) {
                m_out += v.bytes->toHex().toStdString();
                return;
            }
            break;
        }
        const std::string &caption = m_captions[std::size_t(c)].text(v);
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
    TExportResult failed(TExportResult r) { return r; }

    int m_errno = 0;

    QIODevice &m_device;
    std::string m_out;
    std::string m_cell;
    std::vector<DateTexts> m_dates;
    std::vector<CaptionTexts> m_captions;
};

// A name beside target that nothing uses: the export writes there and renames when done.
QString partName(const QString &target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString name = info.absoluteDir().filePath(
            u".%1.%2.part"_qs.arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

TExportFormat ExportFormatFor(const QString &FileName)
{
    return QFileInfo(FileName).suffix().compare(u"csv"_qs, Qt::CaseInsensitive) == 0 ? TExportFormat::Csv
                                                                                     : TExportFormat::Xlsx;
}

TExportResult ExportList(const TListSnapshot &Snapshot, const QString &FileName, TExportFormat Format,
                         const TExportProgress &Progress, const QString &SheetName)
{
    if (Format == TExportFormat::Csv) {
        TExportResult r;
        QSaveFile file(FileName);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly)) {
            r.error = writeFailure(FileName, writeFailureReason(errno ? errno : EIO));
            return r;
        }
        CsvWriter writer(Snapshot, file);
        r = writer.write(Snapshot, Progress);
        if (!r.ok) {
            file.cancelWriting(); // an existing file stays as it was
            if (!r.cancelled)
                r.error = writeFailure(FileName, writeFailureReason(writer.failure()));
            return r;
        }
        errno = 0;
        if (!file.commit()) {
            r.ok = false;
            r.error = writeFailure(FileName, writeFailureReason(errno ? errno : EIO));
        }
        return r;
    }

    const QString part = partName(FileName);
    TExportResult r = writeXlsx(Snapshot, part, Progress, SheetName);
    if (!r.ok && !r.cancelled)
        r.error = writeFailure(FileName, r.error);
    if (r.ok) {
        // Replaces an existing file in one step: it is never lost half way.
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(FileName).toStdString(), ec);
        if (ec) {
            r.ok = false;
            r.error = writeFailure(FileName, writeFailureReason(ec.value()));
        }
    }
    QFile::remove(part);
    return r;
}

} // namespace duredoz
