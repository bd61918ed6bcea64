// Finding the frame's columns and configuring them from column descriptions.
#include "module/listframe/Base_ListFrame.h"

#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrameColumnSpec_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/StringList.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <optional>

namespace duredoz {

using namespace listframe;

namespace {

// Latin letters only, as column descriptions are read.
QString upperLatin(QString s)
{
    for (QChar &c : s) {
        // Characters outside a to z pass unchanged, so a caption such as 选择 survives. The whole
        // description goes through here, which is why a title "Qty" is shown as "QTY".
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return s;
}

std::optional<int> readInteger(const QString &s)
{
    // The whole text must be a number: "30px" and "30.5" give none. None is kept apart from 0,
    // which is a valid index.
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Boolean text as the platform reads it: TRUE, FALSE or a number (0 is false). NaN and the
// infinities, which Qt's reader takes for numbers, are none on the platform.
std::optional<bool> readBoolean(const QString &s)
{
    if (s.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return false;
    // Any finite number other than 0 counts as true, so "-1" and "0.5" are true, "0" is false and
    // "yes" is none.
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<bool>(v != 0) : std::nullopt;
}

} // namespace

namespace listframe {

QList<ColumnSpecItem> ParseColumnSpec(const QString &Spec)
{
    QList<ColumnSpecItem> result;
    if (Spec.isEmpty())
        return result;
    plat::StringList items;
    // A single semicolon anywhere makes commas ordinary text: "Title=A,B;Width=30" keeps "A,B" as
    // the caption, while "Title=A,B" alone is split at the comma.
    items.setDelimiter(Spec.contains(u';') ? u';' : u',');
    items.setDelimitedText(upperLatin(Spec));
    for (const QString &item : items.items()) {
        // The first "=" divides the item, so "Title=A=B" gives the caption "A=B". Blanks are
        // trimmed from the value only, not from the key.
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = trimBlanks(item.mid(eq + 1));
        if (value.isEmpty())
            continue;
        ColumnSpecItem read;
        // Shared by the Boolean keys. An unreadable value appends nothing, so the column keeps its
        // present setting instead of being switched off.
        auto flag = [&](ColumnSpecItem::Kind kind) {
            const std::optional<bool> b = readBoolean(value);
            if (!b)
                return;
            read.kind = kind;
            read.flag = *b;
            result.append(read);
        };
        if (key == u"WIDTH") {
            read.kind = ColumnSpecItem::Width;
            read.number = readInteger(value);
            result.append(read);
        } else if (key == u"TITLE") {
            read.kind = ColumnSpecItem::Title;
            read.text = value;
            result.append(read);
        } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
            // The side only has to occur in the value, so "taLeftJustify" is read as left. The
            // tests run in order, and the first match decides.
            if (value.contains(u"LEFT"))
                read.alignment = Qt::AlignLeft;
            else if (value.contains(u"RIGHT"))
                read.alignment = Qt::AlignRight;
            else if (value.contains(u"CENTER"))
                read.alignment = Qt::AlignHCenter;
            else
                continue;
            read.kind = ColumnSpecItem::Alignment;
            result.append(read);
        } else if (key == u"WORDWRAP") {
            flag(ColumnSpecItem::WordWrap);
        } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
            flag(ColumnSpecItem::Checkboxes);
        } else if (key == u"AUTOWIDTH") {
            flag(ColumnSpecItem::AutoWidth);
        } else if (key == u"INDEX") {
            read.kind = ColumnSpecItem::Index;
            read.number = readInteger(value);
            // An index without a number is dropped here, because ApplyColumnSpec dereferences it
            // unchecked. A width without one is kept, since ApplyColumnSpec has a fallback for it.
            if (read.number)
                result.append(read);
        }
    }
    return result;
}

} // namespace listframe

// --- Columns ---------------------------------------------------------------------------

plat::ColumnEh *TBaseListFrame::FindColumn(const QString &FieldName, bool CanCreate) const
{
    plat::DBGridColumnsEh *columns = d->m_DBGridEh1->columns();
    // Names are compared without regard to case, so an existing column is reused instead of a
    // second one being added for the same field.
    for (plat::ColumnEh *c : columns->list()) {
        if (c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    if (!CanCreate)
        return nullptr;
    plat::ColumnEh *c = columns->add();
    c->setFieldName(FieldName);
    c->title()->setAlignment(Qt::AlignCenter);
    return c;
}

void TBaseListFrame::ApplyColumnSpec(plat::ColumnEh *Column, const QString &Spec) const
{
    if (!Column)
        return;
    // Items take effect in the order written, so of two widths the later one stands.
    for (const ColumnSpecItem &item : ParseColumnSpec(Spec)) {
        switch (item.kind) {
        case ColumnSpecItem::Width:
            Column->setWidth(plat::Screen::scaled(item.number.value_or(Column->width())));
            break;
        case ColumnSpecItem::Title:
            Column->title()->setCaption(item.text);
            break;
        case ColumnSpecItem::Alignment:
            Column->setAlignment(item.alignment);
            break;
        case ColumnSpecItem::WordWrap:
            Column->setWordWrap(item.flag);
            break;
        case ColumnSpecItem::Checkboxes:
            Column->setCheckboxes(item.flag);
            break;
        case ColumnSpecItem::AutoWidth:
            Column->setAutoFitColWidth(item.flag);
            break;
        case ColumnSpecItem::Index:
            // With 5 columns the positions 0 to 4 are accepted, and others leave the column where
            // it is. Items after the move still reach the same column, as it is held by pointer
            // and not by position.
            if (*item.number >= 0 && *item.number < d->m_DBGridEh1->columns()->count())
                Column->setIndex(*item.number);
            break;
        }
    }
}

} // namespace duredoz
