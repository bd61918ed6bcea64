// The features a window switches on (export, copying rows): their actions and menu items,
// which rows the selection holds, and copying rows.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"


namespace duredoz {

using namespace listframe;


// --- Actions and items ------------------------------------------------------------------
// Made at the first switching on, so that a frame without features has the frame's own
// actions and items alone.

void TBaseListFrame::CreateFeatures()
{
    // m_acExport stands for the whole set: once it exists, later calls return here and no second
    // set of actions and items is made.
    if (m_acExport)
        return;
    auto makeAction = [this](const char *name, const QString &caption, int image, const plat::Action::Handler &onExecute) {
        auto *a = new plat::Action(m_ActionList1);
        a->setObjectName(QString::fromLatin1(name));
        a->setCaption(caption);
        a->setHint(caption);
        a->setImageIndex(image);
        // Hidden until its setter shows it; ExportEnabled and CopyRowsEnabled read this same flag,
        // so a new action counts as switched off.
        a->setVisible(false);
        a->setOnExecute(onExecute);
        a->setOnUpdate({this, &TBaseListFrame::acFeatureUpdate});
        return a;
    };
    m_acCopyRows = makeAction("acCopyRows", u"复制选中行"_qs, 13, {this, &TBaseListFrame::acCopyRowsExecute});
    m_acExport = makeAction("acExport", u"导出…"_qs, 14, {this, &TBaseListFrame::acExportExecute});
    m_acDefaultColumns = makeAction("acDefaultColumns", u"恢复默认列"_qs, 15, {this, &TBaseListFrame::acDefaultColumnsExecute});

    // With the find item at index 4, the separator goes to 5 and the three items to 6, 7 and 8,
    // since addItem advances the index.
    int at = m_NacFind->menuIndex() + 1; // before any item a window or "显示" added
    auto addItem = [this, &at](const char *name, plat::Action *action) {
        auto *item = new plat::MenuItem(m_PopupMenu1, action ? QString() : QStringLiteral("-"));
        item->setObjectName(QString::fromLatin1(name));
        m_PopupMenu1->items()->insert(at++, item);
        if (action)
            item->setAction(action);
        return item;
    };
    m_Nac_Sep3 = addItem("Nac_Sep3", nullptr);
    // The separator has no action to take its visibility from, so it is hidden here and from then
    // on set by UpdateFeatureItems.
    m_Nac_Sep3->setVisible(false);
    m_NacCopyRows = addItem("NacCopyRows", m_acCopyRows);
    m_NacExport = addItem("NacExport", m_acExport);
    m_NacDefaultColumns = addItem("NacDefaultColumns", m_acDefaultColumns);
}

// Shows the separator while at least one of the three actions is visible. Reads all three without
// a null check, so CreateFeatures must have run, and it has to be called again after each change
// of their visibility.
void TBaseListFrame::UpdateFeatureItems()
{
    m_Nac_Sep3->setVisible(m_acCopyRows->visible() || m_acExport->visible() || m_acDefaultColumns->visible());
}

// The action's visibility is the switch itself, with no separate flag; before CreateFeatures has
// run the pointer is null and the answer is false.
bool TBaseListFrame::ExportEnabled() const { return m_acExport && m_acExport->visible(); }

void TBaseListFrame::SetExportEnabled(bool v)
{
    // Switching off what was never on ends here, so it does not create the actions and items for
    // nothing.
    if (v == ExportEnabled())
        return;
    CreateFeatures();
    m_acExport->setVisible(v);
    UpdateFeatureItems();
}

bool TBaseListFrame::CopyRowsEnabled() const { return m_acCopyRows && m_acCopyRows->visible(); }

void TBaseListFrame::SetCopyRowsEnabled(bool v)
{
    if (v == CopyRowsEnabled())
        return;
    CreateFeatures();
    m_acCopyRows->setVisible(v);
    UpdateFeatureItems();
}

bool TBaseListFrame::ColMoveEnabled() const { return m_DBGridEh1->columnMoving(); }

// Column moving is kept by the grid alone: it has no action or menu item, so CreateFeatures is not
// needed.
void TBaseListFrame::SetColMoveEnabled(bool v) { m_DBGridEh1->setColumnMoving(v); }

// Shared update handler of the three feature actions; Sender tells which one is asking, and a
// sender that is no action is ignored.
void TBaseListFrame::acFeatureUpdate(QObject *Sender)
{
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    const plat::DataSet *ds = m_dsData->dataSet();
    // An empty list still exports its titles; copying needs a row; the columns are always
    // there to put back.
    if (a == m_acExport)
        a->setEnabled(isOpen(ds));
    else if (a == m_acCopyRows)
        a->setEnabled(hasRecords(ds));
}

// --- Selected rows ----------------------------------------------------------------------

std::vector<int> TBaseListFrame::SelectedPositions(const plat::Recordset &Rows) const
{
    // Result: the 1-based positions in Rows, ascending, of the records whose key is selected. A
    // selected key that Rows does not hold adds nothing, so the result can be shorter than the
    // selection or empty.
    std::vector<int> positions;
    if (!MultiSelect() || FSelects->Count() == 0 || m_LookField.isEmpty())
        return positions;
    // The key columns are looked up once for the record set, then used to read the key of each row
    // in the loop.
    const KeyColumns key(Rows, FKeyFields->items());
    const int n = Rows.recordCount();
    for (int p = 1; p <= n; ++p) {
        if (IsSelected(key.at(Rows, p)))
            positions.push_back(p);
    }
    return positions;
}

// --- Copying rows -----------------------------------------------------------------------

namespace {

// A cell of tab-separated text as spreadsheets paste it: quoted when it holds a tab, a
// line break or a quote.
QString tabField(const QString &text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'"'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added: 5" pipe becomes "5"" pipe".
    quoted.replace(u"\""_qs, u"\"\""_qs);
    return u'"' + quoted + u'"';
}

} // namespace

// The record numbers that both clipboard formats are built from: the selected rows if there are
// some, otherwise the current one; empty only when the data set has no records.
std::vector<int> TBaseListFrame::RowsToCopy() const
{
    plat::DataSet *ds = m_dsData->dataSet();
    std::vector<int> rows;
    if (!hasRecords(ds))
        return rows;
    if (MultiSelect() && FSelects->Count() > 0 && isAdoDataSet(ds)) {
        const TListSnapshot snapshot(*m_DBGridEh1); // the rows in the list's order
        // Positions in the snapshot are later handed to displayTextAt as record numbers, so the
        // snapshot must list the rows in the grid's order.
        rows = SelectedPositions(*snapshot.recordset());
    }
    // Reached with nothing selected, without multiple selection, for another kind of data set, or
    // when no selected key is in the list any more.
    if (rows.empty())
        rows.push_back(ds->recNo());
    return rows;
}

// One line of titles, then one line per row, each ended by a line break: two rows of three columns
// give three lines with two tabs each.
QString TBaseListFrame::SelectedRowsText() const
{
    const std::vector<int> rows = RowsToCopy();
    if (rows.empty())
        return QString();
    const QList<plat::ColumnEh *> columns = ExportedColumns(*m_DBGridEh1);
    QStringList lines;
    QStringList cells;
    for (const plat::ColumnEh *c : columns)
        cells << tabField(DefusedText(c->title()->caption()));
    lines << cells.join(u'\t');
    for (int recNo : rows) {
        cells.clear();
        for (const plat::ColumnEh *c : columns) {
            const QString text = c->displayTextAt(recNo);
            // DefusedText comes before tabField, so that the quoting is worked out on the final
            // text. Number columns skip it and go out as displayed.
            cells << tabField(c->showsNumber() ? text : DefusedText(text));
        }
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

// The same rows and columns as SelectedRowsText, as an HTML table. Cell texts are escaped rather
// than quoted, so tabs and line breaks need no treatment of their own.
QString TBaseListFrame::SelectedRowsHtml() const
{
    const std::vector<int> rows = RowsToCopy();
    if (rows.empty())
        return QString();
    const QList<plat::ColumnEh *> columns = ExportedColumns(*m_DBGridEh1);
    // Text cells as text for Excel (mso-number-format) and LibreOffice (sdnum), so that
    // 019104 stays 019104; numbers as shown, which both read as numbers.
    const QString asText = u" style=\"mso-number-format:'\\@'\" sdnum=\"2052;0;@\""_qs;
    QString html = u"<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\"><tr>"_qs;
    for (const plat::ColumnEh *c : columns)
        html += u"<th>"_qs + c->title()->caption().toHtmlEscaped() + u"</th>"_qs;
    html += u"</tr>"_qs;
    for (int recNo : rows) {
        html += u"<tr>"_qs;
        for (const plat::ColumnEh *c : columns) {
            const bool number = c->showsNumber();
            // The column decides, not the single value: a number column is aligned right without
            // the text style, while another column's cells carry it even when they hold digits
            // only.
            html += (number ? u"<td align=\"right\">"_qs : u"<td"_qs + asText + u'>') + c->displayTextAt(recNo).toHtmlEscaped()
                  + u"</td>"_qs;
        }
        html += u"</tr>"_qs;
    }
    return html + u"</table></body></html>"_qs;
}

void TBaseListFrame::acCopyRowsExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Without records both texts would be empty, so the clipboard is not touched.
    if (!hasRecords(m_dsData->dataSet()))
        return;
    plat::Clipboard::setTextAndHtml(SelectedRowsText(), SelectedRowsHtml());
}

} // namespace duredoz
