// The find dialog, built at run time in the main form's font.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/ui/Application.h"
#include "platform/ui/Graphics.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace duredoz {

using namespace listframe;

namespace {

// a × b ÷ c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) { return int(std::lround(double(a) * double(b) / double(c))); }

} // namespace

// The mean width over the 52 Latin letters, rounded down, and the full text height: an extent of
// 338 by 16 gives 6 by 16.
QSize GetAveCharSize(const plat::Canvas &Canvas)
{
    const QSize extent = Canvas.textExtent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_qs);
    return QSize(extent.width() / 52, extent.height());
}

TqxFindDialog::TqxFindDialog(QObject *AOwner)
    : QObject(AOwner)
{
    // Made without an owner, so the destructor has to delete it.
    FForm = new plat::Form();
    if (plat::Application *app = plat::Application::instance(); app && app->mainForm()) {
        QWidget *main = app->mainForm();
        auto *mainForm = qobject_cast<plat::Form *>(main);
        FForm->setFormFont(mainForm ? mainForm->formFont() : plat::Font(main->font()));
    }
    // Measured only after the font is set, because every size and position below scales with it.
    const QSize units = GetAveCharSize(FForm->canvas());
    const int w = units.width(), h = units.height();
    // Horizontal units are quarters of the mean letter width, vertical ones eighths of the text
    // height: with letters 7 by 16, horz(180) is 315 and vert(14) is 28.
    auto horz = [w](int n) { return MulDiv(n, w, 4); };
    auto vert = [h](int n) { return MulDiv(n, h, 8); };

    FForm->setBorderStyle(plat::BorderStyle::Dialog);
    FForm->setCaption(u"查找"_qs);
    FForm->setPosition(plat::FormPosition::ScreenCenter);
    const int clientWidth = horz(180);

    auto *findLabel = new QLabel(u"查找内容"_qs, FForm);
    findLabel->adjustSize();
    findLabel->move(horz(8), vert(12));

    FFindEdit = new QLineEdit(FForm);
    FFindEdit->setMaxLength(255);
    FFindEdit->setGeometry(horz(48), vert(12) - 4, horz(124), FFindEdit->sizeHint().height());
    FFindEdit->selectAll();

    auto *scopeLabel = new QLabel(u"查找范围"_qs, FForm);
    scopeLabel->adjustSize();
    // QRect's bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it before the gap.
    scopeLabel->move(horz(8), FFindEdit->geometry().bottom() + 1 + 16);

    FScopeBox = new TqxComboBoxValue(FForm);
    FScopeBox->SetStyle(TqxComboBoxValue::csDropDownList);
    FScopeBox->SetDropDownCount(24);
    FScopeBox->setGeometry(horz(48), FFindEdit->geometry().bottom() + 1 + 12, horz(124),
                           FScopeBox->sizeHint().height());

    const int buttonTop = FScopeBox->geometry().bottom() + 1 + 15;
    FFindButton = new plat::Button(u"查找"_qs, FForm);
    FFindButton->setGeometry(horz(63), buttonTop, horz(50), vert(14));
    FFindButton->setDefaultButton(true);
    FFindButton->onClick = {this, &TqxFindDialog::FindClick};
    FCancelButton = new plat::Button(u"取消"_qs, FForm);
    FCancelButton->setGeometry(horz(117), buttonTop, horz(50), vert(14));
    FCancelButton->setCancel(true);
    FCancelButton->setModalResult(plat::mrCancel);

    // The height follows from the controls stacked above, so it is set last.
    FForm->setClientSize(clientWidth, FCancelButton->geometry().bottom() + 1 + 13);
    FFindEdit->setFocus();
}

// The controls are children of the form and go with it.
TqxFindDialog::~TqxFindDialog() { delete FForm; }

void TqxFindDialog::AddScope(const QString &Value, const QString &Caption) { FScopeBox->AddItemValue(Caption, Value); }

void TqxFindDialog::Execute()
{
    FFindEdit->setFocus();
    FForm->showModal();
}

// A box without a value gives an empty string, which DoFind cannot read as a column number and so
// takes as all searchable columns.
QString TqxFindDialog::Scope() const
{
    const plat::Variant v = FScopeBox->Value();
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// Selects the scope with this value. If none matches, the first entry is taken and the search text
// cleared, so SetFindText has to be called before this.
void TqxFindDialog::SetScope(const QString &v)
{
    FScopeBox->SetValue(plat::Variant(v));
    if (FScopeBox->ItemIndex() < 0 && FScopeBox->Items().count() > 0) {
        FScopeBox->SetItemIndex(0);
        FFindEdit->clear();
    }
}

QString TqxFindDialog::FindText() const { return trimBlanks(FFindEdit->text()); }

void TqxFindDialog::SetFindText(const QString &v) { FFindEdit->setText(v); }

// Passes the dialog to OnFind, which reads scope and text from it. Nothing here closes the form,
// so the user can search on from the record just found.
void TqxFindDialog::FindClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (OnFind.assigned())
        OnFind(this);
}

} // namespace duredoz
