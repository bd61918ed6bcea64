// Multi-selection: the check-box column, the mouse rules, select-all and pruning on reload.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/DBGridEh.h"

#include <algorithm>

namespace duredoz {

using namespace listframe;

// --- Multi-selection -------------------------------------------------------------------

void TBaseListFrame::SetMultiSelect(bool v)
{
    // Without this early return, a repeated call with true would replace the selection list and
    // shift the frozen columns a second time.
    if (v == MultiSelect())
        return;
    // The anchor is a record number from which Shift+click spans a range; -1 means none is set.
    d->FAnchorRecNo = -1;
    plat::DBGridEh *grid = d->m_DBGridEh1;
    if (v) {
        d->FSelects = std::make_unique<TVariantList>();
        plat::ColumnEh *column = FindColumn(SelectField, true);
        ApplyColumnSpec(column, u"Width=30;Title=选择;Checkbox=true;Index=0"_qs);
        column->onGetCellParams = {this, &TBaseListFrame::SelectCellParams};
        column->setMovable(false); // stays first when the operator may move columns
        grid->onTitleClick = {this, &TBaseListFrame::SelectTitleClick};
        grid->onMouseDown = {this, &TBaseListFrame::GridMouseDown};
        // The same data columns stay frozen beside the new first column.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() + 1);
        // The record that is current when the mode goes on becomes the first selected one; a null
        // key leaves the selection empty. FSelects has to exist by now.
        const plat::Variant key = GetCurrentKey();
        if (!key.isNull())
            d->addSelected(key);
    } else {
        d->FSelects.reset();
        d->FSelected.clear();
        // A handler is cleared only while it is still this frame's, so one that somebody else has
        // installed since then survives.
        if (grid->onTitleClick.belongsTo(this))
            grid->onTitleClick.clear();
        if (grid->onMouseDown.belongsTo(this))
            grid->onMouseDown.clear();
        if (plat::ColumnEh *column = FindColumn(SelectField, false))
            grid->columns()->remove(column);
        // Takes back the one column added when the mode went on: 3 frozen columns become 2 again,
        // and 0 stays 0.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() - 1);
    }
    grid->invalidate();
}

void TBaseListFrame::ValidateSelection()
{
    if (!MultiSelect())
        return;
    plat::DataSet *ds = d->m_dsData->dataSet();
    // Keys can only be looked up in an open data set and with key fields named, so otherwise
    // nothing stays selected.
    if (!isOpen(ds) || d->m_LookField.isEmpty()) {
        d->clearSelected();
        return;
    }
    // Every key located in one pass over the records, not one pass per key.
    QList<plat::Variant> keys;
    keys.reserve(d->FSelects->Count());
    for (int i = 0; i < d->FSelects->Count(); ++i)
        keys.append(d->FSelects->Get(i));
    const QList<int> found = ds->locateAll(d->FKeyFields->items().join(u';'), keys, plat::loCaseInsensitive);
    // Keys are judged from the last to the first; the record a key was found at is current
    // while OnCanSelect judges it, and the last one found stays current (RefreshData then
    // relocates to its own key).
    QList<bool> keep(keys.size(), false);
    int lastFound = 0;
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        if (found[i] == 0)
            continue;
        // Because the loop runs downwards, this ends as the record of the first key found. With
        // keys found at 4, 0 and 9 it is set to 9, skips the 0 (not found) and ends at 4.
        lastFound = found[i];
        if (d->m_OnCanSelect.assigned())
            ds->setRecNo(found[i]);
        keep[i] = CanSelectKey(keys[i]);
    }
    // Without a handler the loop moved nothing, so a single move here leaves the same record
    // current as the loop would have.
    if (lastFound > 0 && !d->m_OnCanSelect.assigned())
        ds->setRecNo(lastFound);
    // Nothing was lost or refused, so the list is left alone; an empty selection leaves here too.
    if (!keep.contains(false))
        return;
    // The keys were copied out above, so the list can be emptied and refilled with the kept ones
    // in their old order.
    d->clearSelected();
    d->FSelected.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keep[i])
            d->addSelected(keys[i]);
    }
}

bool TBaseListFrame::CanSelectKey(const plat::Variant &Key)
{
    // Each key is accepted unless OnCanSelect sets the flag to false.
    bool canSelect = true;
    if (d->m_OnCanSelect.assigned())
        d->m_OnCanSelect(Key, canSelect);
    return canSelect;
}

// Walks the clone from wherever the caller placed it up to and including position Last, adding the
// accepted keys; a negative Last means up to the end. With Last 12, record 12 is still taken and
// 13 stops the walk. Keys are added to what is already selected, so callers start from an empty
// selection.
void TBaseListFrame::AppendAccepted(plat::DataSet *DataSet, plat::Recordset &Clone, int Last)
{
    while (!Clone.eof()) {
        // As unsigned, the codes for an unknown position end the walk too.
        if (Last >= 0 && unsigned(Clone.absolutePosition()) > unsigned(Last))
            break;
        const plat::Variant key = ReadKeyValue(DataSet, &Clone);
        if (CanSelectKey(key))
            d->addSelected(key);
        Clone.moveNext();
    }
}

// The tick is not stored in any cell but worked out from the selection at each call, which is why
// the mouse handlers invalidate the grid after a change.
void TBaseListFrame::SelectCellParams(QObject *Sender, bool EditMode, plat::ColCellParamsEh &Params)
{
    Q_UNUSED(Sender);
    Q_UNUSED(EditMode);
    if (!MultiSelect())
        return;
    Params.checkboxState = d->isSelected(GetCurrentKey()) ? plat::CheckBoxState::Checked : plat::CheckBoxState::Unchecked;
}

// Works as a switch: if anything is selected, the click clears it all, otherwise it selects every
// accepted record. With 3 of 200 ticked, the first click leaves none and the second takes all that
// are accepted.
void TBaseListFrame::SelectTitleClick(QObject *Sender, plat::ColumnEh *Column)
{
    Q_UNUSED(Sender);
    if (!MultiSelect() || !Column || Column->fieldName() != SelectField)
        return;
    d->FAnchorRecNo = -1;
    if (d->FSelects->Count() > 0) {
        d->clearSelected();
        d->m_DBGridEh1->invalidate();
        return;
    }
    plat::DataSet *ds = d->m_dsData->dataSet();
    if (isAdoDataSet(ds) && ds->active()) {
        // The record set's own order under its filter; the grid does not scroll.
        const plat::RecordsetPtr rs = ds->recordset();
        const plat::RecordsetPtr clone = rs->clone(plat::LockType::ReadOnly);
        clone->setSort(QString());
        // The filter is copied so that records the grid does not show are not selected along with
        // the rest.
        clone->setFilter(rs->filter());
        if (clone->recordCount() > 0) {
            clone->moveFirst();
            AppendAccepted(ds, *clone, -1);
        }
    }
    d->m_DBGridEh1->invalidate();
}

// A press in the check-box column, with any button, or Ctrl+left elsewhere toggles one record.
// Shift+left selects a range, and a plain left press selects one record or, with m_MultiSelectEx,
// toggles it. Other buttons only drop the anchor.
void TBaseListFrame::GridMouseDown(QObject *Sender, Qt::MouseButton Button, plat::ShiftState Shift, int X, int Y)
{
    Q_UNUSED(Sender);
    plat::DataSet *ds = d->m_dsData->dataSet();
    if (!hasRecords(ds) || !MultiSelect())
        return;
    plat::DBGridEh *grid = d->m_DBGridEh1;
    const plat::GridCoord cell = grid->mouseCoord(X, Y);
    if (cell.x < 0 || cell.y < grid->titleOffset())
        return; // title presses are SelectTitleClick's
    const plat::ColumnEh *column = cell.x < grid->indicatorOffset() ? nullptr : grid->cellColumn(cell.x);
    // The row is taken from the data set's current record, not from cell.y, so the grid must
    // already have moved to the pressed row.
    const int clicked = ds->recNo();
    const bool onSelect = column && column->fieldName() == SelectField;
    const bool left = Button == Qt::LeftButton;
    // The mask makes the Ctrl test exact: Ctrl+Alt+left does not match and counts as a plain left
    // press, while Ctrl+Shift+left selects a range.
    constexpr plat::ShiftState all = plat::ssShift | plat::ssAlt | plat::ssCtrl | plat::ssLeft | plat::ssRight
                                     | plat::ssMiddle | plat::ssDouble;

    if (onSelect || (left && (Shift & all) == (plat::ssCtrl | plat::ssLeft))) {
        if (!onSelect)
            d->FAnchorRecNo = clicked;
        const plat::Variant key = GetCurrentKey();
        if (!CanSelectKey(key))
            return;
        d->toggleKey(key);
    } else if (left && (Shift & plat::ssShift)) {
        // Without an anchor the first Shift+click only sets one and leaves the selection as it
        // was.
        if (d->FAnchorRecNo < 0) {
            d->FAnchorRecNo = clicked;
            return;
        }
        d->clearSelected();
        // The anchor may lie on either side of the click, and it stays put afterwards. With anchor
        // 12, a click on 5 selects 5 to 12, and a following Shift+click on 14 selects 12 to 14.
        const int low = std::min(d->FAnchorRecNo, clicked), high = std::max(d->FAnchorRecNo, clicked);
        if (isAdoDataSet(ds)) {
            // A clone in the data set's order: its positions are the record numbers.
            const plat::RecordsetPtr rs = ds->recordset();
            const plat::RecordsetPtr clone = rs->clone(plat::LockType::ReadOnly);
            clone->setFilter(rs->filter());
            clone->setSort(rs->sort());
            if (clone->setAbsolutePosition(low))
                AppendAccepted(ds, *clone, high);
        }
    } else if (left) {
        d->FAnchorRecNo = clicked;
        const plat::Variant key = GetCurrentKey();
        // Asked before anything is cleared, so a click on a refused record keeps the old
        // selection. The anchor has already moved, so such a record can still start a range.
        if (!CanSelectKey(key))
            return;
        if (d->m_MultiSelectEx) {
            d->toggleKey(key);
        } else {
            d->clearSelected();
            d->addSelected(key);
        }
    } else {
        d->FAnchorRecNo = -1;
        return;
    }
    grid->invalidate();
}

} // namespace duredoz
