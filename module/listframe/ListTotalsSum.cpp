// The totals' arithmetic: exact sums of doubles, a field's total, the rows by key, and the
// order currencies are read in.
#include "module/listframe/ListTotals_p.h"

#include <cmath>
#include <limits>

namespace duredoz::listframe {

using plat::StoredValue;

bool currencyBefore(const QString &a, const QString &b)
{
    static const QString home = QStringLiteral("CNY");
    // Decides only when exactly one of the two is CNY. Two CNY codes fall through to a < b, which
    // is false, so equal codes never come before each other, as a sort requires.
    if ((a == home) != (b == home))
        return a == home;
    if (a.isEmpty() != b.isEmpty())
        return b.isEmpty();
    return a < b;
}

// --- ExactSum ---------------------------------------------------------------------------

void ExactSum::add(double x, int sign)
{
    // An infinity or NaN would spoil the partials for good, so these are only counted. Adding the
    // same value with sign -1 takes the count back, and the finite sum is intact again.
    if (!std::isfinite(x)) {
        (std::isnan(x) ? m_nan : x > 0 ? m_up : m_down) += sign;
        return;
    }
    x *= sign;
    std::size_t kept = 0;
    // The partials together equal the exact sum, smallest magnitude first. Adding 1 to {1e16}
    // rounds to hi = 1e16 with lo = 1, leaving {1, 1e16}; adding -1e16 then leaves {1, 0}, and
    // value() gives 1. Writing in place works because kept never passes i.
    for (std::size_t i = 0; i < m_partials.size(); ++i) {
        double y = m_partials[i];
        // lo is the exact rounding error only when x is the larger in magnitude.
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double hi = x + y;
        const double lo = y - (hi - x);
        if (lo != 0)
            m_partials[kept++] = lo;
        x = hi;
    }
    m_partials.resize(kept);
    m_partials.push_back(x);
}

double ExactSum::value() const
{
    if (m_nan > 0 || (m_up > 0 && m_down > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (m_up > 0 || m_down > 0)
        return m_up > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    std::size_t n = m_partials.size();
    if (n == 0)
        return 0;
    // Adds from the largest partial down and stops at the first rounding, since what lies below
    // can matter only in a tie.
    double hi = m_partials[--n], lo = 0;
    while (n > 0) {
        const double x = hi, y = m_partials[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0)
            break;
    }
    // Half-way between two doubles: the partials below decide the direction.
    if (n > 0 && ((lo < 0 && m_partials[n - 1] < 0) || (lo > 0 && m_partials[n - 1] > 0))) {
        const double y = lo * 2, x = hi + y;
        if (y == x - hi)
            hi = x;
    }
    return hi;
}

// --- Total ------------------------------------------------------------------------------

void Total::add(const StoredValue &v, int sign)
{
    plat::Int128 delta = 0;
    // Kinds not listed here, leave before values is raised, so they don't count as added. A real
    // leaves delta at 0 and goes to the exact sum.
    switch (v.kind) {
    case StoredValue::Kind::Integer:
    case StoredValue::Kind::Boolean: delta = v.integer; break;
    case StoredValue::Kind::Decimal:
        // A column keeps one scale; should one differ, align to the larger.
        if (v.scale > scale) {
            // With 1.50 held as 150 at scale 2, adding 0.125 first turns units into 1500 at scale
            // 3, then adds 125 to give 1625.
            units = plat::Decimal(units, scale).rescaled(v.scale).units();
            scale = v.scale;
        }
        delta = v.scale == scale ? v.units : plat::Decimal(v.units, v.scale).rescaled(scale).units();
        break;
    case StoredValue::Kind::Real:
        real.add(v.real, sign);
        isReal = true;
        break;
    default: return;
    }
    units += sign > 0 ? delta : -delta;
    values += sign;
}

plat::Variant Total::value() const
{
    // Once every value has been taken out again the total is a plain 0, even if reals had been
    // added.
    if (values == 0)
        return plat::Variant(plat::Decimal(0, 0));
    if (isReal)
        return plat::Variant(real.value());
    return plat::Variant(plat::Decimal(units, scale));
}

// --- KeyIndex ---------------------------------------------------------------------------

void KeyIndex::clear()
{
    m_slots = {};
    m_hash = {};
    m_next = {};
}

void KeyIndex::reset(int rows)
{
    // A power of two lets insert() wrap with a mask, and at least twice the rows keeps free slots,
    // so its probing ends. 20 rows give 64 slots, 0 rows give 16.
    std::size_t capacity = 16;
    while (capacity < std::size_t(rows) * 2)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    m_hash.assign(std::size_t(rows), 0);
    m_next.assign(std::size_t(rows), 0);
}

// Needs reset() first, with position between 1 and the rows given there; 0 marks an empty slot or
// the end of a chain.
void KeyIndex::insert(int position, const plat::Variant &key, const plat::Recordset &rs, const KeyColumns &keys)
{
    const quint32 h = hashOf(key);
    m_hash[std::size_t(position - 1)] = h;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
        const int first = m_slots[s];
        if (first == 0) {
            m_slots[s] = position;
            return;
        }
        // Comparing hashes first avoids reading the record set's key for most mismatches.
        if (m_hash[std::size_t(first - 1)] == h && keys.at(rs, first) == key) {
            // The slot keeps the first position, and later ones go in right behind it: 3, 5 and 8
            // with one key chain as 3, 8, 5.
            m_next[std::size_t(position - 1)] = m_next[std::size_t(first - 1)];
            m_next[std::size_t(first - 1)] = position;
            return;
        }
    }
}

quint32 KeyIndex::hashOf(const plat::Variant &key)
{
    const std::size_t h = qHash(key);
    return quint32(h ^ (quint64(h) >> 32));
}

} // namespace duredoz::listframe
