#pragma once
// Small pieces the portfolio windows share: the dialogs' decorative picture and the
// separator line.

#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace duredoz {

// The 38 by 47 picture at the top left of the dialogs, shown scaled proportionally into a
// label of the given size.
QPixmap DialogBitmap();
QLabel *NewDialogPicture(QWidget *parent, const QRect &geometry);

// A sunken horizontal line at the given place.
QFrame *NewBevel(QWidget *parent, const QRect &geometry);

} // namespace duredoz

#include <exception>

namespace duredoz {

// The default error report for an error that ended a step: the error's text in an error box
// captioned with the application's title.
void ReportError(const std::exception &e);

} // namespace duredoz

#include <QList>

namespace plat { class Button; }

namespace duredoz {

// Lays out a bottom panel's buttons in a row held against its right edge, as buttons
// anchored to the right and bottom edges stay when the window is resized.
void AnchorButtons(QWidget *panel, const QList<QWidget *> &buttons, int top, int spacing, int rightMargin,
                   int bottomMargin);

} // namespace duredoz
