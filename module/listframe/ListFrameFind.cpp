// The find dialog and the search over the list.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Graphics.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <memory>

namespace duredoz {

using namespace listframe;

namespace {

// a × b ÷ c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) { return int(std::lround(double(a) * double(b) / double(c))); }

bool isNumeric(plat::DataType t)
{
    switch (t) {
    case plat::DataType::SmallInt:
    case plat::DataType::Integer:
    case plat::DataType::LargeInt:
    case plat::DataType::Word:
    case plat::DataType::Float:
    case plat::DataType::Currency:
    case plat::DataType::BCD:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Find dialog -----------------------------------------------------------------------

QSize GetAveCharSize(const plat::Canvas &Canvas)
{
    const QSize extent = Canvas.textExtent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_qs);
    return QSize(extent.width() / 52, extent.height());
}

TqxFindDialog::TqxFindDialog(QObject *AOwner)
    : QObject(AOwner)
{
    FForm = new plat::Form();
    if (plat::Application *app = plat::Application::instance(); app && app->mainForm()) {
        QWidget *main = app->mainForm();
        auto *mainForm = qobject_cast<plat::Form *>(main);
        FForm->setFormFont(mainForm ? mainForm->formFont() : plat::Font(main->font()));
    }
    const QSize units = GetAveCharSize(FForm->canvas());
    const int w = units.width(), h = units.height();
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

    FForm->setClientSize(clientWidth, FCancelButton->geometry().bottom() + 1 + 13);
    FFindEdit->setFocus();
}

TqxFindDialog::~TqxFindDialog() { delete FForm; }

void TqxFindDialog::AddScope(const QString &Value, const QString &Caption) { FScopeBox->AddItemValue(Caption, Value); }

void TqxFindDialog::Execute()
{
    FFindEdit->setFocus();
    FForm->showModal();
}

QString TqxFindDialog::Scope() const
{
    const plat::Variant v = FScopeBox->Value();
    return v.isNullOrEmpty() ? QString() : v.toString();
}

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

void TqxFindDialog::FindClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (OnFind.assigned())
        OnFind(this);
}

// --- Searching the list ----------------------------------------------------------------

bool TBaseListFrame::FindEnabled() const { return m_acFind->onExecute().assigned(); }

void TBaseListFrame::SetFindEnabled(bool v)
{
    if (v == FindEnabled())
        return;
    m_acFind->setOnExecute(v ? plat::Action::Handler(this, &TBaseListFrame::acFindExecute) : plat::Action::Handler());
}

bool TBaseListFrame::IsSearchable(const plat::ColumnEh *Column) const
{
    return Column->visible() && Column->fieldName().compare(u"_Select", Qt::CaseInsensitive) != 0
           && Column->fieldName().compare(StatusField, Qt::CaseInsensitive) != 0;
}

void TBaseListFrame::acFindExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QList<plat::ColumnEh *> &columns = m_DBGridEh1->columns()->list();
    if (!hasRecords(m_dsData->dataSet()) || columns.isEmpty())
        return;
    const std::unique_ptr<TqxFindDialog> dialog = std::make_unique<TqxFindDialog>(this);
    for (int i = 0; i < columns.size(); ++i) {
        if (IsSearchable(columns[i]))
            dialog->AddScope(QString::number(i), columns[i]->title()->caption());
    }
    TqxComboBoxValue *scopes = dialog->ScopeBox();
    if (scopes->Items().count() > 1) {
        scopes->Values().insert(0, u"All"_qs);
        scopes->Items().insert(0, u"<全部>"_qs);
    }
    // Text first: a remembered scope no longer offered empties the text again.
    dialog->SetFindText(FFindText);
    dialog->SetScope(FFindColumn);
    dialog->OnFind = {this, &TBaseListFrame::DoFind};
    dialog->Execute();
}

void TBaseListFrame::DoFind(TqxFindDialog *Dialog)
{
    FFindColumn = Dialog->Scope();
    FFindText = trimBlanks(Dialog->FindText());
    bool isIndex = false;
    int index = FFindColumn.toInt(&isIndex);
    if (!isIndex)
        index = -1;
    if (FFindText.isEmpty())
        return;

    plat::DataSet *ds = m_dsData->dataSet();
    if (!hasRecords(ds))
        return;
    struct Searched {
        plat::ColumnEh *column;
        const plat::Field *numeric;
    };
    QList<Searched> searched;
    const QList<plat::ColumnEh *> &columns = m_DBGridEh1->columns()->list();
    auto add = [&searched](plat::ColumnEh *c) {
        const plat::Field *f = c->field();
        searched.append({c, f && isNumeric(f->dataType()) ? f : nullptr});
    };
    if (index < 0) {
        for (plat::ColumnEh *c : columns) {
            if (IsSearchable(c))
                add(c);
        }
    } else if (index < columns.size()) {
        add(columns[index]);
    }

    plat::ControlsDisabled noRepaint(ds);
    const int start = ds->recNo();
    const int count = ds->recordCount();
    int i = start + 1 > count ? 1 : start + 1;
    while (i != start) {
        ds->setRecNo(i);
        for (const Searched &s : searched) {
            // The plain value finds 1234.5 also where the grid shows 1,234.50.
            if (s.column->displayText().contains(FFindText)
                || (s.numeric && !s.numeric->isNull() && s.numeric->asString().contains(FFindText)))
                return;
        }
        i = i + 1 > count ? 1 : i + 1;
    }
    ds->setRecNo(start);
}

void TBaseListFrame::acFindUpdate(QObject *Sender)
{
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    a->setEnabled(hasRecords(m_dsData->dataSet()) && a->onExecute().assigned());
}

} // namespace duredoz
