#pragma once
// A combo box of captions with a parallel list of values: entry i of Items() belongs to
// entry i of Values(). Both are live string lists; changing Items() repopulates the entries
// (once per update bracket), keeping the selected index while it is still in range.
// Fill it through Items()/Values() or AddItemValue, not through QComboBox's own addItem.

#include "hostlibs/qxlib/QxLibExport.h"
#include "platform/data/StringList.h"
#include "platform/data/Variant.h"

#include <QComboBox>

class QXLIB_EXPORT TqxComboBoxValue : public QComboBox {
    Q_OBJECT
public:
    enum TComboBoxStyle { csDropDown, csDropDownList };

    explicit TqxComboBoxValue(QWidget *parent = nullptr);
    ~TqxComboBoxValue() override;

    plat::StringList &Items() { return m_items; }
    const plat::StringList &Items() const { return m_items; }
    plat::StringList &Values() { return m_values; }
    const plat::StringList &Values() const { return m_values; }

    // Appends the pair at the end of both lists.
    void AddItemValue(const QString &caption, const QString &value);

    // The value of the selected entry as text; an Empty Variant when nothing is selected or
    // the entry has no value.
    plat::Variant Value() const;
    // Selects the first entry whose value equals the text of v; when none has it, nothing is
    // selected and ItemIndex() reads -1.
    void SetValue(const plat::Variant &v);

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);

    TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboBoxStyle style);

    // Rows shown when dropped down.
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int rows) { setMaxVisibleItems(rows); }

    // Height of an entry in the drop-down list in pixels; 0 leaves the style's.
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int pixels);

    void SetFocus() { setFocus(Qt::OtherFocusReason); }

private:
    void repopulate();

    plat::StringList m_items;
    plat::StringList m_values;
    int m_itemHeight = 0;
};
