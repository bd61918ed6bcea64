// Typed columnar storage of the record set: value conversion, columns, the shared rows.

#include "platform/data/RecordsetStorage_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace detail {

namespace {

// Every append to a text pool checks its new size against this limit first. Spans hold start and
// length in 32 bits, so a pool kept below it can be addressed without truncating either number.
constexpr std::size_t NoText = 0xFFFFFFFFu;

// Throws the derived type rather than a plain DataError, which lets convertCell tell a message
// that already carries the field name from one that still needs it.
[[noreturn]] void fieldError(const FieldInfo &f, const QString &what)
{
    throw FieldError(QStringLiteral("Field '%1': %2").arg(f.name, what));
}

} // namespace

// UInt64 goes to Dec because its upper half does not fit the signed 64-bit integers that Int
// columns hold. Dates and times are doubles, and a Guid is kept as its text.
Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return Kind::Bool;
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: return Kind::Int;
    case FieldType::UInt64:
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return Kind::Dec;
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return Kind::Real;
    case FieldType::Guid:
    case FieldType::Text: return Kind::Text;
    case FieldType::Binary: return Kind::Bin;
    }
    return Kind::Text;
}

// Cells and columns carry bare units without a scale, so convertCell and the Storage constructor
// must both take the scale from here. Currency and UInt64 ignore the scale the field declares; the
// others have it clamped to what Decimal supports.
int storageScale(const FieldInfo &f)
{
    switch (f.type) {
    case FieldType::Currency: return 4;
    case FieldType::UInt64: return 0;
    default: return std::clamp(f.scale, 0, Decimal::MaxScale);
    }
}

// Fills just the Cell member that belongs to the field's kind and leaves the rest at their
// defaults. Column::push and Column::set read that same member, so a cell must go to a column of
// the field it was converted for.
Cell convertCell(const FieldInfo &f, const Variant &v)
{
    Cell c;
    if (v.isNullOrEmpty())
        return c;
    c.null = false;
    try {
        switch (f.type) {
        case FieldType::Boolean:
            c.b = v.toBool();
            c.i = c.b ? 1 : 0;
            break;
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Int64:
        case FieldType::UInt8:
        case FieldType::UInt16:
        case FieldType::UInt32: {
            c.i = v.toInt64();
            if (!integerInRange(f.type, c.i))
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            break;
        }
        case FieldType::UInt64: {
            // The check runs on 128-bit units, so 18446744073709551615 passes and one more is
            // rejected without wrapping.
            const Decimal d = v.toDecimal().rescaled(0);
            if (d.units() < 0 || d.units() > Int128(std::numeric_limits<quint64>::max()))
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            c.d = d.units();
            break;
        }
        case FieldType::Currency:
        case FieldType::Decimal:
        case FieldType::Numeric:
        case FieldType::VarNumeric: {
            // Rescaling comes before the precision check because the digits are counted at the
            // storage scale. With scale 2 and precision 4, 123.4 becomes 12340 units, which is not
            // below 10000, and is refused.
            const Decimal d = v.toDecimal().rescaled(storageScale(f));
            if (f.type != FieldType::Currency && !withinPrecision(d.units(), f.precision))
                fieldError(f, QStringLiteral("%1 exceeds precision %2").arg(v.debugText()).arg(f.precision));
            // Currency is a 64-bit count of ten-thousandths.
            if (f.type == FieldType::Currency
                && (d.units() > std::numeric_limits<qint64>::max() || d.units() < std::numeric_limits<qint64>::min()))
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            c.d = d.units();
            break;
        }
        case FieldType::Single: {
            const double d = v.toDouble();
            if (!fitsFloat(d))
                fieldError(f, QStringLiteral("%1 is out of range").arg(v.debugText()));
            // The round trip through float drops digits a Single cannot hold, so 0.1 is stored as
            // about 0.100000001490116. The range test has to come first, since converting an
            // out-of-range double to float is undefined.
            c.f = double(float(d));
            break;
        }
        case FieldType::Double: c.f = v.toDouble(); break;
        case FieldType::Date: c.f = std::trunc(v.toDateTime()); break;
        case FieldType::Time: {
            const double t = v.toDateTime();
            // The time is the size of the fraction whatever the sign of the day number: 1.25 and
            // -1.25 both give 0.25.
            c.f = std::fabs(t - std::trunc(t));
            break;
        }
        case FieldType::DateTime: c.f = v.toDateTime(); break;
        case FieldType::Guid:
        case FieldType::Text:
            if (v.isArray())
                fieldError(f, QStringLiteral("an array is no text"));
            c.s = v.toString();
            break;
        case FieldType::Binary: c.bytes = v.toBinary(); break;
        }
    } catch (const FieldError &) {
        // FieldError derives from DataError, so this handler must stay ahead of the next one, or
        // the field name would be put in front of the message twice.
        throw;
    } catch (const DataError &e) {
        fieldError(f, e.message());
    }
    return c;
}

// The row count comes from the one vector the kind uses. For decimals that vector changes when the
// column widens.
std::size_t Column::size() const
{
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: return ints.size();
    case Kind::Real: return reals.size();
    case Kind::Dec: return isWide ? wide.size() : ints.size();
    case Kind::Text: return spans.size();
    case Kind::Bin: return blobs.size();
    }
    return 0;
}

// The row picks a 64-bit word and a bit inside it: row 70 is bit 6 of word 1. The bitmap must
// already reach that word, so growBitmap has to run first for a new row.
void Column::setNullBit(int row, bool null)
{
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        nulls[std::size_t(row) >> 6] |= bit;
    else
        nulls[std::size_t(row) >> 6] &= ~bit;
}

void Column::pushNull()
{
    // Taken before the push, while size() still equals the new row's index. A placeholder is
    // stored even for Null, because row numbers index the value vector directly.
    const std::size_t row = size();
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: ints.push_back(0); break;
    case Kind::Real: reals.push_back(0); break;
    case Kind::Dec:
        if (isWide)
            wide.push_back(0);
        else
            ints.push_back(0);
        break;
    case Kind::Text: spans.push_back({}); break;
    case Kind::Bin: blobs.emplace_back(); break;
    }
    growBitmap(row + 1);
    setNullBit(int(row), true);
}

// Moves all units to 128 bits, after which size, decUnits and the pushes use the wide vector.
// Nothing here narrows a column again. Swapping with an empty vector releases the old memory,
// which clear() would keep.
void Column::widen()
{
    wide.assign(ints.begin(), ints.end());
    std::vector<qint64>().swap(ints);
    isWide = true;
}

// The limit is tested before anything changes, so a throw leaves the column as it was. The source
// must not lie in this column's own pool, as the insert may reallocate it; pushCopy handles that
// case itself. The new row counts as not Null because added bitmap words start at zero.
void Column::pushText(const char16_t *s, std::size_t n)
{
    if (chars.size() + n >= NoText)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    const std::size_t row = spans.size();
    spans.push_back({std::uint32_t(chars.size()), std::uint32_t(n)});
    chars.insert(chars.end(), s, s + n);
    growBitmap(row + 1);
}

void Column::pushTextUtf8(const char *s, std::size_t n)
{
    if (chars.size() + n >= NoText)
        throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
    const std::size_t start = chars.size();
    chars.resize(start + n); // UTF-16 never needs more units than UTF-8 has bytes
    char16_t *out = chars.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
            continue;
        }
        // These defaults stand when no branch below matches: a stray or cut-off byte yields one
        // U+FFFD and decoding resumes at the very next byte. A text ending in E2 82 therefore
        // gives two of them.
        unsigned cp = 0xFFFD;
        int len = 1;
        if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29, which is U+00E9.
            cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            len = 2;
            // An overlong form such as C0 80 is well shaped but encodes a value that needs fewer
            // bytes. It becomes a single U+FFFD and both bytes are consumed.
            if (cp < 0x80)
                cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            len = 3;
            // Besides overlong forms this refuses encoded surrogates, which would otherwise enter
            // the pool as unpaired or falsely paired UTF-16 units.
            if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))
                cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80
                   && (p[3] & 0xC0) == 0x80) {
            cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF)
                cp = 0xFFFD;
        }
        p += len;
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
            // give D83D and whose lower ten bits give DE00.
            cp -= 0x10000;
            *out++ = char16_t(0xD800 + (cp >> 10));
            *out++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = char16_t(cp);
        }
    }
    const std::size_t len = std::size_t(out - (chars.data() + start));
    // Gives back the units that were reserved but not written; a three-byte sequence, for example,
    // fills one of its three. Without this the next text would start after unused characters.
    chars.resize(start + len);
    const std::size_t row = spans.size();
    spans.push_back({std::uint32_t(start), std::uint32_t(len)});
    growBitmap(row + 1);
}

void Column::pushBlob(const QByteArray &b)
{
    const std::size_t row = blobs.size();
    blobs.push_back(b);
    growBitmap(row + 1);
}

// For a Null cell the value members are ignored.
void Column::push(const Cell &c)
{
    if (c.null) {
        pushNull();
        return;
    }
    switch (kind) {
    case Kind::Bool: pushInt(c.b ? 1 : 0); break;
    case Kind::Int: pushInt(c.i); break;
    case Kind::Real: pushReal(c.f); break;
    case Kind::Dec: pushDec(c.d); break;
    case Kind::Text: pushText(reinterpret_cast<const char16_t *>(c.s.constData()), std::size_t(c.s.size())); break;
    case Kind::Bin: pushBlob(c.bytes); break;
    }
}

void Column::pushCopy(int from)
{
    if (isNull(from)) {
        pushNull();
        return;
    }
    const std::size_t r = std::size_t(from);
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: pushInt(ints[r]); break;
    case Kind::Real: pushReal(reals[r]); break;
    case Kind::Dec: pushDec(decUnits(from)); break;
    case Kind::Text: {
        const TextSpan sp = spans[r];
        if (chars.size() + sp.length >= NoText)
            throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
        chars.reserve(chars.size() + sp.length); // the copy reads the pool it grows
        const std::size_t row = spans.size();
        spans.push_back({std::uint32_t(chars.size()), sp.length});
        chars.insert(chars.end(), chars.begin() + sp.start, chars.begin() + sp.start + sp.length);
        growBitmap(row + 1);
        break;
    }
    case Kind::Bin: pushBlob(QByteArray(blobs[r])); break;
    }
}

// Decimals can be compared by units alone because both rows share the column's scale. NaN counts
// as equal to NaN, unlike with plain ==, so an unchanged NaN is not taken for a difference.
bool Column::sameValue(int a, int b) const
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    const std::size_t x = std::size_t(a);
    const std::size_t y = std::size_t(b);
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: return ints[x] == ints[y];
    case Kind::Real: return reals[x] == reals[y] || (std::isnan(reals[x]) && std::isnan(reals[y]));
    case Kind::Dec: return decUnits(a) == decUnits(b);
    case Kind::Text: return text(a) == text(b);
    case Kind::Bin: return blobs[x] == blobs[y];
    }
    return false;
}

// Scales are only ever raised; an equal or smaller one does nothing. Going from 1 to 3 decimals
// multiplies by 100, so 1.5 goes from 15 units to 1500.
void Column::raiseScale(int newScale)
{
    if (kind != Kind::Dec || newScale <= scale)
        return;
    Int128 factor = 1;
    for (int i = scale; i < newScale; ++i)
        factor *= 10;
    const std::size_t n = size();
    for (std::size_t r = 0; r < n; ++r) {
        Int128 u = decUnits(int(r));
        if (__builtin_mul_overflow(u, factor, &u))
            throw DataError(QStringLiteral("values at %1 decimals do not fit the column").arg(newScale));
        // Widening in the middle of the loop is fine: it copies the rows already multiplied along
        // with those still to do, and decUnits reads the later ones from the wide vector.
        if (!isWide && (u > std::numeric_limits<qint64>::max() || u < std::numeric_limits<qint64>::min()))
            widen();
        if (isWide)
            wide[r] = u;
        else
            ints[r] = qint64(u);
    }
    scale = newScale;
}

// Copies the characters that spans still refer to into a new pool in row order and moves each
// start to match; lengths stay the same. Views obtained from text() earlier point into the old
// pool and must not be used afterwards.
void Column::compactPool()
{
    TextPool fresh;
    fresh.reserve(chars.size() - garbage);
    for (TextSpan &sp : spans) {
        const std::uint32_t start = std::uint32_t(fresh.size());
        fresh.insert(fresh.end(), chars.begin() + sp.start, chars.begin() + sp.start + sp.length);
        sp.start = start;
    }
    chars.swap(fresh);
    garbage = 0;
}

// Overwrites a row that already exists. A replaced text is not reused in place: its characters are
// counted as garbage and the new ones go to the end of the pool. With 5000 dead characters a pool
// of 9000 is compacted and one of 12000 is not; the fixed minimum spares small pools.
void Column::set(int row, const Cell &c)
{
    const std::size_t r = std::size_t(row);
    if (kind == Kind::Text) {
        garbage += spans[r].length;
        spans[r] = {};
        if (!c.null) {
            if (chars.size() + std::size_t(c.s.size()) >= NoText)
                throw DataError(QStringLiteral("Text column holds more than 4 G characters"));
            spans[r] = {std::uint32_t(chars.size()), std::uint32_t(c.s.size())};
            chars.insert(chars.end(), reinterpret_cast<const char16_t *>(c.s.constData()), reinterpret_cast<const char16_t *>(c.s.constData()) + c.s.size());
        }
        // Edits append to the pool; compact once half of it is dead.
        if (garbage > 4096 && garbage * 2 > chars.size())
            compactPool();
    } else if (c.null) {
        // Only a blob has memory worth releasing. Numeric slots keep their old number, so the null
        // bit must be tested before a slot's content is taken as a value.
        switch (kind) {
        case Kind::Bin: blobs[r] = QByteArray(); break;
        default: break;
        }
    } else {
        switch (kind) {
        case Kind::Bool: ints[r] = c.b ? 1 : 0; break;
        case Kind::Int: ints[r] = c.i; break;
        case Kind::Real: reals[r] = c.f; break;
        case Kind::Dec:
            if (!isWide && (c.d > std::numeric_limits<qint64>::max() || c.d < std::numeric_limits<qint64>::min()))
                widen();
            if (isWide)
                wide[r] = c.d;
            else
                ints[r] = qint64(c.d);
            break;
        case Kind::Bin: blobs[r] = c.bytes; break;
        // Texts were dealt with in the first branch; the case just completes the switch.
        case Kind::Text: break;
        }
    }
    // Runs for every kind, since a value written over a Null must clear the bit as well.
    setNullBit(row, c.null);
}

Variant Column::value(int row) const
{
    if (isNull(row))
        return Variant::null();
    const std::size_t r = std::size_t(row);
    switch (kind) {
    case Kind::Bool: return Variant(ints[r] != 0);
    case Kind::Int: return Variant(ints[r]);
    case Kind::Real:
        // Dates and times share the double storage, so the field type decides whether the number
        // goes out plain or as a date.
        if (type == FieldType::Single || type == FieldType::Double)
            return Variant(reals[r]);
        return Variant::dateTime(reals[r]);
    case Kind::Dec: {
        const Int128 u = decUnits(row);
        // UInt64 values up to 9223372036854775807 come back as plain integers; larger ones stay
        // Decimals, as qint64 cannot hold them.
        if (type == FieldType::UInt64 && u <= std::numeric_limits<qint64>::max())
            return Variant(qint64(u));
        return Variant(Decimal(u, scale));
    }
    case Kind::Text: {
        const QStringView t = text(row);
        return Variant(t.toString());
    }
    case Kind::Bin: return Variant::binary(blobs[r]);
    }
    return Variant::null();
}

// Rounds the bitmap up to whole words, so 65 rows take two. The text pool is not reserved, because
// a row count says nothing about text lengths.
void Column::reserve(std::size_t rows)
{
    nulls.reserve((rows + 63) / 64);
    switch (kind) {
    case Kind::Bool:
    case Kind::Int: ints.reserve(rows); break;
    case Kind::Real: reals.reserve(rows); break;
    case Kind::Dec:
        if (isWide)
            wide.reserve(rows);
        else
            ints.reserve(rows);
        break;
    case Kind::Text: spans.reserve(rows); break;
    case Kind::Bin: blobs.reserve(rows); break;
    }
}

// Counts capacities rather than sizes, so reserved but unused room is included. A blob buffer
// shared with other QByteArrays is counted in full.
std::size_t Column::memoryUsage() const
{
    std::size_t bytes = sizeof(Column) + nulls.capacity() * sizeof(std::uint64_t) + ints.capacity() * sizeof(qint64)
        + reals.capacity() * sizeof(double) + wide.capacity() * sizeof(Int128) + chars.capacity() * sizeof(char16_t)
        + spans.capacity() * sizeof(TextSpan) + blobs.capacity() * sizeof(QByteArray);
    for (const QByteArray &b : blobs)
        bytes += std::size_t(b.capacity());
    return bytes;
}

} // namespace detail

using detail::Column;
using detail::Kind;

Recordset::Storage::Storage(const QList<FieldInfo> &f) : fields(f)
{
    columns.resize(std::size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        Column &c = columns[std::size_t(i)];
        c.type = fields[i].type;
        c.kind = detail::kindOf(c.type);
        c.scale = detail::kindOf(c.type) == Kind::Dec ? detail::storageScale(fields[i]) : 0;
        // Writes the effective scale back, so the field description agrees with the stored units:
        // a Currency field declared with scale 2 reports 4.
        if (c.kind == Kind::Dec)
            fields[i].scale = c.scale;
    }
}

// The new row's index is the old value of rows, and the deleted flags grow in step with it. The
// states vector is left alone, since state() reports rows beyond its end as Unchanged.
void Recordset::Storage::commitRow()
{
    ++rows;
    ++live;
    deleted.push_back(0);
    ++generation;
}

// The row is flagged deleted from the start and left out of live, yet it takes a storage index
// like any other, by which originals and deletions can refer to it.
void Recordset::Storage::commitHiddenRow()
{
    ++rows;
    deleted.push_back(1);
    ++generation;
}

// The vector is created on first use and sized to all rows stored so far, so the row must be
// committed before its state is set. States given earlier survive the resize.
void Recordset::Storage::setState(int row, RowState s)
{
    if (states.size() <= std::size_t(row))
        states.resize(std::size_t(rows), RowState::Unchanged);
    states[std::size_t(row)] = s;
}

} // namespace plat
