#include "fundhost/import/CodePool.h"

#include <QHashFunctions>

namespace fundhost::importing {

QStringView CodePool::at(quint32 id) const
{
    const qsizetype from = id == 0 ? 0 : m_ends[id - 1];
    return QStringView(m_chars).mid(from, m_ends[id] - from);
}

qsizetype CodePool::slotOf(QStringView code, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 s = m_slots[i];
        if (s == 0 || at(s - 1) == code)
            return qsizetype(i);
    }
}

std::optional<quint32> CodePool::find(QStringView code) const
{
    if (m_slots.empty())
        return std::nullopt;
    const quint32 s = m_slots[std::size_t(slotOf(code, qHash(code)))];
    if (s == 0)
        return std::nullopt;
    return s - 1;
}

quint32 CodePool::intern(QStringView code)
{
    if ((m_ends.size() + 1) * 2 > m_slots.size())
        grow();
    const qsizetype slot = slotOf(code, qHash(code));
    if (m_slots[std::size_t(slot)] != 0)
        return m_slots[std::size_t(slot)] - 1;
    m_chars.append(code);
    m_ends.push_back(m_chars.size());
    m_slots[std::size_t(slot)] = quint32(m_ends.size());
    return quint32(m_ends.size() - 1);
}

void CodePool::grow()
{
    std::vector<quint32> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
    const size_t mask = m_slots.size() - 1;
    for (quint32 s : old) {
        if (s == 0)
            continue;
        size_t i = qHash(at(s - 1)) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

} // namespace fundhost::importing
