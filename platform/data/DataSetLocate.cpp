// Locating records by key values: one key (locate) or many in one pass (locateAll), with
// the matching rules of the platform's Locate.
#include "platform/data/DataSet.h"

#include <QHash>

#include <optional>
#include <vector>

namespace plat {

namespace {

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

} // namespace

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

} // namespace plat
