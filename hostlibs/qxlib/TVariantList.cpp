/*
 * A bounds-checked wrapper over a QList of Variants: Get and Delete pass the index through check,
 * which throws before the list is touched, while IndexOf scans from the front and so finds the
 * first of several equal values.
 */
#include "hostlibs/qxlib/TVariantList.h"

#include <stdexcept>
#include <string>

int TVariantList::Add(const plat::Variant &value)
{
    m_items.append(value);
    return int(m_items.size()) - 1;
}

void TVariantList::check(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw std::out_of_range("TVariantList index " + std::to_string(index) + " out of range (count "
                                + std::to_string(m_items.size()) + ")");
}

const plat::Variant &TVariantList::Get(int index) const
{
    check(index);
    return m_items.at(index);
}

void TVariantList::Delete(int index)
{
    check(index);
    m_items.removeAt(index);
}

int TVariantList::IndexOf(const plat::Variant &value) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i) == value)
            return i;
    }
    return -1;
}
