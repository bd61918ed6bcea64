/*
 * Binds a feature to its frame and gives its virtual hooks defaults that do nothing, with
 * showsItems answering false, so a derived feature overrides only what it reacts to.
 */
#include "module/listframe/ListFrameFeature.h"

namespace duredoz::listframe {

TListFrameFeature::TListFrameFeature(TBaseListFrame &frame) : m_frame(frame) {}

void TListFrameFeature::makeItems(TListFrameFeatureItems &) {}

bool TListFrameFeature::showsItems() const { return false; }

void TListFrameFeature::dataChanged(TDataChange) {}

void TListFrameFeature::keySelected(const plat::Variant &, bool) {}

void TListFrameFeature::selectionCleared() {}

void TListFrameFeature::columnsChanged() {}

void TListFrameFeature::keepSettings() {}

void TListFrameFeature::exporting(TListSnapshot &, bool) {}

} // namespace duredoz::listframe
