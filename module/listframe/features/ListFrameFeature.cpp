/*
 * Gives the hooks of a list frame's features defaults that do nothing, so that a feature overrides
 * just those it reacts to. Requests in the other direction, to make the menu items or to look at
 * them again, go through insides() to the frame's private object.
 */
#include "module/listframe/features/ListFrameFeature.h"

#include "module/listframe/Base_ListFrame_p.h"

namespace duredoz::listframe {

TListFrameFeature::TListFrameFeature(TBaseListFrame &frame) : QObject(&frame), m_frame(frame) {}

void TListFrameFeature::makeItems(TListFrameFeatureItems &) {}

bool TListFrameFeature::showsItems() const { return false; }

void TListFrameFeature::dataChanged(TDataChange) {}

void TListFrameFeature::keySelected(const plat::Variant &, bool) {}

void TListFrameFeature::selectionCleared() {}

void TListFrameFeature::columnsChanged() {}

void TListFrameFeature::keepSettings() {}

void TListFrameFeature::exporting(TListSnapshot &, bool) {}

TBaseListFramePrivate &TListFrameFeature::insides() const { return *m_frame.d; }

void TListFrameFeature::needItems() { insides().makeFeatureItems(); }

void TListFrameFeature::itemsChanged() { insides().featureItemsChanged(); }

} // namespace duredoz::listframe
