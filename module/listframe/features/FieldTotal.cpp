/*
 * Keeps one field's running total, adding a value when the sign is positive and taking it out when
 * it is negative. Integers, booleans and decimals gather in scaled units and doubles in a separate
 * exact sum; value() picks between the two by isReal.
 */
#include "module/listframe/features/ListTotals_p.h"

namespace duredoz::listframe {

using plat::StoredValue;

void FieldTotal::add(const StoredValue &v, int sign)
{
    plat::Int128 delta = 0;
    switch (v.kind) {
    case StoredValue::Kind::Integer:
    case StoredValue::Kind::Boolean: delta = v.integer; break;
    case StoredValue::Kind::Decimal:
        // A column keeps one scale; should one differ, align to the larger.
        if (v.scale > scale) {
            // Units of 15 at scale 1 (1.5) become 150 when a value of scale 2 arrives.
            units = plat::Decimal(units, scale).rescaled(v.scale).units();
            scale = v.scale;
        }
        delta = v.scale == scale ? v.units : plat::Decimal(v.units, v.scale).rescaled(scale).units();
        break;
    case StoredValue::Kind::Real:
        real.add(v.real, sign);
        isReal = true;
        break;
    default: return;
    }
    units += sign > 0 ? delta : -delta;
    values += sign;
}

plat::Variant FieldTotal::value() const
{
    // Also reached when rows were taken away again, as scale and isReal keep what those rows set.
    if (values == 0)
        return plat::Variant(plat::Decimal(0, 0));
    if (isReal)
        return plat::Variant(real.value());
    return plat::Variant(plat::Decimal(units, scale));
}

} // namespace duredoz::listframe
