#pragma once
// The record set's filter language (ADO criteria). Not part of the data layer's interface.

#include "platform/data/RecordsetStorage_p.h"

#include <memory>
#include <vector>

namespace plat::detail {

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge, Like };
enum class LikeMode { Exact, Prefix, Suffix, Contains };

// A parsed criterion, its value already converted to the compared column's kind.
struct FilterNode {
    enum Kind { And, Or, Compare } kind = Compare;
    std::vector<std::unique_ptr<FilterNode>> parts; // And, Or
    int column = -1;
    CmpOp op = CmpOp::Eq;
    bool nullTest = false; // "= Null" / "<> Null"
    Decimal dec;
    double real = 0;
    bool boolean = false;
    QString text;
    LikeMode like = LikeMode::Exact;
};

// DataError giving the position when the criteria do not parse or a value does not
// convert for its field.
std::unique_ptr<FilterNode> parseFilter(const QString &criteria, const QList<FieldInfo> &fields,
                                        const std::vector<Column> &columns);
bool evaluate(const FilterNode &n, const std::vector<Column> &columns, int row);

} // namespace plat::detail
