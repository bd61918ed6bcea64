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

// A stable least-significant-digit radix sort of words by their bits from `from` on (`bits`
// of them), a byte at a time, skipping a byte in which every word is the same.
void radixSortWords(std::vector<std::uint64_t> &words, int from, int bits)
{
    const std::size_t n = words.size();
    const int passes = (bits + 7) / 8;
    auto counts = std::vector<std::array<std::uint32_t, 256>>(std::size_t(passes));
    for (auto &c : counts)
        c.fill(0);
    for (const std::uint64_t w : words)
        for (int p = 0; p < passes; ++p)
            ++counts[std::size_t(p)][(w >> (from + 8 * p)) & 0xFFu];
    std::vector<std::uint64_t> other(n);
    for (int p = 0; p < passes; ++p) {
        std::array<std::uint32_t, 256> &c = counts[std::size_t(p)];
        const int shift = from + 8 * p;
        if (c[(words[0] >> shift) & 0xFFu] == n)
            continue;
        std::uint32_t sum = 0;
        for (std::uint32_t &k : c) {
            const std::uint32_t here = k;
            k = sum;
            sum += here;
        }
        for (const std::uint64_t w : words)
            other[c[(w >> shift) & 0xFFu]++] = w;
        words.swap(other);
    }
}

// The part of every key that varies, as one number in the keys' order, and how many bits it
// takes; false when it takes more than 64. One varying word counts from the smallest key
// (so that a range of amounts across zero takes the bits of its width), several by the
// bytes in which keys differ (a code of ASCII digits differs in one byte of each character).
template <int Words>
bool varyingPart(const std::vector<Keyed<Words>> &items, std::vector<std::uint64_t> &out, int &bits)
{
    std::array<std::uint64_t, Words> differ{};
    for (const Keyed<Words> &x : items)
        for (std::size_t w = 0; w < std::size_t(Words); ++w)
            differ[w] |= x.key[w] ^ items[0].key[w];
    std::size_t first = 0;
    while (first + 1 < std::size_t(Words) && differ[first] == 0)
        ++first;
    if (first + 1 == std::size_t(Words)) {
        out.resize(items.size());
        std::uint64_t low = items[0].key[first], high = low;
        for (const Keyed<Words> &x : items) {
            low = std::min(low, x.key[first]);
            high = std::max(high, x.key[first]);
        }
        bits = std::bit_width(high - low);
        for (std::size_t i = 0; i < items.size(); ++i)
            out[i] = items[i].key[first] - low;
        return true;
    }
    std::vector<std::pair<std::size_t, int>> bytes; // word and shift, most significant first
    for (std::size_t w = first; w < std::size_t(Words); ++w)
        for (int shift = 56; shift >= 0; shift -= 8)
            if ((differ[w] >> shift) & 0xFFu)
                bytes.emplace_back(w, shift);
    if (bytes.size() > 8)
        return false;
    bits = int(bytes.size()) * 8;
    out.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint64_t v = 0;
        for (const auto &[w, shift] : bytes)
            v = (v << 8) | ((items[i].key[w] >> shift) & 0xFFu);
        out[i] = v;
    }
    return true;
}

// Sorts the items by key, equal keys keeping their order, and writes their rows in that
// order from `out` on; with `tied`, also whether each one's key is the one before it. A
// radix sort: when the part of the keys that varies fits one word beside the item's index,
// of those words (8 bytes an item, a pass per byte that varies), the rows then read in
// their order; else of the items, over the bytes in which the keys differ. Few items go
// through a comparison sort instead.
template <int Words>
void sortItems(std::vector<Keyed<Words>> &items, std::vector<int>::iterator out, std::vector<bool> *tied)
{
    const std::size_t n = items.size();
    if (tied)
        tied->assign(n, false);
    auto writeItems = [&] {
        for (std::size_t k = 0; k < n; ++k) {
            out[std::ptrdiff_t(k)] = items[k].row;
            if (tied && k > 0)
                (*tied)[k] = items[k].key == items[k - 1].key;
        }
    };
    auto less = [](const Keyed<Words> &a, const Keyed<Words> &b) { return a.key < b.key; };
    if (std::is_sorted(items.begin(), items.end(), less))
        return writeItems(); // lists often come in the order asked for
    if (n < 256) {
        std::stable_sort(items.begin(), items.end(), less);
        return writeItems();
    }
    std::vector<std::uint64_t> packed;
    int bits = 0;
    const int indexBits = std::bit_width(n - 1);
    if (varyingPart(items, packed, bits) && bits + indexBits <= 64) {
        for (std::size_t i = 0; i < n; ++i)
            packed[i] = (packed[i] << indexBits) | i;
        radixSortWords(packed, indexBits, bits);
        const std::uint64_t index = (std::uint64_t(1) << indexBits) - 1;
        for (std::size_t k = 0; k < n; ++k) {
            out[std::ptrdiff_t(k)] = items[std::size_t(packed[k] & index)].row;
            if (tied && k > 0)
                (*tied)[k] = packed[k] >> indexBits == packed[k - 1] >> indexBits;
        }
        return;
    }
    constexpr int Digits = 8 * Words;
    auto digit = [](const Keyed<Words> &x, int d) {
        return unsigned(x.key[std::size_t(Words - 1 - d / 8)] >> (8 * (d % 8))) & 0xFFu;
    };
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
    writeItems();
}

// Sorts rows in storage order by a key per row, equal keys in storage order; descending by
// the complement, so that equal keys keep storage order either way.
template <int Words, typename Key>
void sortByKey(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, Key key,
               std::vector<bool> *tied = nullptr)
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
    sortItems(keyed, first, tied);
}

// Eight characters of a text from `from`, in code-point order, as one word (0 past the end).
std::uint64_t textWord(QStringView t, qsizetype from)
{
    std::uint64_t key = 0;
    const qsizetype n = std::min<qsizetype>(t.size() - from, 4);
    const char16_t *p = t.utf16() + from;
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint64_t u = p[i];
        // Surrogates (characters past U+FFFF) after the rest of the BMP.
        const std::uint64_t ordered = u < 0xD800 ? u : u < 0xE000 ? u + 0x2000 : u - 0x800;
        key |= ordered << (48 - 16 * i);
    }
    return key;
}

// Rows without Nulls by a text column: by their first eight characters, then the rows that
// those leave equal by their whole texts, where one is longer than eight characters or
// they differ in length (a trailing U+0000 reads as the end of a text in the key).
void sortByText(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, const Column &c)
{
    std::vector<bool> tied;
    sortByKey<2>(
        first, last, desc,
        [&c](int r) {
            const QStringView t = c.text(r);
            return std::array<std::uint64_t, 2>{textWord(t, 0), textWord(t, 4)};
        },
        &tied);
    const std::size_t n = std::size_t(last - first);
    for (std::size_t run = 0; run < n;) {
        const qsizetype length = c.text(first[std::ptrdiff_t(run)]).size();
        bool whole = length > 8;
        std::size_t end = run + 1;
        for (; end < n && tied[end]; ++end)
            whole = whole || c.text(first[std::ptrdiff_t(end)]).size() != length;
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
