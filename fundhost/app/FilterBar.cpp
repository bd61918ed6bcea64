/*
 * Lays out captions and controls in one horizontal row whose last item stays a stretch. addChoice
 * and addDate each put the caption in first and then the control, through add, which inserts
 * before that stretch.
 */
#include "fundhost/app/FilterBar.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Screen.h"

#include <QHBoxLayout>
#include <QLabel>

namespace fundhost::app {

FilterBar::FilterBar(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("pnlFilter"));
    m_row->setContentsMargins(plat::Screen::scaled(16), plat::Screen::scaled(6), plat::Screen::scaled(16),
                              plat::Screen::scaled(6));
    // Must be in the row before the first add(): on an empty layout count() - 1 would be -1.
    m_row->addStretch(1);
}

TqxComboBoxValue *FilterBar::addChoice(const QString &caption, const QString &name, int minWidth)
{
    addCaption(caption);
    auto *box = new TqxComboBoxValue(this);
    box->setObjectName(name);
    box->SetStyle(TqxComboBoxValue::csDropDownList);
    box->SetDropDownCount(16);
    box->setMinimumWidth(plat::Screen::scaled(minWidth));
    add(box);
    return box;
}

plat::DateTimePicker *FilterBar::addDate(const QString &caption, const QString &name)
{
    addCaption(caption);
    auto *date = new plat::DateTimePicker(this);
    date->setObjectName(name);
    add(date);
    return date;
}

void FilterBar::addCaption(const QString &caption)
{
    if (caption.isEmpty())
        return;
    // A caption ending in "：" starts a group of its own.
    if (m_row->count() > 1 && caption.endsWith(u'：'))
        m_row->insertSpacing(m_row->count() - 1, plat::Screen::scaled(16));
    // With a label, a box and the stretch in the row (count 3), the gap goes in at 2 and this
    // label at 3, behind the gap.
    add(new QLabel(caption, this));
}

void FilterBar::add(QWidget *w)
{
    // Before the stretch that keeps the row's rest empty.
    m_row->insertWidget(m_row->count() - 1, w);
}

} // namespace fundhost::app
