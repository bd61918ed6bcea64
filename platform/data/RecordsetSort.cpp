// Sorting a view's row indices by the record set's sort keys.

#include "platform/data/RecordsetSort_p.h"

#include <algorithm>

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
    case Kind::Real: return c.reals[x] < c.reals[y] ? -1 : (c.reals[y] < c.reals[x] ? 1 : 0);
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

// One key over a column without Nulls: the comparator touches the typed vector only.
template <typename Less>
void sortBy(std::vector<int> &rows, bool desc, Less less)
{
    if (desc)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);
}

} // namespace

void sortRows(std::vector<int> &rows, const std::vector<SortKey> &keys, const std::vector<Column> &columns)
{
    std::sort(rows.begin(), rows.end()); // ties keep storage order
    if (keys.empty())
        return;
    if (keys.size() == 1 && !hasNulls(columns[std::size_t(keys[0].column)])) {
        const Column &c = columns[std::size_t(keys[0].column)];
        const bool desc = keys[0].desc;
        switch (c.kind) {
        case Kind::Text: {
            // Most comparisons end within the first eight characters: compare those as two
            // integers in code-point order and read the texts only on a tie.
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
            std::vector<Keyed> keyed(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const QStringView t = c.text(rows[i]);
                keyed[i] = {prefix(t, 0), prefix(t, 4), rows[i]};
            }
            auto less = [&c](const Keyed &a, const Keyed &b) {
                if (a.head != b.head)
                    return a.head < b.head;
                if (a.next != b.next)
                    return a.next < b.next;
                return compareCodePoints(c.text(a.row), c.text(b.row)) < 0;
            };
            if (desc)
                std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) { return less(b, a); });
            else
                std::stable_sort(keyed.begin(), keyed.end(), less);
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = keyed[i].row;
            return;
        }
        case Kind::Int:
        case Kind::Bool:
            sortBy(rows, desc, [p = c.ints.data()](int a, int b) { return p[a] < p[b]; });
            return;
        case Kind::Real:
            sortBy(rows, desc, [p = c.reals.data()](int a, int b) { return p[a] < p[b]; });
            return;
        case Kind::Dec:
            if (!c.isWide) {
                sortBy(rows, desc, [p = c.ints.data()](int a, int b) { return p[a] < p[b]; });
                return;
            }
            break;
        case Kind::Bin: break;
        }
    }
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
