/*
 * Sums doubles without losing the rounding errors: add() keeps each error as a partial of its own,
 * and value() rounds once, at the end. Values can therefore be added and taken out in any order
 * without drift.
 */
#include "module/listframe/features/ListTotals_p.h"

#include <cmath>
#include <limits>

namespace duredoz::listframe {

void ExactSum::add(double x, int sign)
{
    if (!std::isfinite(x)) {
        (std::isnan(x) ? m_nan : x > 0 ? m_up : m_down) += sign;
        return;
    }
    x *= sign;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_partials.size(); ++i) {
        double y = m_partials[i];
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double hi = x + y;
        // Recovers what rounding dropped from hi; the swap above makes this exact.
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
        // Partials {1e-16, 1, 1e16} stop at hi = 1e16, lo = 1, a tie rounded down. The positive
        // rest tips it: y = 2 is exactly the step to 1e16 + 2, so that is returned.
        const double y = lo * 2, x = hi + y;
        if (y == x - hi)
            hi = x;
    }
    return hi;
}

} // namespace duredoz::listframe
