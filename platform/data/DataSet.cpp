/*
 * Presents a Recordset as a data set with a cursor, named fields and change signals. DataSet moves
 * the record set's cursor and adds its own Bof and Eof flags; Field reads through its owner,
 * converts the raw value with present() and turns it into text with textOf(). PaintRecordScope
 * temporarily points field reads at another record without moving the cursor. Changes leave
 * through the notify functions, which hold signals back while controls are disabled, and
 * DataSource relays them to whatever is bound to it. Field objects outlive a reload or close, so
 * pointers to them remain usable.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// Unsigned types go to a signed kind with room for them where there is one: UInt16 reaches 65535
// and becomes Integer, UInt32 becomes LargeInt. The switch has no default, so a compiler can warn
// about a new FieldType; an unlisted value ends as Unknown.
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

// The meaning of size depends on the type: decimals for BCD, length for text, bytes and Guid.
// Lengths are 64-bit in the source and are limited to int, so 3,000,000,000 becomes 2,147,483,647
// instead of wrapping to a negative number.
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
    case DataType::Bytes: d.size = int(std::clamp<qint64>(info.maxLength, 0, std::numeric_limits<int>::max())); break;
    case DataType::Guid:
        d.size = info.maxLength > 0 ? int(std::min<qint64>(info.maxLength, std::numeric_limits<int>::max())) : 38;
        break;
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

bool isDateKind(DataType t) { return t == DataType::Date || t == DataType::Time || t == DataType::DateTime; }

// Time is tested first, so that midnight in a time field reads 00:00:00 and not as a date. In the
// other types a midnight time is dropped: 2024-05-01 00:00 gives 2024-05-01, while 08:30 that day
// gives 2024-05-01 08:30:00.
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
        // Date values that arrive in another form, such as text, are converted here, so that
        // callers get one type for a date field.
        if (raw.type() != Variant::Type::DateTime)
            return Variant::dateTime(raw.toDateTime());
        return raw;
    default: return raw;
    }
}

[[noreturn]] void closedError(const QString &what)
{
    throw DataError(QStringLiteral("%1: the data set is closed").arg(what));
}

} // namespace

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

// ---- Field ----

Field::Field(DataSet *owner, int index, const FieldDef &def, int column)
    : m_owner(owner), m_index(index), m_def(def), m_column(column < 0 ? index : column)
{
}

// An empty label means the field's name, so setting an empty label brings the name back.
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

// Stays quiet for a field without an owner and for a retired one, whose column is -1: neither is
// part of a data set on show.
void Field::changed()
{
    if (m_owner && m_column >= 0)
        m_owner->notifyFields();
}

// Reads the record chosen by activeRecNo(), which is the one being painted inside a
// PaintRecordScope and the cursor's otherwise. Needs an owner, unlike format(), and throws when
// the data set is closed, the field is retired or there is no current record.
Variant Field::value() const
{
    const Recordset &rs = m_owner->readable(*this);
    const int pos = m_owner->activeRecNo();
    if (pos < 1)
        throw DataError(QStringLiteral("Field '%1': no current record").arg(m_def.name));
    return present(m_def.dataType, rs.valueAt(pos, m_column));
}

bool Field::isNull() const { return value().isNullOrEmpty(); }

QString Field::asString() const { return plainText(value()); }

qint64 Field::asInteger() const
{
    const Variant v = value();
    switch (v.type()) {
    // Fractional types take the way through a decimal without places, so that the decimal's rule
    // decides how 2.5 becomes whole.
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

// Record numbers start at 1. Neither the cursor nor a PaintRecordScope affects the result, so rows
// can be read in any order without signals.
Variant Field::valueAt(int recNo) const
{
    const Recordset &rs = m_owner->readable(*this);
    if (recNo < 1 || recNo > rs.recordCount())
        throw DataError(QStringLiteral("Field '%1': record %2 out of range 1..%3")
                            .arg(m_def.name).arg(recNo).arg(rs.recordCount()));
    return present(m_def.dataType, rs.valueAt(recNo, m_column));
}

QString Field::displayTextAt(int recNo) const { return format(valueAt(recNo)); }

// Needs only the definition and the display format, not the owner or a current record, so it also
// serves for values from elsewhere, such as totals.
QString Field::format(const Variant &v) const { return textOf(v, m_displayFormat); }

QString Field::plainText(const Variant &v) const { return textOf(v, QString()); }

QList<int> Field::digitRunBounds(int maxIntegerDigits) const
{
    switch (m_def.dataType) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::LargeInt:
    case DataType::Word: return plat::digitRunBounds(m_displayFormat, 0, maxIntegerDigits);
    case DataType::BCD:
    // Four decimals, because present() brings these values to that scale whatever the column's own
    // scale is.
    case DataType::Currency: return plat::digitRunBounds(m_displayFormat, 4, maxIntegerDigits); // as presented
    default: return {};
    }
}

// Chooses by the field's type first and the value's type second. A value that cannot be converted
// is shown as it stands instead of raising an error, since this runs while grids paint.
QString Field::textOf(const Variant &v, const QString &format) const
{
    if (v.isNullOrEmpty())
        return QString();
    if (v.isArray())
        return v.debugText();
    const DataType t = m_def.dataType;
    if (isNumeric(t)) {
        // Numbers held as text are parsed before formatting: "12.5" with ",##0.00" gives 12.50,
        // and text that is no number falls to the handler below.
        if (!format.isEmpty() && (v.isNumber() || v.type() == Variant::Type::Text)) {
            try {
                return formatNumber(v.type() == Variant::Type::Text ? Variant(v.toDecimal()) : v, format);
            } catch (const DataError &) {
                return v.toString();
            }
        }
        // The precision set by defOf() matters here: a single holding 0.1 reads as 0.10000000149
        // in a double, and seven digits cut that tail off.
        if (v.type() == Variant::Type::Double)
            return plainDouble(v.toDouble(), t == DataType::Float && m_def.precision > 0 ? m_def.precision : 15);
        if (v.type() == Variant::Type::Decimal)
            return plainDecimal(v.toDecimal());
        return v.toString();
    }
    // A date value is also written as a date when the field is of another, non-numeric type.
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

// Takes the new rows, rebuilds the fields and puts the cursor on the first record before it
// notifies, so that listeners find everything in place. A null record set closes the data set,
// with a signal only if it was open. The painted record number is reset, as it belonged to the old
// rows.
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

// Closing keeps the record set, so the data can be opened again without a new one. Opening goes
// through setRecordset(), which puts the cursor back on the first record and clears the fields'
// labels and formats.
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

// The record set gives values below 1 for places outside the rows; they become 0 here, so callers
// test for one value.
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
    // The record being painted goes before the cursor, which makes Field::value() read that row.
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

// Compares positions only. Reaching Eof on the last record changes a flag but not the position, so
// no record signal goes out.
void DataSet::moved(int oldPos)
{
    if (cursorPos() != oldPos)
        notifyRecord();
}

// An out-of-range number is ignored, while a closed data set throws. Both flags are cleared even
// on the first or last record: after setRecNo(1), Bof is not set by this class until prior() or
// first() is called.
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

// With three records and the cursor on 2, one call goes to 3 with Eof false; the next stays on 3
// and sets Eof. A loop that tests eof() before each step therefore handles the last record once.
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
        // From before the first record, one step forward lands on the first, not the second.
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

// Mirrors next(): on record 1 it stays and sets Bof, and from past the end it lands on the last
// record.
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

// The record set's own state counts too, because its cursor can stand past the last record without
// the flag being set here. Closed or empty data is at both ends at once.
bool DataSet::eof() const { return isEmpty() || m_eof || m_rs->eof(); }

bool DataSet::bof() const { return isEmpty() || m_bof || m_rs->bof(); }

// Gives -1 without a current record, which bookmarkValid() refuses and gotoBookmark() answers with
// an error.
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
    // Throws before the flags are touched, so they still describe the place before the call.
    if (b < 0 || !m_rs->setBookmark(b))
        throw DataError(QStringLiteral("DataSet::gotoBookmark: the record is no longer in the data set"));
    m_bof = m_eof = false;
    moved(old);
}

// Detaches the fields without deleting them, because others may hold pointers to them. With the
// column at -1 a later read throws a clear error in readable() instead of reading a wrong column.
// The definitions are deleted, so pointers from findFieldDef() end here.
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

// Matches the new columns by name against the retired fields and reuses an object where one fits.
// Field indexes and column numbers drift apart after a hidden column: for A, hidden B and C, field
// C has index 1 and column 2, and values must be read by column.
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
            // The object is moved out first; after the erase the iterator must not be used again.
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

// Ignores case and surrounding blanks. If two columns share a name, the first is found.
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
    // A closed data set has no fields, so every name fails the search; the distinction tells the
    // caller which of the two happened.
    if (!active())
        closedError(QStringLiteral("Field '%1'").arg(name));
    throw DataError(QStringLiteral("Field '%1' not found").arg(name));
}

Variant DataSet::fieldValues(const QString &name) const { return fieldByName(name)->value(); }

// Also finds hidden columns, which findField() does not. The pointer holds until the fields are
// next rebuilt or retired.
const FieldDef *DataSet::findFieldDef(const QString &name) const
{
    const QString n = name.trimmed();
    for (const FieldDef &d : m_defs) {
        if (d.name.compare(n, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

// Field's value reads go through here, so the checks for a closed data set and a retired field
// stand in one place.
const Recordset &DataSet::readable(const Field &f) const
{
    if (!active())
        closedError(QStringLiteral("Field '%1'").arg(f.m_def.name));
    if (f.m_column < 0)
        throw DataError(QStringLiteral("Field '%1' is no longer in the data set").arg(f.m_def.name));
    return *m_rs;
}

QString DataSet::sort() const { return m_rs ? m_rs->sort() : QString(); }

void DataSet::setSort(const QString &sort)
{
    checkActive("setSort");
    const int old = cursorPos();
    // The bookmark follows the record, not the position: if the current record goes from place 2
    // to place 5, the cursor goes with it.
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

// Calls nest. Only the outermost one records the state, since that is what the listeners last saw.
void DataSet::disableControls()
{
    if (m_disableCount++ == 0) {
        m_seenRs = active() ? m_rs.get() : nullptr;
        m_seenCount = recordCount();
        m_seenPos = cursorPos();
    }
}

// Sends at most one signal, when the last of the nested calls ends; a call without a matching
// disable does nothing.
void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // The comparison with the recorded state catches changes made directly on the record set,
    // which set no pending flag. A cursor that moved through DataSet and came back still counts as
    // changed through m_pendingRecord.
    const bool changed = m_pendingData || m_pendingRecord
        || m_seenRs != (active() ? m_rs.get() : nullptr)
        || m_seenCount != recordCount() || m_seenPos != cursorPos();
    // Cleared before the signal, so that a listener which disables controls again starts with
    // clean flags.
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
    // The earlier number was saved before this line, so scopes can nest and each restores what it
    // found. Zero or less makes field reads follow the cursor again.
    m_ds.m_paintRecNo = recNo > 0 ? recNo : 0;
}

PaintRecordScope::~PaintRecordScope() { m_ds.m_paintRecNo = m_saved; }

// ---- DataSource ----

DataSource::DataSource(QObject *parent) : QObject(parent) {}

// Drops the links to the former data set before making new ones, or its signals would still be
// passed on. Null is allowed and leaves the source unbound.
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
                       // The data set is already being destroyed, so the pointer is cleared before
                       // listeners hear of it and ask for the data set.
                       m_ds = nullptr;
                       emit dataSetChanged();
                   });
    }
    emit dataSetChanged();
}

} // namespace plat
