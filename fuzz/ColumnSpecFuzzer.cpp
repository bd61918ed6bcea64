// The list frame's column descriptions over any text: read without a crash, and every item
// read is one the frame knows.

#include "fuzz/FuzzSupport.h"
#include "module/listframe/ListFrameColumnSpec_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using duredoz::listframe::ColumnSpecItem;
    const QString spec = QString::fromUtf8(fuzz::bytes(data, size));
    for (const ColumnSpecItem &item : duredoz::listframe::ParseColumnSpec(spec)) {
        if (item.kind < ColumnSpecItem::Width || item.kind > ColumnSpecItem::Index)
            fuzz::finding("an item of no known kind", spec);
        if (item.kind == ColumnSpecItem::Index && !item.number)
            fuzz::finding("an index without a number", spec);
    }
    return 0;
}
