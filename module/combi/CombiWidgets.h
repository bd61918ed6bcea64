#pragma once
// Small pieces the portfolio windows share: panels, the dialogs' picture, caption and
// buttons, labels and separator lines at their designed places, the button row held
// against a panel's right edge, and the default report of an error that ended a step.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPixmap>

#include <exception>

namespace plat {
class Button;
}

namespace duredoz {

// The windows are designed at 96 dots per inch; their measures grow with the screen's, as
// their fonts do. Every helper below takes designed measures.
int Px(int designed);
QRect Px(const QRect &designed);

// A panel of a fixed height (0: any), named.
QWidget *NewPanel(QWidget *parent, const char *name, int height);

// The 38 by 47 picture at the top left of the dialogs, shown scaled proportionally into a
// label of the given size.
QPixmap DialogBitmap();
QLabel *NewDialogPicture(QWidget *parent, const QRect &geometry);
// The dialogs' bold caption label at its designed place, grown when its text needs more.
QLabel *NewDialogCaption(QWidget *parent, const QString &text, const QRect &designed);
// The dialogs' 73 by 25 buttons with a glyph; ok chooses the glyph.
plat::Button *NewDialogButton(QWidget *parent, const char *name, const QString &caption, bool ok);

// A label at a place, as wide and high as its text needs.
QLabel *NewLabel(const QString &text, QWidget *parent, int x, int y);
// A sunken horizontal line at the given place.
QFrame *NewBevel(QWidget *parent, const QRect &geometry);

// Lays out a bottom panel's buttons in a row held against its right edge, as buttons
// anchored to the right and bottom edges stay when the window is resized.
void AnchorButtons(QWidget *panel, const QList<QWidget *> &buttons, int top, int spacing, int rightMargin,
                   int bottomMargin);

// The default error report for an error that ended a step: the error's text in an error box
// captioned with the application's title.
void ReportError(const std::exception &e);

} // namespace duredoz
