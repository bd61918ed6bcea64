#pragma once
// Sorting of the record set's views. Not part of the data layer's interface.

#include "platform/data/RecordsetStorage_p.h"

#include <cstdint>
#include <vector>

namespace plat::detail {

struct SortKey {
    int column = -1;
    bool desc = false;
};

// A double as an unsigned integer in the order sorting gives: NaN after every number, -0
// as 0.
std::uint64_t orderedBits(double d);
// "f1 ASC, f2 DESC" to keys; DataError naming the field when unknown.
std::vector<SortKey> parseSort(const QString &sort, const QList<FieldInfo> &fields);
// Stable, Nulls first ascending; rows that tie keep their storage order.
void sortRows(std::vector<int> &rows, const std::vector<SortKey> &keys, const std::vector<Column> &columns);

} // namespace plat::detail
