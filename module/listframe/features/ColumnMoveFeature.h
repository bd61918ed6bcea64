#pragma once
// Moving columns: the operator drags titles to move columns (not the frozen ones, nor the
// selection column, which stays first). Off by default; it has no action or menu item.

#include "module/listframe/ListFrameFeature.h"

namespace duredoz::listframe {

class TColumnMoveFeature : public TListFrameFeature {
    Q_OBJECT
public:
    explicit TColumnMoveFeature(TBaseListFrame &frame);

    bool enabled() const;
    void setEnabled(bool on);
};

} // namespace duredoz::listframe
