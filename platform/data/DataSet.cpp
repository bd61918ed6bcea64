#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace plat {

namespace {

DataType dataTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return DataType::Boolean;
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::UInt8: return DataType::SmallInt;
    case FieldType::Int32:
    case FieldType::UInt16: return DataType::Integer;
    case FieldType::Int64:
    case FieldType::UInt32:
    case FieldType::UInt64: return DataType::LargeInt;
    case FieldType::Single:
    case FieldType::Double: return DataType::Float;
    case FieldType::Currency: return DataType::Currency;
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return DataType::BCD;
    case FieldType::Date: return DataType::Date;
    case FieldType::Time: return DataType::Time;
    case FieldType::DateTime: return DataType::DateTime;
    case FieldType::Guid: return DataType::Guid;
    case FieldType::Text: return DataType::WideString;
    case FieldType::Binary: return DataType::Bytes;
    }
    return DataType::Unknown;
}

FieldDef defOf(const FieldInfo &info)
{
    FieldDef d;
    d.name = info.name;
    d.dataType = dataTypeOf(info.type);
    d.precision = info.precision;
    // Significant digits of the default text: a single holds seven, a double fifteen.
    if (d.dataType == DataType::Float && d.precision <= 0)
        d.precision = info.type == FieldType::Single ? 7 : 15;
    switch (d.dataType) {
    case DataType::BCD: d.size = info.scale; break;
    case DataType::WideString:
    case DataType::Bytes: d.size = std::max(info.maxLength, 0); break;
    case DataType::Guid: d.size = info.maxLength > 0 ? info.maxLength : 38; break;
    default: break;
    }
    if (info.hidden)
        d.attributes |= faHiddenCol;
    if (info.fixedLength)
        d.attributes |= faFixed;
    if (!info.maybeNull)
        d.attributes |= faRequired;
    return d;
}

bool isNumeric(DataType t)
{
    switch (t) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::LargeInt:
    case DataType::Word:
    case DataType::Float:
    case DataType::Currency:
    case DataType::BCD: return true;
    default: return false;
    }
}

bool isDateKind(DataType t) { return t == DataType::Date || t == DataType::Time || t == DataType::DateTime; }

QString defaultDateText(DataType type, double day)
{
    const QDateTime dt = fromDayNumber(day);
    if (type == DataType::Time)
        return dt.time().toString(QStringLiteral("hh:mm:ss"));
    if (type == DataType::Date || dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A record-set value as the field presents it.
Variant present(DataType type, const Variant &raw)
{
    if (raw.isNullOrEmpty())
        return Variant::null();
    switch (type) {
    case DataType::BCD:
    case DataType::Currency:
        // The platform's BCD and currency fields hold four decimals.
        if (raw.type() == Variant::Type::Double)
            return Variant(Decimal::fromDouble(raw.toDouble(), 4));
        return Variant(raw.toDecimal().rescaled(4));
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime:
        if (raw.type() != Variant::Type::DateTime)
            return Variant::dateTime(raw.toDateTime());
        return raw;
    default: return raw;
    }
}

bool sameTextKind(const Variant &v) { return v.type() == Variant::Type::Text; }

// One key value against one record-set value, as Locate compares them.
bool keyMatches(const Variant &value, const Variant &key, unsigned options)
{
    if (key.isNullOrEmpty())
        return value.isNullOrEmpty();
    if (value.isNullOrEmpty() || key.isArray())
        return false;
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (sameTextKind(value)) {
        QString k;
        try {
            k = key.toString();
        } catch (const DataError &) {
            return false;
        }
        const QString v = value.toString();
        if (options & loPartialKey)
            return v.startsWith(k, cs);
        return v.compare(k, cs) == 0;
    }
    if (value == key)
        return true;
    // A key of another kind (a number as text, a date as a day number) by the field's kind.
    try {
        if (value.isNumber() && key.type() == Variant::Type::Text) {
            const auto d = Decimal::fromString(key.toString());
            return d && Variant(*d) == value;
        }
        if (value.type() == Variant::Type::DateTime && key.type() != Variant::Type::Boolean)
            return key.toDateTime() == value.toDateTime();
        if (value.type() == Variant::Type::Boolean && key.type() != Variant::Type::DateTime)
            return key.toBool() == value.toBool();
    } catch (const DataError &) {
    }
    return false;
}

// Locate's key columns; DataError for an unknown field or none.
QList<int> keyColumns(const Recordset &rs, const QString &keyFields)
{
    QList<int> columns;
    for (const QString &raw : keyFields.split(u';')) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const int col = rs.fieldIndex(name);
        if (col < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(name));
        columns.append(col);
    }
    if (columns.isEmpty())
        throw DataError(QStringLiteral("DataSet::locate: no key field given"));
    return columns;
}

// The values a key gives its columns; DataError for a key of the wrong shape.
QList<Variant> keyParts(const Variant &keyValues, int columns)
{
    if (columns == 1)
        return {keyValues.isArray() && keyValues.count() == 1 ? keyValues[0] : keyValues};
    if (keyValues.isArray() && keyValues.count() == columns)
        return keyValues.elements();
    throw DataError(QStringLiteral("DataSet::locate: %1 key fields need an array of %1 values, got %2")
                        .arg(columns).arg(keyValues.debugText()));
}

// Record-set values as keyMatches tells them apart.
enum class MatchKind { Text, Number, Date, Boolean, Other };

MatchKind valueKind(const Variant &v)
{
    if (v.type() == Variant::Type::Text)
        return MatchKind::Text;
    if (v.isNumber())
        return MatchKind::Number;
    if (v.type() == Variant::Type::DateTime)
        return MatchKind::Date;
    if (v.type() == Variant::Type::Boolean)
        return MatchKind::Boolean;
    return MatchKind::Other;
}

MatchKind matchKindOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return MatchKind::Boolean;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return MatchKind::Date;
    case FieldType::Guid:
    case FieldType::Text: return MatchKind::Text;
    case FieldType::Binary: return MatchKind::Other;
    default: return MatchKind::Number;
    }
}

// Hashes that agree with keyMatches (without loPartialKey): a record-set value hashes as
// every key that matches it.
constexpr size_t NullHash = 0x2545F4914F6CDD1DULL;

size_t textHash(QStringView s, bool folded)
{
    if (!folded)
        return ::qHash(s);
    // Code point by code point, folded as the case-insensitive comparison folds them.
    size_t h = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        h = h * 1000003u + QChar::toCaseFolded(c);
    }
    return ::qHash(quint64(h));
}

size_t valueHash(const Variant &v, bool folded)
{
    if (v.isNullOrEmpty())
        return NullHash;
    if (v.type() == Variant::Type::Text)
        return textHash(v.toString(), folded);
    return qHash(v);
}

// The hash of the values Key matches in a column of this kind; nullopt when it matches none.
std::optional<size_t> keyHash(const Variant &key, MatchKind kind, bool folded)
{
    if (key.isNullOrEmpty())
        return NullHash;
    if (key.isArray())
        return std::nullopt;
    try {
        switch (kind) {
        case MatchKind::Text: return textHash(key.toString(), folded);
        case MatchKind::Number:
            if (key.isNumber())
                return qHash(key);
            if (key.type() == Variant::Type::Text) {
                if (const auto d = Decimal::fromString(key.toString()))
                    return qHash(Variant(*d));
            }
            return std::nullopt;
        case MatchKind::Date:
            if (key.type() == Variant::Type::Boolean)
                return std::nullopt;
            return qHash(Variant::dateTime(key.toDateTime()));
        case MatchKind::Boolean:
            if (key.type() == Variant::Type::DateTime)
                return std::nullopt;
            return qHash(Variant(key.toBool()));
        case MatchKind::Other: return qHash(key);
        }
    } catch (const DataError &) {
    }
    return std::nullopt;
}

[[noreturn]] void closedError(const QString &what)
{
    throw DataError(QStringLiteral("%1: the data set is closed").arg(what));
}

} // namespace

// ---- Field ----

Field::Field(DataSet *owner, int index, const FieldDef &def, int column)
    : m_owner(owner), m_index(index), m_def(def), m_column(column < 0 ? index : column)
{
}

QString Field::displayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }

void Field::setDisplayLabel(const QString &s)
{
    if (s == m_label)
        return;
    m_label = s;
    changed();
}

void Field::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    changed();
}

void Field::setDisplayFormat(const QString &f)
{
    if (f == m_displayFormat)
        return;
    m_displayFormat = f;
    changed();
}

void Field::changed()
{
    if (m_owner && m_column >= 0)
        m_owner->notifyFields();
}

Variant Field::value() const
{
    const Recordset &rs = m_owner->readable(*this);
    const int pos = m_owner->activeRecNo();
    if (pos < 1)
        throw DataError(QStringLiteral("Field '%1': no current record").arg(m_def.name));
    return present(m_def.dataType, rs.valueAt(pos, m_column));
}

bool Field::isNull() const { return value().isNullOrEmpty(); }

QString Field::asString() const { return textOf(value(), QString()); }

qint64 Field::asInteger() const
{
    const Variant v = value();
    switch (v.type()) {
    case Variant::Type::Double:
    case Variant::Type::Decimal:
        return v.toDecimal().rescaled(0).toInt64();
    default:
        return v.toInt64();
    }
}

double Field::asFloat() const { return value().toDouble(); }
bool Field::asBoolean() const { return value().toBool(); }

QString Field::displayText() const { return format(value()); }

Variant Field::valueAt(int recNo) const
{
    const Recordset &rs = m_owner->readable(*this);
    if (recNo < 1 || recNo > rs.recordCount())
        throw DataError(QStringLiteral("Field '%1': record %2 out of range 1..%3")
                            .arg(m_def.name).arg(recNo).arg(rs.recordCount()));
    return present(m_def.dataType, rs.valueAt(recNo, m_column));
}

QString Field::displayTextAt(int recNo) const { return format(valueAt(recNo)); }

QString Field::format(const Variant &v) const { return textOf(v, m_displayFormat); }

QString Field::textOf(const Variant &v, const QString &format) const
{
    if (v.isNullOrEmpty())
        return QString();
    if (v.isArray())
        return v.debugText();
    const DataType t = m_def.dataType;
    if (isNumeric(t)) {
        if (!format.isEmpty() && (v.isNumber() || v.type() == Variant::Type::Text)) {
            try {
                return formatNumber(v.type() == Variant::Type::Text ? Variant(v.toDecimal()) : v, format);
            } catch (const DataError &) {
                return v.toString();
            }
        }
        if (v.type() == Variant::Type::Double)
            return plainDouble(v.toDouble(), t == DataType::Float && m_def.precision > 0 ? m_def.precision : 15);
        if (v.type() == Variant::Type::Decimal)
            return plainDecimal(v.toDecimal());
        return v.toString();
    }
    if (isDateKind(t) || v.type() == Variant::Type::DateTime) {
        double day = 0;
        try {
            day = v.toDateTime();
        } catch (const DataError &) {
            return v.toString();
        }
        return format.isEmpty() ? defaultDateText(t, day) : formatDate(day, format);
    }
    return v.toString();
}

// ---- DataSet ----

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

void DataSet::setRecordset(RecordsetPtr rs)
{
    const bool wasActive = m_active;
    m_rs = std::move(rs);
    m_paintRecNo = 0;
    if (!m_rs) {
        m_active = false;
        retireFields();
        m_bof = m_eof = true;
        if (wasActive)
            notifyData();
        return;
    }
    m_active = true;
    rebuildFields();
    m_rs->moveFirst();
    m_bof = true;
    m_eof = m_rs->recordCount() == 0;
    notifyData();
}

bool DataSet::active() const { return m_active && m_rs; }

void DataSet::setActive(bool on)
{
    if (on == active())
        return;
    if (on) {
        if (!m_rs)
            throw DataError(QStringLiteral("DataSet: cannot open without a record set"));
        setRecordset(m_rs);
        return;
    }
    m_active = false;
    m_paintRecNo = 0;
    retireFields();
    m_bof = m_eof = true;
    notifyData();
}

bool DataSet::isEmpty() const { return !active() || m_rs->recordCount() == 0; }

int DataSet::recordCount() const { return active() ? m_rs->recordCount() : 0; }

int DataSet::cursorPos() const
{
    if (!active())
        return 0;
    const int pos = m_rs->absolutePosition();
    return pos > 0 ? pos : 0;
}

int DataSet::activeRecNo() const
{
    if (!active())
        return -1;
    if (m_paintRecNo > 0)
        return m_paintRecNo;
    const int pos = cursorPos();
    return pos > 0 ? pos : -1;
}

int DataSet::recNo() const
{
    if (isEmpty())
        return -1;
    return activeRecNo();
}

void DataSet::checkActive(const char *operation) const
{
    if (!active())
        closedError(QStringLiteral("DataSet::%1").arg(QLatin1StringView(operation)));
}

void DataSet::moved(int oldPos)
{
    if (cursorPos() != oldPos)
        notifyRecord();
}

void DataSet::setRecNo(int recNo)
{
    checkActive("setRecNo");
    if (recNo < 1 || recNo > m_rs->recordCount())
        return;
    const int old = cursorPos();
    m_rs->setAbsolutePosition(recNo);
    m_bof = m_eof = false;
    moved(old);
}

void DataSet::first()
{
    checkActive("first");
    const int old = cursorPos();
    m_rs->moveFirst();
    m_bof = true;
    m_eof = m_rs->recordCount() == 0;
    moved(old);
}

void DataSet::last()
{
    checkActive("last");
    const int old = cursorPos();
    m_rs->moveLast();
    m_eof = true;
    m_bof = m_rs->recordCount() == 0;
    moved(old);
}

void DataSet::next()
{
    checkActive("next");
    const int count = m_rs->recordCount();
    const int old = cursorPos();
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    // As on the platform, moving past the last record keeps it current and sets Eof.
    if (old == 0 && m_rs->bof()) {
        m_rs->moveFirst();
        m_bof = m_eof = false;
    } else if (old == 0 || old >= count) {
        m_eof = true;
        if (old == 0)
            m_rs->moveLast();
    } else {
        m_rs->moveNext();
        m_bof = m_eof = false;
    }
    moved(old);
}

void DataSet::prior()
{
    checkActive("prior");
    const int count = m_rs->recordCount();
    const int old = cursorPos();
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    if (old == 0 && m_rs->eof()) {
        m_rs->moveLast();
        m_bof = m_eof = false;
    } else if (old <= 1) {
        m_bof = true;
        if (old == 0)
            m_rs->moveFirst();
    } else {
        m_rs->movePrevious();
        m_bof = m_eof = false;
    }
    moved(old);
}

bool DataSet::eof() const { return isEmpty() || m_eof || m_rs->eof(); }

bool DataSet::bof() const { return isEmpty() || m_bof || m_rs->bof(); }

Bookmark DataSet::bookmark() const
{
    if (cursorPos() == 0)
        return -1;
    return m_rs->bookmark();
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    return active() && b >= 0 && m_rs->positionOfBookmark(b) > 0;
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkActive("gotoBookmark");
    const int old = cursorPos();
    if (b < 0 || !m_rs->setBookmark(b))
        throw DataError(QStringLiteral("DataSet::gotoBookmark: the record is no longer in the data set"));
    m_bof = m_eof = false;
    moved(old);
}

void DataSet::retireFields()
{
    for (auto &f : m_fields) {
        f->m_column = -1;
        f->m_index = -1;
        m_retired.push_back(std::move(f));
    }
    m_fields.clear();
    m_defs.clear();
}

void DataSet::rebuildFields()
{
    retireFields();
    const QList<FieldInfo> infos = m_rs->fields();
    for (int col = 0; col < infos.size(); ++col) {
        const FieldDef def = defOf(infos[col]);
        m_defs.append(def);
        // Hidden columns get a definition but no field, as on the platform.
        if (def.attributes & faHiddenCol)
            continue;
        const int index = int(m_fields.size());
        auto same = std::find_if(m_retired.begin(), m_retired.end(), [&def](const auto &f) {
            return f->m_def.name.compare(def.name, Qt::CaseInsensitive) == 0;
        });
        if (same != m_retired.end()) {
            // The same object for the same name keeps old pointers meaningful; its
            // settings start afresh, as the platform's new field would.
            std::unique_ptr<Field> f = std::move(*same);
            m_retired.erase(same);
            f->m_index = index;
            f->m_column = col;
            f->m_def = def;
            f->m_label.clear();
            f->m_displayFormat.clear();
            f->m_visible = true;
            m_fields.push_back(std::move(f));
        } else {
            m_fields.push_back(std::make_unique<Field>(this, index, def, col));
        }
    }
}

int DataSet::fieldCount() const { return int(m_fields.size()); }

Field *DataSet::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw DataError(QStringLiteral("DataSet: field index %1 out of range 0..%2")
                            .arg(index).arg(int(m_fields.size()) - 1));
    return m_fields[std::size_t(index)].get();
}

Field *DataSet::findField(const QString &name) const
{
    const QString n = name.trimmed();
    for (const auto &f : m_fields) {
        if (f->m_def.name.compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field *DataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return f;
    if (!active())
        closedError(QStringLiteral("Field '%1'").arg(name));
    throw DataError(QStringLiteral("Field '%1' not found").arg(name));
}

Variant DataSet::fieldValues(const QString &name) const { return fieldByName(name)->value(); }

const FieldDef *DataSet::findFieldDef(const QString &name) const
{
    const QString n = name.trimmed();
    for (const FieldDef &d : m_defs) {
        if (d.name.compare(n, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

const Recordset &DataSet::readable(const Field &f) const
{
    if (!active())
        closedError(QStringLiteral("Field '%1'").arg(f.m_def.name));
    if (f.m_column < 0)
        throw DataError(QStringLiteral("Field '%1' is no longer in the data set").arg(f.m_def.name));
    return *m_rs;
}

bool DataSet::locate(const QString &keyFields, const Variant &keyValues, unsigned options)
{
    checkActive("locate");
    const QList<int> columns = keyColumns(*m_rs, keyFields);
    const QList<Variant> keys = keyParts(keyValues, int(columns.size()));
    const int count = m_rs->recordCount();
    for (int pos = 1; pos <= count; ++pos) {
        bool all = true;
        for (int k = 0; k < columns.size() && all; ++k)
            all = keyMatches(m_rs->valueAt(pos, columns[k]), keys[k], options);
        if (all) {
            const int old = cursorPos();
            m_rs->setAbsolutePosition(pos);
            m_bof = m_eof = false;
            moved(old);
            return true;
        }
    }
    return false;
}

QList<int> DataSet::locateAll(const QString &keyFields, const QList<Variant> &keyValues, unsigned options) const
{
    checkActive("locateAll");
    const QList<int> columns = keyColumns(*m_rs, keyFields);
    const int width = int(columns.size());
    const qsizetype n = keyValues.size();
    // Every key's values, width after width.
    std::vector<Variant> parts;
    parts.reserve(std::size_t(n) * std::size_t(width));
    for (const Variant &k : keyValues) {
        if (width == 1) {
            parts.push_back(k.isArray() && k.count() == 1 ? k[0] : k);
        } else {
            for (const Variant &v : keyParts(k, width))
                parts.push_back(v);
        }
    }
    auto part = [&](qsizetype k, int c) -> const Variant & { return parts[std::size_t(k * width + c)]; };
    QList<int> found(n, 0);
    const int count = m_rs->recordCount();
    std::vector<Variant> row;
    row.resize(std::size_t(width));
    auto readRow = [&](int pos) {
        for (int c = 0; c < width; ++c)
            row[std::size_t(c)] = m_rs->valueAt(pos, columns[c]);
    };
    auto matches = [&](qsizetype k) {
        for (int c = 0; c < width; ++c) {
            if (!keyMatches(row[std::size_t(c)], part(k, c), options))
                return false;
        }
        return true;
    };
    if (options & loPartialKey) {
        // Prefixes do not hash: one scan per key.
        for (qsizetype k = 0; k < n; ++k) {
            for (int pos = 1; pos <= count && found[k] == 0; ++pos) {
                readRow(pos);
                if (matches(k))
                    found[k] = pos;
            }
        }
        return found;
    }

    const bool folded = options & loCaseInsensitive;
    QList<MatchKind> kinds;
    for (int c : columns)
        kinds.append(matchKindOf(m_rs->fieldInfo(c).type));
    auto combine = [](size_t h, size_t p) { return h ^ (p + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2)); };
    // The keys chained by the hash that the values of a record they match have; a key that
    // can match no record of these columns is left out.
    std::size_t buckets = 16;
    while (buckets < std::size_t(n) * 2)
        buckets *= 2;
    std::vector<qsizetype> heads(buckets, -1), next(std::size_t(n), -1);
    std::vector<size_t> hashes(std::size_t(n), 0);
    qsizetype wanted = 0;
    for (qsizetype k = 0; k < n; ++k) {
        size_t h = 0;
        bool possible = true;
        for (int c = 0; c < width && possible; ++c) {
            const std::optional<size_t> p = keyHash(part(k, c), kinds[c], folded);
            possible = p.has_value();
            if (possible)
                h = combine(h, *p);
        }
        if (!possible)
            continue;
        hashes[std::size_t(k)] = h;
        qsizetype &head = heads[h & (buckets - 1)];
        next[std::size_t(k)] = head;
        head = k;
        ++wanted;
    }
    for (int pos = 1; pos <= count && wanted > 0; ++pos) {
        readRow(pos);
        size_t h = 0;
        bool typed = true;
        for (int c = 0; c < width; ++c) {
            const Variant &v = row[std::size_t(c)];
            typed = typed && (v.isNullOrEmpty() || valueKind(v) == kinds[c]);
            h = combine(h, valueHash(v, folded));
        }
        auto take = [&](qsizetype k) {
            if (found[k] == 0 && matches(k)) {
                found[k] = pos;
                --wanted;
            }
        };
        if (!typed) {
            // A value of another kind than its field's: compare with every key.
            for (qsizetype k = 0; k < n; ++k)
                take(k);
            continue;
        }
        for (qsizetype k = heads[h & (buckets - 1)]; k >= 0; k = next[std::size_t(k)]) {
            if (hashes[std::size_t(k)] == h)
                take(k);
        }
    }
    return found;
}

QString DataSet::sort() const { return m_rs ? m_rs->sort() : QString(); }

void DataSet::setSort(const QString &sort)
{
    checkActive("setSort");
    const int old = cursorPos();
    const Bookmark b = old > 0 ? m_rs->bookmark() : -1;
    m_rs->setSort(sort);
    if (b >= 0)
        m_rs->setBookmark(b);
    m_bof = m_eof = m_rs->recordCount() == 0;
    notifyData();
}

void DataSet::resync()
{
    if (active())
        notifyData();
}

void DataSet::disableControls()
{
    if (m_disableCount++ == 0) {
        m_seenRs = active() ? m_rs.get() : nullptr;
        m_seenCount = recordCount();
        m_seenPos = cursorPos();
    }
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    const bool changed = m_pendingData || m_pendingRecord
        || m_seenRs != (active() ? m_rs.get() : nullptr)
        || m_seenCount != recordCount() || m_seenPos != cursorPos();
    m_pendingData = m_pendingRecord = false;
    if (changed)
        emit dataChanged();
}

void DataSet::notifyData()
{
    if (m_disableCount > 0)
        m_pendingData = true;
    else
        emit dataChanged();
}

void DataSet::notifyRecord()
{
    if (m_disableCount > 0)
        m_pendingRecord = true;
    else
        emit recordChanged();
}

void DataSet::notifyFields()
{
    if (m_disableCount > 0)
        m_pendingData = true;
    else
        emit fieldsChanged();
}

// ---- PaintRecordScope ----

PaintRecordScope::PaintRecordScope(DataSet &ds, int recNo) : m_ds(ds), m_saved(ds.m_paintRecNo)
{
    m_ds.m_paintRecNo = recNo > 0 ? recNo : 0;
}

PaintRecordScope::~PaintRecordScope() { m_ds.m_paintRecNo = m_saved; }

// ---- DataSource ----

DataSource::DataSource(QObject *parent) : QObject(parent) {}

void DataSource::setDataSet(DataSet *ds)
{
    if (ds == m_ds)
        return;
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_ds = ds;
    if (ds) {
        m_links << connect(ds, &DataSet::dataChanged, this, &DataSource::dataChanged)
                << connect(ds, &DataSet::recordChanged, this, &DataSource::recordChanged)
                << connect(ds, &DataSet::fieldsChanged, this, &DataSource::fieldsChanged)
                << connect(ds, &QObject::destroyed, this, [this]() {
                       for (const auto &c : std::as_const(m_links))
                           disconnect(c);
                       m_links.clear();
                       m_ds = nullptr;
                       emit dataSetChanged();
                   });
    }
    emit dataSetChanged();
}

} // namespace plat
