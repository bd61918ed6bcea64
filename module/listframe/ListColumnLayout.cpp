#include "module/listframe/ListColumnLayout.h"

#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <QHash>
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

// Columns are told apart by field name without regard to case, and by their occurrence
// when several show the same field.
QString columnName(const plat::ColumnEh *c, QHash<QString, int> &seen)
{
    const QString field = c->fieldName().toCaseFolded();
    const int n = seen[field]++;
    return n == 0 ? field : field + u'#' + QString::number(n);
}

} // namespace

QString SaveColumnLayout(const plat::DBGridEh &Grid)
{
    const int ppi = plat::Screen::pixelsPerInch();
    QJsonArray columns;
    TColumnLayoutSort sort;
    for (const plat::ColumnEh *c : Grid.columns()->list()) {
        if (c->fieldName().isEmpty())
            continue;
        QJsonObject o;
        o.insert(FieldKey, c->fieldName());
        o.insert(WidthKey, c->width() * 96 / ppi);
        o.insert(VisibleKey, c->visible());
        columns.append(o);
        // As sorting reads the markers: the last marked column decides.
        if (c->title()->sortMarker() != plat::SortMarker::None)
            sort = {c->fieldName(), c->title()->sortMarker() == plat::SortMarker::Down};
    }
    QJsonObject layout;
    layout.insert(LayoutVersion, 1);
    layout.insert(ColumnsKey, columns);
    if (!sort.field.isEmpty()) {
        layout.insert(SortKey, sort.field);
        layout.insert(DescendingKey, sort.descending);
    }
    return QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact));
}

TColumnLayoutSort RestoreColumnLayout(plat::DBGridEh &Grid, const QString &Layout)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Layout.toUtf8());
    if (!doc.isObject() || !doc.object().value(ColumnsKey).isArray())
        return {};
    const QJsonObject layout = doc.object();

    struct Entry {
        int rank;
        int width;
        bool visible;
    };
    QHash<QString, Entry> entries;
    QHash<QString, int> seenInLayout;
    int rank = 0;
    for (const QJsonValue &v : layout.value(ColumnsKey).toArray()) {
        const QJsonObject o = v.toObject();
        const QString field = o.value(FieldKey).toString();
        if (field.isEmpty())
            continue;
        const int n = seenInLayout[field.toCaseFolded()]++;
        const QString name = n == 0 ? field.toCaseFolded() : field.toCaseFolded() + u'#' + QString::number(n);
        entries.insert(name, {rank++, o.value(WidthKey).toInt(-1), o.value(VisibleKey).toBool(true)});
    }

    // Widths and visibility.
    QList<plat::ColumnEh *> columns = Grid.columns()->list();
    QHash<const plat::ColumnEh *, int> ranks;
    QHash<QString, int> seen;
    for (plat::ColumnEh *c : std::as_const(columns)) {
        if (c->fieldName().isEmpty())
            continue;
        const auto it = entries.constFind(columnName(c, seen));
        if (it == entries.constEnd())
            continue;
        if (it->width > 0)
            c->setWidth(plat::Screen::scaled(it->width));
        c->setVisible(it->visible);
        ranks.insert(c, it->rank);
    }
    if (!columns.isEmpty() && std::none_of(columns.cbegin(), columns.cend(), [](const plat::ColumnEh *c) { return c->visible(); }))
        columns.constFirst()->setVisible(true);

    // Order, behind the frozen columns: a column the layout does not name stays after the
    // one before it.
    const int frozen = std::clamp(Grid.frozenCols(), 0, int(columns.size()));
    struct Place {
        plat::ColumnEh *column;
        double rank;
    };
    QList<Place> movable;
    double last = -1;
    for (int i = frozen; i < columns.size(); ++i) {
        const auto it = ranks.constFind(columns[i]);
        if (it != ranks.constEnd())
            last = *it;
        movable.append({columns[i], it != ranks.constEnd() ? double(*it) : last + 0.5});
    }
    std::stable_sort(movable.begin(), movable.end(), [](const Place &a, const Place &b) { return a.rank < b.rank; });
    for (int i = 0; i < movable.size(); ++i)
        movable[i].column->setIndex(frozen + i);

    // The sort markers.
    TColumnLayoutSort sort{layout.value(SortKey).toString(), layout.value(DescendingKey).toBool()};
    bool found = false;
    for (plat::ColumnEh *c : Grid.columns()->list()) {
        const bool sorts = !found && !sort.field.isEmpty() && c->fieldName().compare(sort.field, Qt::CaseInsensitive) == 0;
        found = found || sorts;
        c->title()->setSortMarker(sorts ? (sort.descending ? plat::SortMarker::Down : plat::SortMarker::Up)
                                        : plat::SortMarker::None);
    }
    if (!found)
        sort = {};
    return sort;
}

} // namespace duredoz
