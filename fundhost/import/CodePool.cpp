/*
 * Gives each distinct code a number, counted from 0 in order of arrival, and finds it again by
 * hash. The UTF-8 bytes of the codes lie end to end in m_bytes, m_ends holds where each one stops,
 * and m_slots leads from a hash to a number. Lookups share m_scratch, so even the const find must
 * not run on two threads at once.
 */
#include "fundhost/import/CodePool.h"

#include <QHashFunctions>

namespace fundhost::importing {

namespace {

std::size_t hashOf(std::string_view s)
{
    return qHash(QByteArrayView(s.data(), qsizetype(s.size())));
}

} // namespace

std::string_view CodePool::bytes(quint32 id) const
{
    const quint32 from = id == 0 ? 0 : m_ends[id - 1];
    return std::string_view(m_bytes).substr(from, m_ends[id] - from);
}

QString CodePool::at(quint32 id) const
{
    const std::string_view b = bytes(id);
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

std::string_view CodePool::encode(QStringView code) const
{
    m_scratch.clear();
    for (QChar c : code) {
        if (c.unicode() >= 0x80) {
            m_scratch = code.toUtf8().toStdString();
            break;
        }
        m_scratch += char(c.unicode());
    }
    return m_scratch;
}

std::size_t CodePool::slotOf(std::string_view code, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    // The table size is a power of two, so the mask replaces a division. The search ends because
    // intern keeps a quarter of the slots empty.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 s = m_slots[i];
        if (s == 0 || bytes(s - 1) == code)
            return i;
    }
}

std::optional<quint32> CodePool::find(QStringView code) const
{
    if (m_slots.empty())
        return std::nullopt;
    const std::string_view b = encode(code);
    const quint32 s = m_slots[slotOf(b, hashOf(b))];
    if (s == 0)
        return std::nullopt;
    return s - 1;
}

quint32 CodePool::intern(QStringView code)
{
    // Growing comes before the slot is looked up, because it moves the slots. With 64 slots it
    // happens once 48 codes are held.
    if ((m_ends.size() + 1) * 4 > m_slots.size() * 3)
        grow();
    const std::string_view b = encode(code);
    const std::size_t slot = slotOf(b, hashOf(b));
    if (m_slots[slot] != 0)
        return m_slots[slot] - 1;
    m_bytes.append(b);
    m_ends.push_back(quint32(m_bytes.size()));
    m_slots[slot] = quint32(m_ends.size());
    return quint32(m_ends.size() - 1);
}

void CodePool::grow()
{
    std::vector<quint32> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
    const std::size_t mask = m_slots.size() - 1;
    for (quint32 s : old) {
        if (s == 0)
            continue;
        // The held codes are distinct, so any free slot will do and no texts are compared.
        std::size_t i = hashOf(bytes(s - 1)) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

} // namespace fundhost::importing
