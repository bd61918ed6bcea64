/*
 * Pairs the entries of a combo box with a second list of values, purely by position. A change of
 * the caption list rebuilds the entries through repopulate; a change of the value list rebuilds
 * nothing and is read at the next Value or SetValue.
 */
#include "hostlibs/qxlib/TqxComboBoxValue.h"

#include <QSignalBlocker>

TqxComboBoxValue::TqxComboBoxValue(QWidget *parent)
    : QComboBox(parent)
{
    // The platform's value combo boxes are pick-lists unless told otherwise.
    setEditable(false);
    connect(&m_items, &plat::StringList::changed, this, &TqxComboBoxValue::repopulate);
}

TqxComboBoxValue::~TqxComboBoxValue() = default;

void TqxComboBoxValue::repopulate()
{
    const int before = currentIndex();
    {
        // clear() and addItems() move the current index on the way. Listeners get one signal
        // afterwards, and only if the index ended elsewhere.
        const QSignalBlocker quiet(this);
        clear();
        addItems(m_items.items());
        if (m_itemHeight > 0) {
            for (int i = 0; i < count(); ++i)
                setItemData(i, QSize(0, m_itemHeight), Qt::SizeHintRole);
        }
        // With nothing selected, before is -1, which passes the test and undoes the selection
        // QComboBox makes when an empty box gets entries.
        setCurrentIndex(before < count() ? before : -1);
    }
    if (currentIndex() != before)
        emit currentIndexChanged(currentIndex());
}

void TqxComboBoxValue::AddItemValue(const QString &caption, const QString &value)
{
    // The value goes in first, so it is already there when the caption's entry appears.
    m_values.add(value);
    m_items.add(caption);
}

plat::Variant TqxComboBoxValue::Value() const
{
    const int i = currentIndex();
    if (i < 0 || i >= m_values.count())
        return plat::Variant();
    return plat::Variant(m_values.at(i));
}

void TqxComboBoxValue::SetValue(const plat::Variant &v)
{
    int found = -1;
    if (!v.isNullOrEmpty()) {
        const QString text = v.toString();
        // Only the part both lists share is searched, so a hit has a caption and a value.
        const int n = std::min(m_values.count(), count());
        for (int i = 0; i < n; ++i) {
            if (m_values.at(i) == text) {
                found = i;
                break;
            }
        }
    }
    setCurrentIndex(found);
}

void TqxComboBoxValue::SetItemIndex(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TqxComboBoxValue::SetStyle(TComboBoxStyle style)
{
    setEditable(style == csDropDown);
}

void TqxComboBoxValue::SetItemHeight(int pixels)
{
    m_itemHeight = std::max(0, pixels);
    for (int i = 0; i < count(); ++i)
        setItemData(i, m_itemHeight > 0 ? QVariant(QSize(0, m_itemHeight)) : QVariant(), Qt::SizeHintRole);
}
