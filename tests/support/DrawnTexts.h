#pragma once
// The texts a widget draws, as its painting hands them to the paint engine: what the
// operator reads, independent of fonts and pixels.

#include <QStringList>

class QWidget;

namespace testsupport {

// Renders w (and its children) once and returns every text drawn, in the order drawn; a
// text in several scripts may come in several pieces.
QStringList drawnTexts(QWidget *w);

} // namespace testsupport
