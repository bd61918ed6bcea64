/*
 * Turns a grid's column layout into compact JSON and applies such a text to a grid again. Saving
 * walks the layout in order, so a column's place is its index in the array, and then adds the sort
 * if a title carries a marker. Restoring splits the entries: those of frozen columns are applied
 * to the columns directly, the others go to the grid in one call, and the sort markers are set
 * last. Both directions share the key names below, so a renamed key is no longer found in texts
 * saved before.
 */
#include "module/listframe/ListColumnLayout.h"

#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>


namespace duredoz {

namespace {

const QString LayoutVersion = QStringLiteral("v");
const QString ColumnsKey = QStringLiteral("columns");
const QString FieldKey = QStringLiteral("field");
const QString WidthKey = QStringLiteral("width");
const QString VisibleKey = QStringLiteral("visible");
const QString SortKey = QStringLiteral("sort");
const QString DescendingKey = QStringLiteral("descending");

} // namespace

QString SaveColumnLayout(const plat::DBGridEh &Grid)
{
    const int ppi = plat::Screen::pixelsPerInch();
    QJsonArray columns;
    for (const plat::ColumnLayoutEh &c : Grid.columnLayout()) {
        QJsonObject o;
        o.insert(FieldKey, c.fieldName);
        // Integer division drops the fraction: at 120 dots per inch a width of 101 is kept as 80
        // (9696 / 120 = 80.8).
        o.insert(WidthKey, c.width * 96 / ppi);
        o.insert(VisibleKey, c.visible);
        columns.append(o);
    }
    QJsonObject layout;
    layout.insert(LayoutVersion, 1);
    layout.insert(ColumnsKey, columns);
    // As sorting reads the markers: the last marked column decides.
    for (const plat::ColumnEh *c : Grid.columns()->list()) {
        if (c->title()->sortMarker() != plat::SortMarker::None && !c->fieldName().isEmpty()) {
            layout.insert(SortKey, c->fieldName());
            layout.insert(DescendingKey, c->title()->sortMarker() == plat::SortMarker::Down);
        }
    }
    return QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact));
}

TColumnLayoutSort RestoreColumnLayout(plat::DBGridEh &Grid, const QString &Layout)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Layout.toUtf8());
    if (!doc.isObject() || !doc.object().value(ColumnsKey).isArray())
        return {};
    const QJsonObject layout = doc.object();

    // The frozen columns keep their places (the operator cannot move them either); they
    // take their widths and visibility.
    const QList<plat::ColumnEh *> frozen = Grid.visibleColumns().mid(0, qMax(0, Grid.frozenCols()));
    // The frozen columns are listed before anything is applied, since hiding one in the loop would
    // change which columns stand first. The lower bound of 0 matters too: mid() takes a negative
    // length as the whole rest of the list.
    QList<plat::ColumnLayoutEh> columns;
    for (const QJsonValue &v : layout.value(ColumnsKey).toArray()) {
        const QJsonObject o = v.toObject();
        // A missing width, or one of 0 or less, ends up as -1 in the entry, and a pinned column
        // then keeps the width it has. A missing visibility counts as visible.
        const int width = o.value(WidthKey).toInt(-1);
        const plat::ColumnLayoutEh c{o.value(FieldKey).toString(), width > 0 ? plat::Screen::scaled(width) : -1,
                                     o.value(VisibleKey).toBool(true)};
        const auto pinned = std::find_if(frozen.cbegin(), frozen.cend(), [&c](const plat::ColumnEh *f) {
            return f->fieldName().compare(c.fieldName, Qt::CaseInsensitive) == 0;
        });
        if (pinned == frozen.cend()) {
            columns.append(c);
        } else {
            if (c.width >= 0)
                (*pinned)->setWidth(c.width);
            (*pinned)->setVisible(c.visible);
        }
    }
    Grid.setColumnLayout(columns);
    // A list shows at least one column, as the column menu keeps one.
    const QList<plat::ColumnEh *> &all = Grid.columns()->list();
    if (!all.isEmpty() && Grid.visibleColumns().isEmpty())
        all.constFirst()->setVisible(true);

    TColumnLayoutSort sort{layout.value(SortKey).toString(), layout.value(DescendingKey).toBool()};
    bool found = false;
    for (plat::ColumnEh *c : all) {
        // Only the first column of the sort's field gets a marker, even when two columns show the
        // same field. All others are cleared, so no marker from before the restore stays behind.
        const bool sorts = !found && !sort.field.isEmpty() && c->fieldName().compare(sort.field, Qt::CaseInsensitive) == 0;
        found = found || sorts;
        c->title()->setSortMarker(sorts ? (sort.descending ? plat::SortMarker::Down : plat::SortMarker::Up)
                                        : plat::SortMarker::None);
    }
    // The caller must not be told to sort by a field that no column of this grid has.
    if (!found)
        sort = {};
    return sort;
}

} // namespace duredoz
