// Sorting a view's row indices by the record set's sort keys.

#include "platform/data/RecordsetSort_p.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace plat::detail {

namespace {

int compareRows(const Column &c, int a, int b)
{
    const bool na = c.isNull(a);
    const bool nb = c.isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const std::size_t x = std::size_t(a);
    const std::size_t y = std::size_t(b);
    switch (c.kind) {
    case Kind::Bool:
    case Kind::Int: return c.ints[x] < c.ints[y] ? -1 : (c.ints[y] < c.ints[x] ? 1 : 0);
    case Kind::Real: {
        const std::uint64_t u = orderedBits(c.reals[x]);
        const std::uint64_t v = orderedBits(c.reals[y]);
        return u < v ? -1 : (v < u ? 1 : 0);
    }
    case Kind::Dec: {
        const Int128 u = c.decUnits(a);
        const Int128 v = c.decUnits(b);
        return u < v ? -1 : (v < u ? 1 : 0);
    }
    case Kind::Text: return compareCodePoints(c.text(a), c.text(b));
    case Kind::Bin: {
        const int r = c.blobs[x].compare(c.blobs[y]);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
    return 0;
}

bool hasNulls(const Column &c)
{
    return std::any_of(c.nulls.begin(), c.nulls.end(), [](std::uint64_t w) { return w != 0; });
}

// Rows in ascending storage order. A view lists each row once, so a bitmap of the rows
// gives their order in one pass.
void toStorageOrder(std::vector<int> &rows)
{
    if (std::is_sorted(rows.begin(), rows.end()))
        return;
    const int top = *std::max_element(rows.begin(), rows.end());
    std::vector<std::uint64_t> present(std::size_t(top) / 64 + 1, 0);
    for (const int r : rows)
        present[std::size_t(r) >> 6] |= std::uint64_t(1) << (r & 63);
    std::size_t distinct = 0;
    for (const std::uint64_t w : present)
        distinct += std::size_t(std::popcount(w));
    if (distinct != rows.size()) { // not a view's rows: no row may get lost
        std::sort(rows.begin(), rows.end());
        return;
    }
    std::size_t n = 0;
    for (std::size_t w = 0; w < present.size(); ++w) {
        for (std::uint64_t bits = present[w]; bits; bits &= bits - 1)
            rows[n++] = int(w * 64 + std::size_t(std::countr_zero(bits)));
    }
}

// A row with its key as unsigned words, most significant first: comparing the words in
// order is comparing the values.
template <int Words>
struct Keyed {
    std::array<std::uint64_t, Words> key;
    int row;
};

constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

// Sorts by key, equal keys keeping their order: a least-significant-digit radix sort over
// the bytes in which keys differ. Few rows go through a comparison sort instead.
template <int Words>
void radixSort(std::vector<Keyed<Words>> &items)
{
    const std::size_t n = items.size();
    auto less = [](const Keyed<Words> &a, const Keyed<Words> &b) { return a.key < b.key; };
    if (std::is_sorted(items.begin(), items.end(), less))
        return; // lists often come in the order asked for
    if (n < 256) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    constexpr int Digits = 8 * Words;
    auto digit = [](const Keyed<Words> &x, int d) {
        return unsigned(x.key[std::size_t(Words - 1 - d / 8)] >> (8 * (d % 8))) & 0xFFu;
    };
    // The bytes where keys differ at all; texts of ASCII codes differ in one byte of two.
    std::array<std::uint64_t, Words> differ{};
    for (const Keyed<Words> &x : items)
        for (int w = 0; w < Words; ++w)
            differ[std::size_t(w)] |= x.key[std::size_t(w)] ^ items[0].key[std::size_t(w)];
    std::vector<int> digits;
    for (int d = 0; d < Digits; ++d)
        if ((differ[std::size_t(Words - 1 - d / 8)] >> (8 * (d % 8))) & 0xFFu)
            digits.push_back(d);
    std::vector<std::array<std::uint32_t, 256>> counts(digits.size());
    for (auto &c : counts)
        c.fill(0);
    for (const Keyed<Words> &x : items)
        for (std::size_t i = 0; i < digits.size(); ++i)
            ++counts[i][digit(x, digits[i])];
    std::vector<Keyed<Words>> other(n);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        std::uint32_t sum = 0;
        for (std::uint32_t &k : counts[i]) {
            const std::uint32_t here = k;
            k = sum;
            sum += here;
        }
        for (const Keyed<Words> &x : items)
            other[counts[i][digit(x, digits[i])]++] = x;
        items.swap(other);
    }
}

// Rows in storage order with a key per row, sorted; descending by the complement, so that
// equal keys keep storage order either way.
template <int Words, typename Key>
std::vector<Keyed<Words>> sortedKeys(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, Key key)
{
    std::vector<Keyed<Words>> keyed(std::size_t(last - first));
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const int row = first[std::ptrdiff_t(i)];
        keyed[i].key = key(row);
        keyed[i].row = row;
        if (desc)
            for (std::uint64_t &w : keyed[i].key)
                w = ~w;
    }
    radixSort(keyed);
    return keyed;
}

template <int Words, typename Key>
void sortByKey(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, Key key)
{
    const std::vector<Keyed<Words>> keyed = sortedKeys<Words>(first, last, desc, key);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        first[std::ptrdiff_t(i)] = keyed[i].row;
}

// Eight characters of a text from `from`, in code-point order, as one word (0 past the end).
std::uint64_t textWord(QStringView t, qsizetype from)
{
    std::uint64_t key = 0;
    for (qsizetype i = from; i < from + 4; ++i) {
        std::uint64_t u = 0;
        if (i < t.size()) {
            u = t[i].unicode();
            u = u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u;
        }
        key = (key << 16) | u;
    }
    return key;
}

// Rows without Nulls by a text column: by their first eight characters, then the rows that
// those leave equal by their whole texts, where one is longer than eight characters or
// they differ in length (a trailing U+0000 reads as the end of a text in the key).
void sortByText(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, const Column &c)
{
    const std::vector<Keyed<2>> keyed = sortedKeys<2>(first, last, desc, [&c](int r) {
        const QStringView t = c.text(r);
        return std::array<std::uint64_t, 2>{textWord(t, 0), textWord(t, 4)};
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        first[std::ptrdiff_t(i)] = keyed[i].row;
    for (std::size_t run = 0; run < keyed.size();) {
        const qsizetype length = c.text(keyed[run].row).size();
        bool whole = length > 8;
        std::size_t end = run + 1;
        for (; end < keyed.size() && keyed[end].key == keyed[run].key; ++end)
            whole = whole || c.text(keyed[end].row).size() != length;
        if (whole && end - run > 1)
            std::stable_sort(first + std::ptrdiff_t(run), first + std::ptrdiff_t(end), [&c, desc](int a, int b) {
                const int r = compareCodePoints(c.text(a), c.text(b));
                return desc ? r > 0 : r < 0;
            });
        run = end;
    }
}

// Rows without Nulls by one column in its storage form; false where there is no such path.
bool sortByColumn(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, const Column &c)
{
    using Word = std::array<std::uint64_t, 1>;
    switch (c.kind) {
    case Kind::Text: sortByText(first, last, desc, c); return true;
    case Kind::Int:
    case Kind::Bool:
        sortByKey<1>(first, last, desc, [p = c.ints.data()](int r) { return Word{std::uint64_t(p[r]) ^ SignBit}; });
        return true;
    case Kind::Real: sortByKey<1>(first, last, desc, [p = c.reals.data()](int r) { return Word{orderedBits(p[r])}; }); return true;
    case Kind::Dec:
        if (c.isWide)
            sortByKey<2>(first, last, desc, [&c](int r) -> std::array<std::uint64_t, 2> {
                const Int128 u = c.wide[std::size_t(r)];
                return {std::uint64_t(u >> 64) ^ SignBit, std::uint64_t(u)};
            });
        else
            sortByKey<1>(first, last, desc, [p = c.ints.data()](int r) { return Word{std::uint64_t(p[r]) ^ SignBit}; });
        return true;
    case Kind::Bin: return false;
    }
    return false;
}

} // namespace

// A double as an unsigned integer in the same order, NaN after every number (and -0 as 0),
// so that a sort has a strict order to work with.
std::uint64_t orderedBits(double d)
{
    if (std::isnan(d))
        return ~std::uint64_t(0);
    if (d == 0)
        d = 0;
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b & (std::uint64_t(1) << 63)) ? ~b : b | (std::uint64_t(1) << 63);
}

void sortRows(std::vector<int> &rows, const std::vector<SortKey> &keys, const std::vector<Column> &columns)
{
    if (keys.empty()) {
        toStorageOrder(rows);
        return;
    }
    if (keys.size() == 1) {
        const Column &c = columns[std::size_t(keys[0].column)];
        const bool desc = keys[0].desc;
        if (c.kind != Kind::Bin) {
            // Nulls first ascending and last descending, in storage order; the values by key,
            // equal ones in storage order.
            toStorageOrder(rows);
            auto values = rows.begin();
            if (hasNulls(c))
                values = std::stable_partition(rows.begin(), rows.end(), [&c](int r) { return c.isNull(r); });
            sortByColumn(values, rows.end(), desc, c);
            if (desc)
                std::rotate(rows.begin(), values, rows.end());
            return;
        }
    }
    toStorageOrder(rows); // ties keep storage order
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const SortKey &k : keys) {
            const int r = compareRows(columns[std::size_t(k.column)], a, b);
            if (r != 0)
                return k.desc ? r > 0 : r < 0;
        }
        return false;
    });
}

std::vector<SortKey> parseSort(const QString &sort, const QList<FieldInfo> &fields)
{
    std::vector<SortKey> keys;
    const QString trimmed = sort.trimmed();
    if (trimmed.isEmpty())
        return keys;
    const QStringList parts = trimmed.split(u',');
    for (const QString &raw : parts) {
        QString part = raw.trimmed();
        SortKey k;
        if (part.endsWith(u" DESC", Qt::CaseInsensitive) || part.compare(u"DESC", Qt::CaseInsensitive) == 0) {
            k.desc = true;
            part.chop(4);
        } else if (part.endsWith(u" ASC", Qt::CaseInsensitive)) {
            part.chop(3);
        }
        part = part.trimmed();
        if (part.startsWith(u'[') && part.endsWith(u']') && part.size() >= 2)
            part = part.mid(1, part.size() - 2);
        if (part.isEmpty())
            throw DataError(QStringLiteral("Sort \"%1\": field name expected").arg(sort));
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(part, Qt::CaseInsensitive) == 0) {
                k.column = i;
                break;
            }
        }
        if (k.column < 0)
            throw DataError(QStringLiteral("Sort \"%1\": unknown field '%2'").arg(sort, part));
        keys.push_back(k);
    }
    return keys;
}

} // namespace plat::detail
