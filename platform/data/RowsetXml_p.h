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

// The length ADO gives a type of fixed size (-1 for texts and binaries).
inline int naturalLength(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return 2;
    case FieldType::Int8:
    case FieldType::UInt8: return 1;
    case FieldType::Int16:
    case FieldType::UInt16: return 2;
    case FieldType::Int32:
    case FieldType::UInt32:
    case FieldType::Single: return 4;
    case FieldType::Int64:
    case FieldType::UInt64:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::DateTime: return 8;
    case FieldType::Decimal:
    case FieldType::Numeric: return 19;
    case FieldType::Date: return 6;
    case FieldType::Time: return 6;
    case FieldType::Guid: return 16;
    default: return -1;
    }
}

} // namespace detail

} // namespace plat
