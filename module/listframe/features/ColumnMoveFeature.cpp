#include "module/listframe/features/ColumnMoveFeature.h"

#include "module/listframe/Base_ListFrame.h"
#include "platform/ui/DBGridEh.h"

namespace duredoz::listframe {

TColumnMoveFeature::TColumnMoveFeature(TBaseListFrame &frame) : TListFrameFeature(frame) {}

// The grid keeps the setting; the selection column refuses to move by itself.
bool TColumnMoveFeature::enabled() const { return frame().DBGridEh1()->columnMoving(); }

void TColumnMoveFeature::setEnabled(bool on) { frame().DBGridEh1()->setColumnMoving(on); }

} // namespace duredoz::listframe
