// Sorting a view's row indices by the record set's sort keys.

#include "platform/data/RecordsetSort_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::detail {

namespace {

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

// Rows by one key, ties in storage order: breaking ties by row number lets an unstable sort
// give the stable order without sorting the rows first.
template <typename Key>
void sortByKey(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, Key key)
{
    if (desc)
        std::sort(first, last, [&](int a, int b) {
            const auto ka = key(a), kb = key(b);
            return kb < ka || (!(ka < kb) && a < b);
        });
    else
        std::sort(first, last, [&](int a, int b) {
            const auto ka = key(a), kb = key(b);
            return ka < kb || (!(kb < ka) && a < b);
        });
}

// Rows without Nulls by a text column. Most comparisons end within the first eight
// characters: those are compared as two integers in code-point order and the texts read
// only on a tie.
void sortByText(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, const Column &c)
{
    struct Keyed {
        quint64 head, next;
        int row;
    };
    auto prefix = [](QStringView t, qsizetype from) {
        quint64 key = 0;
        for (qsizetype i = from; i < from + 4; ++i) {
            quint64 u = 0;
            if (i < t.size()) {
                u = t[i].unicode();
                u = u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u;
            }
            key = (key << 16) | u;
        }
        return key;
    };
    std::vector<Keyed> keyed(std::size_t(last - first));
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const QStringView t = c.text(first[std::ptrdiff_t(i)]);
        keyed[i] = {prefix(t, 0), prefix(t, 4), first[std::ptrdiff_t(i)]};
    }
    auto compare = [&c](const Keyed &a, const Keyed &b) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.next != b.next)
            return a.next < b.next ? -1 : 1;
        return compareCodePoints(c.text(a.row), c.text(b.row));
    };
    if (desc)
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
            const int r = compare(a, b);
            return r > 0 || (r == 0 && a.row < b.row);
        });
    else
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
            const int r = compare(a, b);
            return r < 0 || (r == 0 && a.row < b.row);
        });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        first[std::ptrdiff_t(i)] = keyed[i].row;
}

// Rows without Nulls by one column in its storage form; false where there is no such path.
bool sortByColumn(std::vector<int>::iterator first, std::vector<int>::iterator last, bool desc, const Column &c)
{
    switch (c.kind) {
    case Kind::Text: sortByText(first, last, desc, c); return true;
    case Kind::Int:
    case Kind::Bool: sortByKey(first, last, desc, [p = c.ints.data()](int r) { return p[r]; }); return true;
    case Kind::Real: sortByKey(first, last, desc, [p = c.reals.data()](int r) { return orderedBits(p[r]); }); return true;
    case Kind::Dec:
        if (c.isWide)
            sortByKey(first, last, desc, [&c](int r) { return c.wide[std::size_t(r)]; });
        else
            sortByKey(first, last, desc, [p = c.ints.data()](int r) { return p[r]; });
        return true;
    case Kind::Bin: return false;
    }
    return false;
}

} // namespace

void sortRows(std::vector<int> &rows, const std::vector<SortKey> &keys, const std::vector<Column> &columns)
{
    if (keys.empty()) {
        std::sort(rows.begin(), rows.end());
        return;
    }
    if (keys.size() == 1) {
        const Column &c = columns[std::size_t(keys[0].column)];
        const bool desc = keys[0].desc;
        if (c.kind != Kind::Bin) {
            // Nulls first ascending and last descending, in storage order; the values by key.
            auto values = rows.begin();
            if (hasNulls(c)) {
                values = std::partition(rows.begin(), rows.end(), [&c](int r) { return c.isNull(r); });
                std::sort(rows.begin(), values);
            }
            sortByColumn(values, rows.end(), desc, c);
            if (desc)
                std::rotate(rows.begin(), values, rows.end());
            return;
        }
    }
    std::sort(rows.begin(), rows.end()); // ties keep storage order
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
