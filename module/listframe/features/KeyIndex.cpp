/*
 * Maps a key to the view positions that hold it, by linear probing over the first positions and a
 * linked chain for the repeats. reset() must size the arrays for the row count before insert() is
 * called.
 */
#include "module/listframe/features/ListTotals_p.h"

namespace duredoz::listframe {

void KeyIndex::clear()
{
    m_slots = {};
    m_hash = {};
    m_next = {};
}

void KeyIndex::reset(int rows)
{
    std::size_t capacity = 16;
    // At least half the slots stay free, which is what ends the probing in insert() and
    // forEachRow().
    while (capacity < std::size_t(rows) * 2)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    m_hash.assign(std::size_t(rows), 0);
    m_next.assign(std::size_t(rows), 0);
}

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
        if (m_hash[std::size_t(first - 1)] == h && keys.at(rs, first) == key) {
            // The newcomer goes right behind the first position: inserting 3, 7 and 9 under one
            // key chains 3, 9, 7.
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
