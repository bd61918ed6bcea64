#pragma once
// The features every list frame holds. Adding a feature is a class of its own (a
// TListFrameFeature in this folder) and one line in MakeFeatures.

#include <QList>

namespace duredoz {
class TBaseListFrame;
namespace listframe {
class TListFrameFeature;

// The frame's features, children of the frame, in the order of their items in its popup menu.
QList<TListFrameFeature *> MakeFeatures(TBaseListFrame &frame);

} // namespace listframe
} // namespace duredoz
