/*
 * Makes the widgets the portfolio dialogs are put together from. The helpers take designed
 * measures and scale them through Px themselves, so callers must not scale them beforehand. New
 * widgets are created with the given parent, which owns them under Qt's rules. Apart from these,
 * ReportError turns a caught exception into an error box.
 */
#include "module/combi/CombiWidgets.h"

#include "platform/data/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

namespace duredoz {

int Px(int designed)
{
    return plat::Screen::scaled(designed);
}

QRect Px(const QRect &designed)
{
    return QRect(Px(designed.x()), Px(designed.y()), Px(designed.width()), Px(designed.height()));
}

QWidget *NewPanel(QWidget *parent, const char *name, int height)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QLatin1String(name));
    if (height > 0)
        p->setFixedHeight(Px(height));
    return p;
}

QPixmap DialogBitmap()
{
    // A stack of coloured ledger sheets: drawn, so that no image file has to travel along.
    QPixmap pm(38, 47);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sheets[] = {QColor(0x9c, 0xb8, 0xd8), QColor(0x6f, 0x9a, 0xc9), QColor(0x2f, 0x6b, 0xb0)};
    // Each sheet lies 4 to the right of and 5 below the one before. The last runs from (10, 12) to
    // (34, 45), which still fits the 38 by 47 picture.
    for (int i = 0; i < 3; ++i) {
        const QRectF r(2 + i * 4, 2 + i * 5, 24, 33);
        p.setPen(QPen(QColor(0x20, 0x3a, 0x60), 1));
        p.setBrush(sheets[i]);
        p.drawRoundedRect(r, 2, 2);
    }
    p.setPen(QPen(Qt::white, 1.5));
    for (int y = 20; y <= 38; y += 5)
        p.drawLine(QPointF(14, y + 0.5), QPointF(30, y + 0.5));
    p.setPen(QPen(QColor(0xd0, 0x30, 0x30), 2));
    p.drawLine(QPointF(16, 43), QPointF(36, 43));
    return pm;
}

QLabel *NewDialogPicture(QWidget *parent, const QRect &geometry)
{
    auto *l = new QLabel(parent);
    l->setGeometry(Px(geometry));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Scaled to the label's size, so the geometry has to be set first.
    l->setPixmap(DialogBitmap().scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
}

QLabel *NewDialogCaption(QWidget *parent, const QString &text, const QRect &designed)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lbl_Caption"));
    plat::Font font = plat::makeFont(QStringLiteral("宋体"), 12);
    font.setBold(true);
    l->setFont(font);
    l->move(Px(designed.x()), Px(designed.y()));
    // The font must be set by now, as adjustSize measures the text with it. The resize then takes
    // the larger of measured and designed size.
    l->adjustSize();
    l->resize(qMax(Px(designed.width()), l->width()), qMax(Px(designed.height()), l->height()));
    return l;
}

plat::Button *NewDialogButton(QWidget *parent, const char *name, const QString &caption, bool ok)
{
    auto *b = new plat::Button(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(b->style()->standardIcon(ok ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCancelButton));
    b->setFixedSize(Px(73), Px(25));
    return b;
}

QLabel *NewLabel(const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->move(Px(x), Px(y));
    l->adjustSize();
    return l;
}

QFrame *NewBevel(QWidget *parent, const QRect &geometry)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(Px(geometry));
    return f;
}

// The stretch in front of the buttons takes the spare width. In the chooser, designed 310 wide,
// spacing is 197 - 109 - 73 = 15, the right margin 310 - 197 - 73 = 40 and the bottom margin 48 -
// 15 - 25 = 8; top 15, button height 25 and bottom 8 add up to the panel's 48.
void AnchorButtons(QWidget *panel, const QList<QWidget *> &buttons, int top, int spacing, int rightMargin,
                   int bottomMargin)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, Px(top), Px(rightMargin), Px(bottomMargin));
    row->setSpacing(Px(spacing));
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b, 0, Qt::AlignBottom);
}

void ReportError(const std::exception &e)
{
    // A DataError carries its text as a string of its own; for other exceptions the bytes of
    // what() are read as UTF-8.
    const auto *de = dynamic_cast<const plat::DataError *>(&e);
    const QString text = de ? de->message() : QString::fromUtf8(e.what());
    const QString title = plat::Application::instance() ? plat::Application::instance()->title() : QString();
    plat::messageBox(text, title, plat::mbOk | plat::mbIconError);
}

} // namespace duredoz
