#include "module/listframe/features/ListFrameFeatures.h"

#include "module/listframe/features/ColumnLayoutFeature.h"
#include "module/listframe/features/ColumnMoveFeature.h"
#include "module/listframe/features/CopyRowsFeature.h"
#include "module/listframe/features/ExportFeature.h"
#include "module/listframe/features/PrintFeature.h"
#include "module/listframe/features/TotalsFeature.h"

namespace duredoz::listframe {

QList<TListFrameFeature *> MakeFeatures(TBaseListFrame &frame)
{
    return {
        new TCopyRowsFeature(frame),     // 复制选中行
        new TExportFeature(frame),       // 导出…
        new TPrintFeature(frame),        // 打印…, 打印预览…, 导出 PDF…
        new TColumnLayoutFeature(frame), // 恢复默认列, the layout kept per user
        new TTotalsFeature(frame),       // the totals row
        new TColumnMoveFeature(frame),   // titles that drag to move columns
    };
}

} // namespace duredoz::listframe
