#pragma once
// Shared by the rowset XML reader and writer. Not part of the data layer's interface.

#include "platform/data/RecordsetStorage_p.h"

#include <memory>
#include <vector>

namespace plat {

// The reader's and writer's way into a record set's storage and view.
class RowsetXmlAccess {
public:
    static RecordsetPtr adopt(std::shared_ptr<Recordset::Storage> storage)
    {
        return RecordsetPtr(new Recordset(std::move(storage)));
    }
    static const Recordset::Storage &storage(const Recordset &rs) { return *rs.m_storage; }
    // The view's storage rows; call recordCount() first to bring the view up to date.
    static const std::vector<int> &viewRows(const Recordset &rs) { return detail::viewRows(*rs.m_view); }
};

namespace detail {

// Digits of a type when the schema gives no rs:precision.
inline int defaultPrecision(FieldType t)
{
    switch (t) {
    case FieldType::Int8:
    case FieldType::UInt8: return 3;
    case FieldType::Int16:
    case FieldType::UInt16: return 5;
    case FieldType::Int32:
    case FieldType::UInt32: return 10;
    case FieldType::Int64: return 19;
    case FieldType::UInt64: return 20;
    case FieldType::Single: return 7;
    case FieldType::Double: return 15;
    case FieldType::Currency: return 19;
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return 28;
    default: return 0;
    }
}

} // namespace detail

} // namespace plat
