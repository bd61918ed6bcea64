#pragma once
// A list of Variants owned by its creator. IndexOf uses Variant equality: Null equals Null,
// numbers compare by value across kinds, texts exactly, arrays element by element.

#include "hostlibs/qxlib/QxLibExport.h"
#include "platform/data/Variant.h"

#include <QList>

class QXLIB_EXPORT TVariantList {
public:
    TVariantList() = default;

    int Add(const plat::Variant &value); // returns the new index
    // std::out_of_range for an index outside 0..Count()-1.
    const plat::Variant &Get(int index) const;
    void Delete(int index);
    int IndexOf(const plat::Variant &value) const; // -1 when none is equal
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    void check(int index) const;

    QList<plat::Variant> m_items;
};
