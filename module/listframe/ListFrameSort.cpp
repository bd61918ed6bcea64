// Sorting by title clicks and the column-visibility menu.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/qxFunctions.h"
#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

namespace duredoz {

using namespace listframe;

// --- Sorting and column visibility -----------------------------------------------------

void TBaseListFrame::SetSortEnabled(bool v)
{
    // Switching sorting off only removes the title buttons and their handler; the present order
    // and the sort markers are not touched here.
    if (v == d->m_SortEnabled)
        return;
    d->m_SortEnabled = v;
    d->m_DBGridEh1->setDefaultTitleButton(v);
    if (v)
        d->m_DBGridEh1->onTitleBtnClick = {this, &TBaseListFrame::GridTitleBtnClick};
    else
        d->m_DBGridEh1->onTitleBtnClick.clear();
}

void TBaseListFrame::SetColVisibility(bool v)
{
    if (v == d->m_ColVisibility)
        return;
    d->m_ColVisibility = v;
    plat::PopupMenu *menu = d->m_DBGridEh1->popupMenu();
    if (v) {
        // Another frame's GridPopup counts as installed: the method decides, not the object.
        if (menu && !menu->onPopup.isMethod<TBaseListFrame>(&TBaseListFrame::GridPopup)) {
            // The earlier handler is kept for GridPopup to call first. The test above keeps
            // GridPopup from being stored as its own predecessor, which would make it call itself
            // without end.
            d->FOldPopup = menu->onPopup;
            menu->onPopup = {this, &TBaseListFrame::GridPopup};
        }
        return;
    }
    // While sorting is on GridPopup stays and only passes the popup on.
    if (menu && !d->m_SortEnabled)
        menu->onPopup = d->FOldPopup;
    // Looked up without creating it, so a menu that never showed the entry gets none now; a
    // missing menu gives null as well.
    if (plat::MenuItem *show = AddMenuPath(menu, u"显示"_qs, false, {})) {
        plat::MenuItem *parent = show->parentItem();
        const int at = parent ? parent->indexOf(show) : -1;
        // The separator above is hidden together with the entry so that no stray line remains. An
        // index above 0 also implies that parent is not null, since without a parent it is -1.
        if (at > 0 && parent->item(at - 1)->isSeparator())
            parent->item(at - 1)->setVisible(false);
        // Hidden rather than deleted: GridPopup finds the entry again by its caption and shows it.
        show->setVisible(false);
    }
}

void TBaseListFrame::GridTitleBtnClick(QObject *Sender, int ACol, plat::ColumnEh *Column)
{
    Q_UNUSED(Sender);
    Q_UNUSED(ACol);
    plat::MouseCapture capture(this);
    if (!Column || !Column->field())
        return;
    // The key is read before sorting because record numbers change with the order; locating it
    // afterwards keeps the operator on the same record.
    const plat::Variant key = GetCurrentKey();
    SortByColumn(Column->grid(), Column->fieldName());
    plat::DataSet *ds = d->m_dsData->dataSet();
    if (!key.isNull() && isOpen(ds))
        d->locateKey(ds, key);
}

void TBaseListFrame::SortByColumn(plat::DBGridEh *Grid, const QString &FieldName)
{
    if (FieldName.isEmpty() || !Grid)
        return;
    plat::DataSet *ds = Grid->dataSet();
    if (!isAdoDataSet(ds) || !ds->active())
        return;
    // The last marked column in index order decides; the clicked one reverses its marker.
    QString direction = u" ASC"_qs;
    const QList<plat::ColumnEh *> &columns = Grid->columns()->list();
    // A newly clicked column takes over the direction of the marked one: with Name marked Down, a
    // click on Date sorts Date DESC, and a second click turns it to ASC. With no marker at all the
    // sort is ASC.
    for (const plat::ColumnEh *c : columns) {
        plat::SortMarker marker = c->title()->sortMarker();
        if (marker == plat::SortMarker::None)
            continue;
        if (c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            marker = marker == plat::SortMarker::Up ? plat::SortMarker::Down : plat::SortMarker::Up;
        direction = marker == plat::SortMarker::Up ? u" ASC"_qs : u" DESC"_qs;
    }
    ds->setSort(GroupedSort(FieldName + direction));
    const plat::SortMarker marker = direction == u" DESC" ? plat::SortMarker::Down : plat::SortMarker::Up;
    // Markers are taken off the other columns, since a leftover one further right would decide the
    // direction at the next click.
    for (plat::ColumnEh *c : columns)
        c->title()->setSortMarker(c->fieldName().compare(FieldName, Qt::CaseInsensitive) == 0 ? marker
                                                                                             : plat::SortMarker::None);
}

// Puts the group fields, always ascending, before the wanted sort, so records stay grouped
// whichever title is clicked. Group fields "Dept;Type" and the sort "Date DESC" give "Dept ASC,
// Type ASC, Date DESC"; blank pieces are dropped, and with no group fields the sort stands alone.
QString TBaseListFrame::GroupedSort(const QString &FieldSort) const
{
    QStringList keys;
    for (const QString &f : StrToArray(QString(d->m_SortGroupFields).replace(u';', u',').replace(u'|', u','), u","_qs))
        if (const QString field = trimBlanks(f); !field.isEmpty())
            keys << field + u" ASC"_qs;
    if (FieldSort.isEmpty())
        return keys.join(u", "_qs);
    keys << FieldSort;
    return keys.join(u", "_qs);
}

void TBaseListFrame::GridPopup(QObject *Sender)
{
    // The earlier handler runs first, so the separator's place is worked out on the menu as that
    // handler leaves it.
    if (d->FOldPopup.assigned())
        d->FOldPopup(Sender);
    if (!d->m_ColVisibility)
        return;
    plat::PopupMenu *menu = d->m_DBGridEh1->popupMenu();
    plat::MenuItem *show = AddMenuPath(menu, u"显示"_qs, true, {});
    if (!show)
        return;
    show->setVisible(true);
    plat::MenuItem *parent = show->parentItem();
    const int at = parent->indexOf(show);
    // A first entry needs no separator. At index 3 with no separator above, the new one takes
    // index 3 and the entry moves to 4; the next popup finds it there and adds no second one.
    if (at > 0) {
        if (plat::MenuItem *before = parent->item(at - 1); before->caption() == u"-")
            before->setVisible(true);
        else
            parent->insert(at, new plat::MenuItem(menu, u"-"_qs));
    }
    const QList<plat::ColumnEh *> &columns = d->m_DBGridEh1->columns()->list();
    for (int i = 0; i < columns.size(); ++i) {
        plat::MenuItem *item = AddMenuPath(menu, u"显示|"_qs + columns[i]->title()->caption(), true,
                                           {this, &TBaseListFrame::ColumnMenuClick});
        if (item) {
            // The tag carries the column's index to ColumnMenuClick. It is written anew at each
            // popup, as entries are reused while columns may have moved.
            item->setTag(i);
            item->setChecked(columns[i]->visible());
        }
    }
}

void TBaseListFrame::ColumnMenuClick(QObject *Sender)
{
    plat::MouseCapture capture(this);
    auto *item = qobject_cast<plat::MenuItem *>(Sender);
    if (!item || item->tag() < 0 || !item->menu())
        return;
    // The grid comes from the menu and not from this frame, because frames can share a menu whose
    // entries were set up by another one.
    auto *grid = qobject_cast<plat::DBGridEh *>(item->menu()->popupComponent());
    if (!grid || item->tag() >= grid->columns()->count())
        return;
    const QList<plat::ColumnEh *> &columns = grid->columns()->list();
    // The check mark still shows the state from when the menu opened, so a checked entry means
    // hide. Hiding needs another visible column.
    if (item->checked()) {
        bool another = false;
        for (int i = 0; i < columns.size() && !another; ++i)
            another = i != item->tag() && columns[i]->visible();
        if (!another)
            return; // the last visible column stays
    }
    columns[item->tag()]->setVisible(!item->checked());
}

// Follows a path such as "A|B" down from the menu's root, one level per piece, and returns the
// last entry. It gives null for no menu, an empty path or, unless CanCreate is set, a missing
// level.
plat::MenuItem *TBaseListFrame::AddMenuPath(plat::PopupMenu *Menu, const QString &Path, bool CanCreate,
                                            const plat::MenuItem::Handler &OnClick)
{
    const QString path = trimBlanks(Path);
    if (!Menu || path.isEmpty())
        return nullptr;
    const QStringList pieces = StrToArray(path, u"|"_qs);
    if (pieces.isEmpty())
        return nullptr;
    plat::MenuItem *level = Menu->items();
    for (const QString &piece : pieces) {
        level = FindOrAddMenuItem(level, piece, CanCreate);
        if (!level)
            return nullptr;
    }
    // Only the last level gets the handler, and an entry that already existed has its old one
    // replaced, even by an empty one.
    level->setOnClick(OnClick);
    return level;
}

plat::MenuItem *TBaseListFrame::FindOrAddMenuItem(plat::MenuItem *Parent, const QString &Caption, bool CanCreate)
{
    if (!Parent || Caption.isEmpty())
        return nullptr;
    if (plat::MenuItem *found = Parent->find(Caption))
        return found;
    if (!CanCreate)
        return nullptr;
    // The menu is the owner when there is one, so entries at every depth share one owner;
    // otherwise the parent entry is.
    QObject *owner = Parent->menu() ? static_cast<QObject *>(Parent->menu()) : static_cast<QObject *>(Parent);
    auto *item = new plat::MenuItem(owner, Caption);
    Parent->add(item);
    return item;
}

} // namespace duredoz
