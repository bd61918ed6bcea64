#pragma once
// The reader of column descriptions ("Width=30;Title=选择;Checkbox=true;Index=0"), apart
// from any grid: it turns the text into the settings it asks for, which
// TBaseListFrame::ApplyColumnSpec then gives a column. Needs Qt Core only.

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace duredoz::listframe {

struct ColumnSpecItem {
    enum Kind { Width, Title, Alignment, WordWrap, Checkboxes, AutoWidth, Index };
    Kind kind = Width;
    // Width: pixels at 96 dots per inch, none where the value is no number (the current
    // width stays, scaled all the same). Index: the position asked for, not yet checked
    // against the grid's column count.
    std::optional<int> number;
    QString text;                      // Title, as read (Latin letters in upper case)
    bool flag = false;                 // WordWrap, Checkboxes, AutoWidth
    Qt::Alignment alignment;           // Alignment
};

// The items of Spec that change something, in the order written: items split at ";" when
// there is one, else at ","; the text read in upper case (Latin letters); items without "=",
// with an empty value, an unknown key, a Boolean or index that is not one, or an alignment
// naming no side are left out.
QList<ColumnSpecItem> ParseColumnSpec(const QString &Spec);

} // namespace duredoz::listframe
