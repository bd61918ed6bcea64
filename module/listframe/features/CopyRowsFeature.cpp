/*
 * Puts rows of the list on the clipboard in two forms at once, tab-separated text and an HTML
 * table. Both forms get their record numbers from rowsToCopy() and their columns from
 * ExportedColumns(), so they hold the same cells in the same order. They differ in how text is
 * kept from being read as something else: the plain form passes it through DefusedText, the HTML
 * form marks the cell as text.
 */
#include "module/listframe/features/CopyRowsFeature.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/ListExport.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <QStringList>

namespace duredoz::listframe {

namespace {

// A cell of tab-separated text as spreadsheets paste it: quoted when it holds a tab, a
// line break or a quote.
QString tabField(const QString &text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'"'))
        return text;
    QString quoted = text;
    // Quotes inside are doubled before the outer ones go on: a"b becomes "a""b".
    quoted.replace(u"\""_qs, u"\"\""_qs);
    return u'"' + quoted + u'"';
}

} // namespace

TCopyRowsFeature::TCopyRowsFeature(TBaseListFrame &frame)
    : TActionFeature(frame, {"acCopyRows", "NacCopyRows", u"复制选中行"_qs, 13})
{
}

void TCopyRowsFeature::setEnabled(bool on)
{
    if (on != enabled())
        show(on);
}

void TCopyRowsFeature::update(plat::Action &action)
{
    action.setEnabled(hasRecords(frame().dsData()->dataSet())); // copying needs a row
}

std::vector<int> TCopyRowsFeature::rowsToCopy() const
{
    plat::DataSet *ds = frame().dsData()->dataSet();
    std::vector<int> rows;
    if (!hasRecords(ds))
        return rows;
    // Ticked rows count only with multi-selection on and a record set to find their positions in.
    if (frame().MultiSelect() && frame().Selects()->Count() > 0 && isAdoDataSet(ds)) {
        const TListSnapshot snapshot(*frame().DBGridEh1()); // the rows in the list's order
        rows = frame().SelectedPositions(*snapshot.recordset());
    }
    // Also reached when rows are ticked but none yields a position, so with records present there
    // is always a row to copy.
    if (rows.empty())
        rows.push_back(ds->recNo());
    return rows;
}

QString TCopyRowsFeature::rowsText() const
{
    const std::vector<int> rows = rowsToCopy();
    if (rows.empty())
        return QString();
    const QList<plat::ColumnEh *> columns = ExportedColumns(*frame().DBGridEh1());
    QStringList lines;
    QStringList cells;
    // Defused first and quoted second, so that an added apostrophe ends up inside the quotes.
    for (const plat::ColumnEh *c : columns)
        cells << tabField(DefusedText(c->title()->caption()));
    lines << cells.join(u'\t');
    for (int recNo : rows) {
        cells.clear();
        for (const plat::ColumnEh *c : columns) {
            const QString text = c->displayTextAt(recNo);
            // Number columns skip DefusedText, so that they still paste as numbers.
            cells << tabField(c->showsNumber() ? text : DefusedText(text));
        }
        lines << cells.join(u'\t');
    }
    // The last line is ended too, so the text is whole lines.
    return lines.join(u'\n') + u'\n';
}

QString TCopyRowsFeature::rowsHtml() const
{
    const std::vector<int> rows = rowsToCopy();
    if (rows.empty())
        return QString();
    const QList<plat::ColumnEh *> columns = ExportedColumns(*frame().DBGridEh1());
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
            // The displayed text is escaped, so a cell holding < or & cannot break the table.
            html += (number ? u"<td align=\"right\">"_qs : u"<td"_qs + asText + u'>') + c->displayTextAt(recNo).toHtmlEscaped()
                  + u"</td>"_qs;
        }
        html += u"</tr>"_qs;
    }
    return html + u"</table></body></html>"_qs;
}

void TCopyRowsFeature::execute(QObject *sender)
{
    Q_UNUSED(sender);
    // Checked here as well as in update(), because execute() is public and can be called without
    // the action; an empty list leaves the clipboard as it was.
    if (!hasRecords(frame().dsData()->dataSet()))
        return;
    plat::Clipboard::setTextAndHtml(rowsText(), rowsHtml());
}

} // namespace duredoz::listframe
