#pragma once
// Inside of the record set, shared by Recordset.cpp and the rowset XML reader and writer.
// Not part of the data layer's interface.

#include "platform/data/Recordset.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plat::detail {

// A DataError whose message already names its field ("Field 'x': ...").
class FieldError : public DataError {
public:
    using DataError::DataError;
};

// Whether v fits an integer field of type t (Int64 and the decimal kinds: any qint64).
inline bool integerInRange(FieldType t, qint64 v)
{
    switch (t) {
    case FieldType::Int8: return v >= -128 && v <= 127;
    case FieldType::Int16: return v >= -32768 && v <= 32767;
    case FieldType::Int32: return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case FieldType::UInt8: return v >= 0 && v <= 255;
    case FieldType::UInt16: return v >= 0 && v <= 65535;
    case FieldType::UInt32: return v >= 0 && v <= qint64(std::numeric_limits<quint32>::max());
    default: return true;
    }
}

// Whether a double rounds to a finite float (infinities and NaN pass: a float has them).
inline bool fitsFloat(double d)
{
    // Below 2^128 - 2^103 a double rounds to FLT_MAX at most.
    return !(std::fabs(d) >= 0x1.ffffffp+127) || std::isinf(d);
}

// Whether units (at any scale) have at most `precision` digits; a precision outside 1..37
// sets no limit.
inline bool withinPrecision(Int128 units, int precision)
{
    if (precision <= 0 || precision >= 38)
        return true;
    Int128 limit = 1;
    for (int i = 0; i < precision; ++i)
        limit *= 10;
    return (units < 0 ? -units : units) < limit;
}

// How a field's values are held.
enum class Kind : std::uint8_t { Bool, Int, Real, Dec, Text, Bin };

Kind kindOf(FieldType t);
// Scale at which a decimal column keeps its units (Currency: 4).
int storageScale(const FieldInfo &f);

// One value converted to its field's storage form.
struct Cell {
    bool null = true;
    bool b = false;
    qint64 i = 0;
    double f = 0;
    Int128 d = 0; // units at the column's storage scale
    QString s;
    QByteArray bytes;
};

// Converts v to field f's storage form; DataError naming the field when it does not fit.
Cell convertCell(const FieldInfo &f, const Variant &v);

// Grows without zeroing first what is written over at once anyway.
template <typename T>
struct UninitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U>
    UninitAllocator(const UninitAllocator<U> &) noexcept {}
    template <typename U>
    void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... A>
    void construct(U *p, A &&...a) { ::new (static_cast<void *>(p)) U(std::forward<A>(a)...); }
};

using TextPool = std::vector<char16_t, UninitAllocator<char16_t>>;

struct TextSpan {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// One column: a typed vector and a null bitmap. Texts live in one UTF-16 pool per column,
// so a row costs a span, not a heap string.
struct Column {
    Kind kind = Kind::Text;
    FieldType type = FieldType::Text;
    int scale = 0;
    std::vector<std::uint64_t> nulls; // bit set = Null
    std::vector<qint64> ints;          // Bool, Int, and Dec while every value fits 64 bits
    std::vector<double> reals;
    std::vector<Int128> wide;          // Dec once a value needs more than 64 bits
    bool isWide = false;
    TextPool chars;
    std::vector<TextSpan> spans;
    std::size_t garbage = 0;           // pool characters no span refers to any more
    std::vector<QByteArray> blobs;

    std::size_t size() const;
    bool isNull(int row) const { return (nulls[std::size_t(row) >> 6] >> (row & 63)) & 1u; }
    void setNullBit(int row, bool null);
    void growBitmap(std::size_t rows)
    {
        const std::size_t words = (rows + 63) / 64;
        if (nulls.size() < words)
            nulls.resize(words, 0);
    }

    void pushNull();
    void pushInt(qint64 v)
    {
        ints.push_back(v);
        growBitmap(ints.size());
    }
    void pushReal(double v)
    {
        reals.push_back(v);
        growBitmap(reals.size());
    }
    void pushDec(Int128 units)
    {
        if (!isWide && (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min()))
            widen();
        if (isWide)
            wide.push_back(units);
        else
            ints.push_back(qint64(units));
        growBitmap(isWide ? wide.size() : ints.size());
    }
    void pushText(const char16_t *s, std::size_t n);
    // Decodes UTF-8 straight into the pool (invalid bytes become U+FFFD).
    void pushTextUtf8(const char *s, std::size_t n);
    void pushBlob(const QByteArray &b);
    void push(const Cell &c);
    // Adds a copy of row `from`'s value.
    void pushCopy(int from);
    // Whether two rows hold the same value (Null equal to Null).
    bool sameValue(int a, int b) const;
    // Decimals only: keeps every value at a larger scale; DataError when one no longer fits.
    void raiseScale(int newScale);
    void set(int row, const Cell &c);

    QStringView text(int row) const
    {
        const TextSpan &sp = spans[std::size_t(row)];
        return QStringView(chars.data() + sp.start, qsizetype(sp.length));
    }
    Int128 decUnits(int row) const { return isWide ? wide[std::size_t(row)] : Int128(ints[std::size_t(row)]); }
    Variant value(int row) const;
    void reserve(std::size_t rows);
    std::size_t memoryUsage() const;

private:
    void widen();
    void compactPool();
};

} // namespace plat::detail

namespace plat {

struct Recordset::Storage {
    QList<FieldInfo> fields;
    std::vector<detail::Column> columns;
    int rows = 0;                        // rows ever stored, deleted ones included
    int live = 0;                        // rows not deleted
    std::vector<std::uint8_t> deleted;   // per row
    quint64 generation = 0;              // bumped when rows are appended or deleted

    // Unsaved changes that a document carried (rs:insert, rs:update, rs:delete), kept so
    // that writing the record set gives them back. Changes made through the record set are
    // immediate and not tracked.
    enum class RowState : std::uint8_t { Unchanged, Inserted, Updated };
    std::vector<RowState> states;           // per row; empty while no row has a state
    std::unordered_map<int, int> originals; // updated row -> the row holding its original values
    std::vector<int> deletions;             // rows holding the values of deleted rows

    explicit Storage(const QList<FieldInfo> &f);
    // Adds a row whose every column was pushed already.
    void commitRow();
    // The same for a row that no view shows (an original or a deletion).
    void commitHiddenRow();
    void setState(int row, RowState s);
    RowState state(int row) const { return std::size_t(row) < states.size() ? states[std::size_t(row)] : RowState::Unchanged; }
};

namespace detail {
// Storage rows of a view, top to bottom.
const std::vector<int> &viewRows(const Recordset::View &v);
} // namespace detail

} // namespace plat
