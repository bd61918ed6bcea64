#pragma once
// Class operations over the record sets the gateway hands out.

#include "hostlibs/qxfa/QxfaExport.h"
#include "platform/data/Recordset.h"

namespace qxfa {

class QXFA_EXPORT TpsADOData {
public:
    TpsADOData() = delete;
    // The field's value on its record set's current row; Null for a null value.
    // plat::DataError when the record set has no current row.
    static plat::Variant GetFieldValue(const plat::RecordsetField &field);
};

} // namespace qxfa
