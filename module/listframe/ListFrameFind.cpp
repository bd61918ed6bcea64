// Searching the list: the find action and the search over the shown cells.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Graphics.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <memory>
#include <vector>

namespace duredoz {

using namespace listframe;

namespace {

// Whether every character of Text can stand in a number's text as a field gives it: digits,
// signs, point, grouping, exponent, the words for values no decimal holds (NaN, INF) and the
// format's own characters. A text that cannot is in no such cell.
bool numberTextCanHold(QStringView text, QStringView format)
{
    const QStringView numberCharacters(u"0123456789+-.,eENaIF");
    for (QChar c : text) {
        if (!numberCharacters.contains(c) && !format.contains(c))
            return false;
    }
    return true;
}

// One searched column's test of a record: whether the text occurs in the cell's display text
// or, for a numeric field that is not null, in its plain value text. Each kind of cell is
// reached as cheaply as it allows, with the answer its display text would give:
// - plain text fields: the stored text itself;
// - numbers: only when the text can occur in a number's text at all, and only those whose
//   texts can have as long a run of digits as the text has, then formatted;
// - code lists, dates and the rest: once per distinct value.
// A record is named by its position in the data set (RecNo) and by its row in the record set.
class CellSearch {
public:
    CellSearch(plat::DataSet &ds, const plat::ColumnEh *column, const QString &text)
        : m_column(column), m_field(column->field()), m_text(text)
    {
        if (!m_field || !ds.recordset())
            return; // no data, no text
        const plat::Recordset &rs = *ds.recordset();
        m_rsColumn = rs.field(m_field->fieldName()).column();
        const plat::DataType type = m_field->dataType();
        const bool numeric = isNumeric(type);
        m_plain = numeric && numberTextCanHold(text, {});
        if (!column->keyList()->isEmpty() && !column->pickList()->isEmpty())
            m_display = Display::ByValue; // the caption of the field's code
        else if (numeric)
            m_display = numberTextCanHold(text, m_field->displayFormat()) ? Display::Formatted : Display::Never;
        else if (type == plat::DataType::WideString || type == plat::DataType::Guid)
            m_display = Display::Stored;
        else
            m_display = Display::ByValue;
        m_textValues = type == plat::DataType::WideString || type == plat::DataType::Guid;
        if (m_display == Display::Formatted || (m_display == Display::Never && m_plain))
            skipShortNumbers(rs, text);
    }

    bool never() const { return m_display == Display::Never && !m_plain; }

    // Record recNo of the data set, the row `row` of its record set rs.
    bool matches(const plat::Recordset &rs, int recNo, plat::Bookmark row)
    {
        switch (m_display) {
        case Display::Never:
            if (m_digitsBelow > 0 && tooShort(rs.storedValueOf(row, m_rsColumn)))
                return false;
            break;
        case Display::Stored:
            if (rs.storedValueOf(row, m_rsColumn).text.contains(m_text))
                return true;
            break;
        case Display::Formatted: {
            if (m_digitsBelow > 0 && tooShort(rs.storedValueOf(row, m_rsColumn)))
                return false;
            // One value read for both texts, the shown one and the plain one; the shown one
            // as the grid forms it (a value the format cannot take shows nothing).
            const plat::Variant v = m_field->valueAt(recNo);
            QString shown;
            try {
                shown = m_field->format(v);
            } catch (const plat::DataError &) {
            }
            if (shown.contains(m_text))
                return true;
            // Without a display format the plain text is the one just searched.
            return m_plain && !m_field->displayFormat().isEmpty() && plainTextHolds(v);
        }
        case Display::ByValue:
            // The display text depends on the stored value alone.
            if (m_textValues) {
                const plat::StoredValue stored = rs.storedValueOf(row, m_rsColumn);
                if (stored.isNull()) {
                    if (m_nullMatches < 0)
                        m_nullMatches = m_column->displayTextAt(recNo).contains(m_text) ? 1 : 0;
                    if (m_nullMatches > 0)
                        return true;
                    break;
                }
                const QStringView t = stored.text;
                const QString key = QString::fromRawData(t.data(), t.size()); // no copy for the look-up
                auto it = m_seenTexts.constFind(key);
                if (it == m_seenTexts.constEnd())
                    it = m_seenTexts.insert(t.toString(), m_column->displayTextAt(recNo).contains(m_text));
                if (it.value())
                    return true;
            } else {
                // A number's plain text, too, depends on its value alone.
                const plat::Variant v = rs.valueOf(row, m_rsColumn);
                auto it = m_seen.constFind(v);
                if (it == m_seen.constEnd())
                    it = m_seen.insert(v, m_column->displayTextAt(recNo).contains(m_text)
                                              || (m_plain && plainTextHolds(m_field->valueAt(recNo))));
                return it.value();
            }
            break;
        }
        return m_plain && plainTextHolds(m_field->valueAt(recNo));
    }

private:
    // A text with a run of n digits is in no text of a number whose texts have shorter runs
    // only: the field says up to which magnitude that holds. Numbers below it are then
    // passed over unread, and the whole column when its range is below it.
    void skipShortNumbers(const plat::Recordset &rs, const QString &text)
    {
        constexpr int MaxIntegerDigits = 38;
        const int run = plat::longestDigitRun(text);
        const QList<int> bounds = run > 0 ? m_field->digitRunBounds(MaxIntegerDigits) : QList<int>();
        int below = 0;
        while (below < bounds.size() && bounds[below] < run)
            ++below;
        m_digitsBelow = below - 1; // every value below 10^m_digitsBelow
        if (m_digitsBelow <= 0)
            return;
        const auto [lo, hi] = rs.columnRange(m_rsColumn);
        if (lo.isNull() || (tooShort(lo) && tooShort(hi))) {
            m_display = Display::Never;
            m_plain = false;
        }
    }
    bool tooShort(const plat::Variant &v)
    {
        const plat::Decimal d = v.toDecimal();
        return tooShort(d.units(), d.scale());
    }
    bool tooShort(const plat::StoredValue &v)
    {
        switch (v.kind) {
        case plat::StoredValue::Kind::Null: return true; // shows nothing
        case plat::StoredValue::Kind::Integer: return tooShort(v.integer, 0);
        case plat::StoredValue::Kind::Decimal: return tooShort(v.units, v.scale);
        default: return false;
        }
    }
    // |units| / 10^scale below 10^m_digitsBelow. A column keeps one scale: its limit is
    // worked out once.
    bool tooShort(plat::Int128 units, int scale)
    {
        if (scale != m_limitScale) {
            m_limitScale = scale;
            const int digits = m_digitsBelow + scale;
            m_limit = -1; // beyond every 128-bit magnitude
            if (digits <= 38) {
                m_limit = 1;
                for (int i = 0; i < digits; ++i)
                    m_limit *= 10;
            }
        }
        return m_limit < 0 || (units < m_limit && units > -m_limit);
    }

    // The plain value finds 1234.5 also where the grid shows 1,234.50.
    bool plainTextHolds(const plat::Variant &v) const
    {
        return !v.isNullOrEmpty() && m_field->plainText(v).contains(m_text);
    }

    enum class Display { Never, Stored, Formatted, ByValue };
    const plat::ColumnEh *m_column;
    const plat::Field *m_field;
    QString m_text;
    int m_rsColumn = -1;
    Display m_display = Display::Never;
    bool m_plain = false;
    bool m_textValues = false; // a text field, read without a copy
    int m_digitsBelow = 0;     // numbers below 10^m_digitsBelow cannot hold the text; 0: none known
    int m_limitScale = -1;     // the scale m_limit is for
    plat::Int128 m_limit = 0;  // 10^m_digitsBelow in units of that scale; -1: above every value
    QHash<plat::Variant, bool> m_seen;
    QHash<QString, bool> m_seenTexts;
    int m_nullMatches = -1; // not known yet
};

// The first record from the one after Start round to the one before it that a search
// matches (0 for none). The records just after Start are tried in the data set's order, where
// a frequent text is found at once; the rest are read in the storage's order (a sorted list
// would visit the storage at random) and their matches taken in the data set's order.
int FindRecord(plat::DataSet &ds, int Start, std::vector<CellSearch> &Searched)
{
    constexpr int InOrder = 2048;
    const plat::RecordsetPtr rs = ds.recordset();
    const int count = ds.recordCount();
    auto following = [count](int i) { return i + 1 > count ? 1 : i + 1; };
    auto matches = [&](int recNo, plat::Bookmark row) {
        for (CellSearch &s : Searched) {
            if (s.matches(*rs, recNo, row))
                return true;
        }
        return false;
    };
    if (Searched.empty() || count < 2)
        return 0;
    int i = following(Start);
    for (int tried = 0; i != Start && tried < InOrder; i = following(i), ++tried) {
        if (matches(i, rs->bookmarkAt(i)))
            return i;
    }
    if (i == Start)
        return 0;

    // The storage row of every record, and the record of every storage row (0: not listed).
    std::vector<int> rowOf(std::size_t(count) + 1, -1);
    std::vector<int> recordOf(std::size_t(rs->storageRowCount()), 0);
    for (int r = 1; r <= count; ++r) {
        const auto row = std::size_t(rs->bookmarkAt(r));
        if (row >= recordOf.size())
            recordOf.resize(row + 1, 0);
        rowOf[std::size_t(r)] = int(row);
        recordOf[row] = r;
    }
    // Storage rows in ascending order.
    std::vector<bool> matched(recordOf.size(), false);
    for (std::size_t row = 0; row < recordOf.size(); ++row) {
        if (const int r = recordOf[row])
            matched[row] = matches(r, plat::Bookmark(row));
    }
    for (; i != Start; i = following(i)) {
        if (matched[std::size_t(rowOf[std::size_t(i)])])
            return i;
    }
    return 0;
}

} // namespace

// --- Searching the list ----------------------------------------------------------------

bool TBaseListFrame::FindEnabled() const { return d->m_acFind->onExecute().assigned(); }

void TBaseListFrame::SetFindEnabled(bool v)
{
    if (v == FindEnabled())
        return;
    d->m_acFind->setOnExecute(v ? plat::Action::Handler(this, &TBaseListFrame::acFindExecute) : plat::Action::Handler());
}

bool TBaseListFrame::IsSearchable(const plat::ColumnEh *Column) const
{
    return Column->visible() && Column->fieldName().compare(u"_Select", Qt::CaseInsensitive) != 0
           && Column->fieldName().compare(StatusField, Qt::CaseInsensitive) != 0;
}

void TBaseListFrame::acFindExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QList<plat::ColumnEh *> &columns = d->m_DBGridEh1->columns()->list();
    if (!hasRecords(d->m_dsData->dataSet()) || columns.isEmpty())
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
    dialog->SetFindText(d->FFindText);
    dialog->SetScope(d->FFindColumn);
    dialog->OnFind = {this, &TBaseListFrame::DoFind};
    dialog->Execute();
}

void TBaseListFrame::DoFind(TqxFindDialog *Dialog)
{
    d->FFindColumn = Dialog->Scope();
    d->FFindText = trimBlanks(Dialog->FindText());
    bool isIndex = false;
    int index = d->FFindColumn.toInt(&isIndex);
    if (!isIndex)
        index = -1;
    if (d->FFindText.isEmpty())
        return;

    plat::DataSet *ds = d->m_dsData->dataSet();
    if (!hasRecords(ds))
        return;
    std::vector<CellSearch> searched;
    const QList<plat::ColumnEh *> &columns = d->m_DBGridEh1->columns()->list();
    auto add = [&](plat::ColumnEh *c) {
        CellSearch s(*ds, c, d->FFindText);
        if (!s.never())
            searched.push_back(std::move(s));
    };
    if (index < 0) {
        for (plat::ColumnEh *c : columns) {
            if (IsSearchable(c))
                add(c);
        }
    } else if (index < columns.size()) {
        add(columns[index]);
    }

    if (const int found = FindRecord(*ds, ds->recNo(), searched)) {
        plat::ControlsDisabled noRepaint(ds);
        ds->setRecNo(found);
    }
}

void TBaseListFrame::acFindUpdate(QObject *Sender)
{
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    a->setEnabled(hasRecords(d->m_dsData->dataSet()) && a->onExecute().assigned());
}

} // namespace duredoz
