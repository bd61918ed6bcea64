#pragma once
// The field definitions of the services' rowset answers.

#include "fundhost/OperatorText.h"
#include "platform/data/RowsetXml.h"

namespace fundhost {

constexpr int kAmountPrecision = 19; // every ten-thousandths value a 64-bit integer holds

inline plat::FieldInfo field(const char *name, plat::FieldType type, int maxLength = -1, bool maybeNull = true)
{
    plat::FieldInfo f;
    f.name = QLatin1String(name);
    f.type = type;
    f.maxLength = maxLength;
    f.maybeNull = maybeNull;
    if (type == plat::FieldType::Numeric) {
        f.precision = kAmountPrecision;
        f.scale = kAmountScale;
    }
    return f;
}

} // namespace fundhost
