#include "platform/data/DataSet.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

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

// ---- numbers in the platform's format language ----

// Plain text of a decimal without trailing fraction zeros: "12.5", "12", "-0.25".
QString plainDecimal(const Decimal &d)
{
    QString s = d.toString();
    if (d.scale() > 0) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

QString plainDouble(double v, int digits = 15)
{
    if (!std::isfinite(v))
        return Variant(v).toString();
    // Fifteen significant digits, as the platform prints floats: 0.1 + 0.2 reads 0.3.
    QString s = QString::number(v, 'g', std::clamp(digits, 1, 17));
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// Decimal digits of |units| ("0" for zero).
QString digitsOf(Int128 units)
{
    if (units < 0)
        units = -units;
    QString s;
    do {
        s.prepend(QChar(u'0' + int(units % 10)));
        units /= 10;
    } while (units != 0);
    return s;
}

struct NumToken {
    enum Kind { Literal, Zero, Hash, Point, Exponent } kind;
    QString text;      // Literal: the text; Exponent: "E" or "e"
    bool expPlus = false;
    int expDigits = 0;
};

struct NumSection {
    QList<NumToken> tokens;
    bool thousands = false;
    int intPlaces = 0;     // digit placeholders before the point
    int intMandatory = 0;  // from the first '0' to the point
    int fracMin = 0;       // up to the last '0' after the point
    int fracMax = 0;       // all placeholders after the point
    bool scientific = false;
    bool hasDigits() const { return intPlaces + fracMax > 0; }
};

QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

NumSection parseNumSection(const QString &s)
{
    NumSection sec;
    auto literal = [&sec](const QString &t) {
        if (!sec.tokens.isEmpty() && sec.tokens.last().kind == NumToken::Literal)
            sec.tokens.last().text += t;
        else
            sec.tokens.append(NumToken{NumToken::Literal, t});
    };
    bool point = false;
    int firstZero = -1;  // index among integer placeholders
    int fracLastZero = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = s.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == u'0' || c == u'#') && !sec.scientific) {
            sec.tokens.append(NumToken{c == u'0' ? NumToken::Zero : NumToken::Hash, {}});
            if (point) {
                ++sec.fracMax;
                if (c == u'0')
                    fracLastZero = sec.fracMax;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = sec.intPlaces;
                ++sec.intPlaces;
            }
        } else if (c == u'.') {
            if (!point && !sec.scientific) {
                point = true;
                sec.tokens.append(NumToken{NumToken::Point, {}});
            }
        } else if (c == u',') {
            sec.thousands = true;
        } else if ((c == u'E' || c == u'e') && !sec.scientific && i + 1 < n
                   && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            NumToken t{NumToken::Exponent, QString(c)};
            t.expPlus = s[i + 1] == u'+';
            i += 2;
            while (i < n && s[i] == u'0') {
                ++t.expDigits;
                ++i;
            }
            --i;
            sec.tokens.append(t);
            sec.scientific = true;
        } else {
            literal(QString(c));
        }
    }
    sec.intMandatory = firstZero < 0 ? 0 : sec.intPlaces - firstZero;
    sec.fracMin = fracLastZero;
    return sec;
}

// The digits a section shows for an absolute value.
struct Rendered {
    QString intDigits;  // without grouping; "" when the section shows no integer digit
    QString fracDigits; // already trimmed to what is shown
    int exponent = 0;
    bool zero = true;   // the shown value is zero
};

Rendered render(const NumSection &sec, const Decimal &absValue)
{
    Rendered r;
    const int fracMax = std::min(sec.fracMax, Decimal::MaxScale);
    if (sec.scientific) {
        QString digits = digitsOf(absValue.units());
        int exp0 = int(digits.size()) - 1 - absValue.scale();
        // Drop leading zeros of a fraction: 0.0123 -> 123, exponent of its first digit.
        qsizetype lead = 0;
        while (lead + 1 < digits.size() && digits[lead] == u'0')
            ++lead;
        digits = digits.mid(lead);
        exp0 -= int(lead);
        const bool isZero = digits == u"0";
        if (isZero)
            exp0 = 0;
        const int intDigits = std::max(1, sec.intPlaces);
        const int keep = intDigits + fracMax;
        if (digits.size() > keep) {
            // Half away from zero on the digit string.
            const bool up = digits[keep] >= u'5';
            digits.truncate(keep);
            if (up) {
                int i = keep - 1;
                while (i >= 0 && digits[i] == u'9') {
                    digits[i] = u'0';
                    --i;
                }
                if (i < 0) {
                    digits.prepend(u'1');
                    digits.chop(1);
                    ++exp0;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                }
            }
        }
        while (digits.size() < keep)
            digits += u'0';
        r.exponent = isZero ? 0 : exp0 - (intDigits - 1);
        r.intDigits = digits.left(intDigits);
        r.fracDigits = digits.mid(intDigits);
        r.zero = isZero;
    } else {
        const Decimal rounded = absValue.rescaled(fracMax);
        const QString all = digitsOf(rounded.units());
        const qsizetype split = all.size() - fracMax;
        QString intPart = split > 0 ? all.left(split) : QString();
        QString frac = split >= 0 ? all.mid(split) : QString(-split, u'0') + all;
        if (intPart == u"0")
            intPart.clear();
        r.zero = rounded.units() == 0;
        while (intPart.size() < sec.intMandatory)
            intPart.prepend(u'0');
        r.intDigits = intPart;
        r.fracDigits = frac;
    }
    while (r.fracDigits.size() > sec.fracMin && r.fracDigits.endsWith(u'0'))
        r.fracDigits.chop(1);
    return r;
}

QString place(const NumSection &sec, const Rendered &r)
{
    QString out;
    const QString &intDigits = r.intDigits;
    const int len = int(intDigits.size());
    int intPlace = 0; // placeholders seen before the point
    int fracPlace = 0;
    bool afterPoint = false;
    auto emitIntDigit = [&](int i) {
        out += intDigits[i];
        const int remaining = len - 1 - i;
        if (sec.thousands && remaining > 0 && remaining % 3 == 0 && !sec.scientific)
            out += u',';
    };
    for (const NumToken &t : sec.tokens) {
        switch (t.kind) {
        case NumToken::Literal: out += t.text; break;
        case NumToken::Zero:
        case NumToken::Hash:
            if (!afterPoint) {
                // Digits are placed from the right; the first placeholder takes the rest.
                const int j = intPlace++;
                const int first = len - sec.intPlaces + j; // digit index for this place
                if (j == 0) {
                    for (int i = 0; i <= first && i < len; ++i)
                        emitIntDigit(i);
                } else if (first >= 0) {
                    emitIntDigit(first);
                }
            } else {
                if (fracPlace < r.fracDigits.size())
                    out += r.fracDigits[fracPlace];
                ++fracPlace;
            }
            break;
        case NumToken::Point:
            // ".00" has no integer placeholder: the integer digits still show.
            if (sec.intPlaces == 0)
                for (int i = 0; i < len; ++i)
                    emitIntDigit(i);
            afterPoint = true;
            if (!r.fracDigits.isEmpty())
                out += u'.';
            break;
        case NumToken::Exponent: {
            out += t.text;
            if (r.exponent < 0)
                out += u'-';
            else if (t.expPlus)
                out += u'+';
            QString e = QString::number(std::abs(r.exponent));
            while (e.size() < t.expDigits)
                e.prepend(u'0');
            out += e;
            afterPoint = true; // placeholders after the exponent are its digits, already shown
            fracPlace = int(r.fracDigits.size());
            break;
        }
        }
    }
    return out;
}

QString formatNumber(const Variant &v, const QString &format)
{
    Decimal d;
    try {
        d = v.toDecimal();
    } catch (const DataError &) {
        // Beyond what a decimal holds (1e300, NaN): the plain form is the best we can do.
        return plainDouble(v.toDouble());
    }
    const QStringList sections = splitSections(format);
    auto has = [&sections](int i) { return sections.size() > i && !sections[i].isEmpty(); };
    const int sign = d.units() < 0 ? -1 : (d.units() > 0 ? 1 : 0);
    const Decimal absValue(d.units() < 0 ? -d.units() : d.units(), d.scale());

    auto run = [&](int index, const Decimal &value, bool minus) {
        const NumSection sec = parseNumSection(sections[index]);
        if (!sec.hasDigits())
            return std::pair<QString, bool>(sections[index].isEmpty() ? QString() : place(sec, Rendered{}), value.units() == 0);
        try {
            const Rendered r = render(sec, value);
            QString text = place(sec, r);
            if (minus && !r.zero)
                text.prepend(u'-');
            return std::pair<QString, bool>(text, r.zero);
        } catch (const DataError &) {
            // Too many decimals for the value's size: fall back to doubles.
            return std::pair<QString, bool>(plainDouble(v.toDouble()), false);
        }
    };

    int index = 0;
    bool minus = false;
    if (sign < 0 && has(1))
        index = 1;
    else if (sign < 0)
        minus = true;
    else if (sign == 0 && has(2))
        index = 2;
    auto [text, shownZero] = run(index, absValue, minus);
    if (shownZero && sign != 0) {
        // Rounded to zero: the zero section when there is one, else zero without a sign.
        if (has(2))
            text = run(2, Decimal(), false).first;
        else if (index == 1)
            text = run(0, Decimal(), false).first;
    }
    return text;
}

// ---- dates in the platform's format language ----

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString formatDate(double day, const QString &format)
{
    const QDateTime dt = fromDayNumber(day);
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QLocale c = QLocale::c();
    const QString lower = format.toLower();
    const bool twelveHour = lower.contains(u"am/pm") || lower.contains(u"a/p") || lower.contains(u"ampm");
    auto hour = [&]() {
        int h = time.hour();
        if (twelveHour) {
            h %= 12;
            if (h == 0)
                h = 12;
        }
        return h;
    };
    QString out;
    bool lastWasHour = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = format[i];
        const QChar lc = ch.toLower();
        qsizetype run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == u'a') {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                const QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
                out += rest[0].isUpper() ? t.toUpper() : t;
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                const QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
                out += rest[0].isUpper() ? t.toUpper() : t;
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            continue;
        }
        bool consumed = true;
        switch (lc.unicode()) {
        case u'y':
            out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            lastWasHour = false;
            break;
        case u'm':
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += twoDigits(date.month());
            } else if (run == 3) {
                out += c.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += c.monthName(date.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            break;
        case u'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += c.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += c.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += date.toString(QStringLiteral("yyyy-MM-dd"));
            lastWasHour = false;
            break;
        case u'h':
            out += run == 1 ? QString::number(hour()) : twoDigits(hour());
            lastWasHour = true;
            break;
        case u'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            lastWasHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            lastWasHour = false;
            break;
        case u'z':
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            lastWasHour = false;
            break;
        case u't':
            out += time.toString(run == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
            lastWasHour = false;
            break;
        case u'c':
            out += date.toString(QStringLiteral("yyyy-MM-dd"));
            if (time != QTime(0, 0))
                out += u' ' + time.toString(QStringLiteral("hh:mm:ss"));
            lastWasHour = false;
            break;
        default:
            consumed = false;
            break;
        }
        if (consumed) {
            i += run; // a letter's whole run is one token, as on the platform
        } else {
            out += ch;
            ++i;
        }
    }
    return out;
}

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
    QList<int> columns;
    for (const QString &raw : keyFields.split(u';')) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const int col = m_rs->fieldIndex(name);
        if (col < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(name));
        columns.append(col);
    }
    if (columns.isEmpty())
        throw DataError(QStringLiteral("DataSet::locate: no key field given"));
    QList<Variant> keys;
    if (columns.size() == 1)
        keys.append(keyValues.isArray() && keyValues.count() == 1 ? keyValues[0] : keyValues);
    else if (keyValues.isArray() && keyValues.count() == columns.size())
        keys = keyValues.elements();
    else
        throw DataError(QStringLiteral("DataSet::locate: %1 key fields need an array of %1 values, got %2")
                            .arg(columns.size()).arg(keyValues.debugText()));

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
