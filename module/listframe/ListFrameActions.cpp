// The record actions and their enabling, the verification columns, the cells' colours and
// drawing, and the grid's mouse and key events.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/host/HostHelpers.h"
#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QCursor>

#include <utility>

namespace duredoz {

using namespace listframe;

namespace {

// Both the 修改人 and the 复核人 column take their key and pick lists from this dictionary, so a stored
// user key can be shown as the dictionary's text.
const QString UserDictionary = QStringLiteral("用户列表");

} // namespace

// --- Opening and verification ----------------------------------------------------------

void TBaseListFrame::SetOnOpenNode(const TEditNodeEvent &e)
{
    // An assigned handler brings up the Open action with its separator and makes Open the default
    // item, which is what GridListDblClick looks for on a double click.
    d->m_OnOpenNode = e;
    if (d->m_OnOpenNode.assigned()) {
        d->m_acOpen->setVisible(true);
        d->m_Nac_Sep1->setVisible(true);
        d->m_NacOpen->setDefault(true);
    }
}

void TBaseListFrame::SetVerifyEnabled(bool v)
{
    // A request for true counts only when at least one mode is set. With an empty mode set it is
    // treated as false, so the modes must be assigned before verification is switched on.
    const bool effective = v && !d->m_VerifyModes.isEmpty();
    if (effective == d->m_VerifyEnabled)
        return;
    d->m_VerifyEnabled = effective;
    plat::DBGridEh *grid = d->m_DBGridEh1;
    if (d->m_VerifyEnabled) {
        plat::ColumnEh *status = FindColumn(StatusField, true);
        // The status column goes first, or second under multi-selection, where position 0 is left
        // free. The index is checked against the column count, so the column must already exist
        // when the description is applied.
        ApplyColumnSpec(status, u"Width=30;Title=状态;align=left;Index="_qs + (MultiSelect() ? u"1"_qs : u"0"_qs));
        // Keys and texts pair by position: a stored 2 is shown as 修改. Both lists must keep the
        // same length and order.
        status->keyList()->setCommaText(u"1,2,3"_qs);
        status->pickList()->setCommaText(u"新增,修改,删除"_qs);
        plat::ColumnEh *maker = FindColumn(MakerField, true);
        ApplyColumnSpec(maker, u"Width=60;Title=修改人"_qs);
        FillDictionary(UserDictionary, *maker->keyList(), *maker->pickList());
        plat::ColumnEh *verifier = FindColumn(VerifierField, true);
        ApplyColumnSpec(verifier, u"Width=60;Title=复核人"_qs);
        FillDictionary(UserDictionary, *verifier->keyList(), *verifier->pickList());
        // Only the status column joins the frozen ones.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() + 1);
    } else {
        // The columns are looked up without creating them, so one that is already gone is skipped
        // instead of being made just to be removed.
        for (const QString &name : {StatusField, MakerField, VerifierField}) {
            if (plat::ColumnEh *c = FindColumn(name, false))
                grid->columns()->remove(c);
        }
        // Takes back the one column added on switching on: 2 frozen columns become 3 and then 2
        // again. A count of 0 stays 0 both ways.
        if (grid->frozenCols() > 0)
            grid->setFrozenCols(grid->frozenCols() - 1);
    }
    d->m_acVerify->setVisible(d->m_VerifyEnabled);
    d->m_acUndo->setVisible(d->m_VerifyEnabled && d->m_VerifyModes.contains(vmUndo));
    d->m_acUnVerify->setVisible(d->m_VerifyEnabled && d->m_VerifyModes.contains(vmUnVerify));
}

void TBaseListFrame::SetVerifyModes(const TVerifyModes &v)
{
    if (v == d->m_VerifyModes)
        return;
    // The modes are stored even while verification is off. The buttons then stay as they are, and
    // SetVerifyEnabled reads the stored modes when it is switched on.
    d->m_VerifyModes = v;
    if (!d->m_VerifyEnabled)
        return;
    if (v.isEmpty()) {
        SetVerifyEnabled(false); // verification needs a mode
        return;
    }
    d->m_acUndo->setVisible(v.contains(vmUndo));
    d->m_acUnVerify->setVisible(v.contains(vmUnVerify));
}

// --- Actions ---------------------------------------------------------------------------

plat::Variant TBaseListFrame::ActionKey() const
{
    // Under multi-selection the action works on the first selected key, not on the row the cursor
    // stands on. With nothing selected the key is Null, which RunEditEvent takes as nothing to do.
    if (MultiSelect())
        return d->FSelects->Count() > 0 ? d->FSelects->Get(0) : plat::Variant::null();
    return GetCurrentKey();
}

void TBaseListFrame::RunEditEvent(const TEditNodeEvent &event, bool reloadOnTrue)
{
    if (!event.assigned())
        return;
    // The key is taken once, before the handler runs, and the same key goes to RefreshData
    // afterwards, so a handler that moves the cursor or changes the selection does not alter which
    // record the reload is given.
    const plat::Variant key = ActionKey();
    if (key.isNull())
        return;
    const bool changed = event(key);
    if (changed && reloadOnTrue)
        RefreshData(key);
}

void TBaseListFrame::acAddExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!d->m_OnAddNode.assigned())
        return;
    // A handler that returns true without storing a key makes the list reload with a Null key,
    // since nothing else supplies one here.
    plat::Variant nodeId = plat::Variant::null();
    if (d->m_OnAddNode(nodeId))
        RefreshData(nodeId);
}

void TBaseListFrame::acOpenExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Opening passes false, so the list is not reloaded even when the handler returns true. The
    // editing, deleting and verification actions pass true.
    RunEditEvent(d->m_OnOpenNode, false);
}

void TBaseListFrame::acEditExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(d->m_OnEditNode, true);
}

void TBaseListFrame::acDelExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(d->m_OnDelNode, true);
}

void TBaseListFrame::acVerifyExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(d->m_OnVerifyNode, true);
}

void TBaseListFrame::acUndoExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(d->m_OnUndoNode, true);
}

void TBaseListFrame::acUnVerifyExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RunEditEvent(d->m_OnUnVerifyNode, true);
}

void TBaseListFrame::acRefreshExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    RefreshCurrent();
}

void TBaseListFrame::acCloseExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (plat::Form *f = plat::Form::formOf(this))
        f->close();
}

void TBaseListFrame::acSelectUpdate(QObject *Sender)
{
    // The action is taken from the sender, so one handler can serve several actions. Each is
    // enabled when there are records, its own execute event is assigned and, under
    // multi-selection, at least one key is selected.
    auto *a = qobject_cast<plat::Action *>(Sender);
    if (!a)
        return;
    const plat::DataSet *ds = d->m_dsData->dataSet();
    a->setEnabled(hasRecords(ds) && a->onExecute().assigned() && (!MultiSelect() || d->FSelects->Count() > 0));
}

// --- Grid events -----------------------------------------------------------------------

void TBaseListFrame::GridDrawColumnCell(QObject *Sender, const QRect &Rect, int DataCol, plat::ColumnEh *Column,
                                        plat::GridDrawState State)
{
    Q_UNUSED(Sender);
    Q_UNUSED(DataCol);
    Q_UNUSED(State);
    plat::DBGridEh *grid = d->m_DBGridEh1;
    plat::Canvas *canvas = grid->canvas();
    if (!Column || !canvas->canPaint())
        return;
    // With 3D cells the rectangle shrinks by one pixel and the margin drops from 2 to 1, so text
    // starts 2 pixels from the cell's side either way. A flat grid takes one more pixel off the
    // vertical margin: 1 without 3D, 0 with it.
    QRect r = Rect;
    int hMargin = 2;
    if (grid->optionsEh() & plat::dghData3D) {
        r.adjust(1, 1, -1, -1);
        hMargin = 1;
    }
    const int vMargin = hMargin - (grid->flat() ? 1 : 0);

    switch (Column->kind()) {
    case plat::ColumnKind::Plain:
    case plat::ColumnKind::PickList:
    case plat::ColumnKind::KeyPickList:
    case plat::ColumnKind::Lookup: {
        const QString text = Column->displayText();
        canvas->fillRect(r);
        int flags = int(Column->alignment() & Qt::AlignHorizontal_Mask);
        // Wrapped text starts at the top so that its first lines stay visible in a low row;
        // single-line text is centred vertically.
        flags |= Column->wordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter | Qt::TextSingleLine);
        canvas->drawCellText(r.adjusted(hMargin, vMargin, -hMargin, -vMargin), text, flags, Column->showsNumber());
        break;
    }
    case plat::ColumnKind::CheckBox: {
        canvas->fillRect(r);
        // Centres a 13-pixel box along one axis: start 100 and length 20 give 100 + 10 - 6 = 104.
        // A cell shorter than 13 gives the box its whole length, so the box does not spill over.
        auto span = [](int start, int length) {
            return length < 13 ? std::pair(start, length) : std::pair(start + length / 2 - 6, 13);
        };
        const auto [left, width] = span(r.left(), r.width());
        const auto [top, height] = span(r.top(), r.height());
        const QRect box(left, top, width, height);
        // CanSelectKey is asked only for the selection column and only when a handler is assigned.
        // It is asked about the current key, so the data set must stand on the row being drawn.
        const bool refused = Column->fieldName() == SelectField && MultiSelect() && d->m_OnCanSelect.assigned()
                             && !CanSelectKey(GetCurrentKey());
        if (refused) {
            canvas->drawCheckBox(box, plat::CheckBoxState::Unchecked, false, grid->flat());
        } else {
            plat::ColCellParamsEh params;
            Column->getColCellParams(false, params);
            canvas->drawCheckBox(box, params.checkboxState, true, grid->flat());
        }
        break;
    }
    default:
        break; // the grid's drawing stands
    }
}

void TBaseListFrame::GridListDblClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The cell is found from the cursor's present position, because the event carries none. Rows
    // above titleOffset are titles, and negative coordinates lie outside the cells; neither runs
    // an action.
    const plat::GridCoord cell = d->m_DBGridEh1->mouseCoord(d->m_DBGridEh1->mapFromGlobal(QCursor::pos()));
    if (cell.x < 0 || cell.y < d->m_DBGridEh1->titleOffset())
        return;
    auto runDefault = [](plat::MenuItem *item, plat::Action *fallback) {
        // Only an item marked as default reacts. Its own action comes first, then its click
        // handler, and the passed action only when it has neither.
        if (!item->isDefault())
            return;
        if (plat::Action *a = item->action())
            a->execute();
        else if (item->onClick().assigned())
            item->onClick()(item);
        else
            fallback->execute();
    };
    runDefault(d->m_NacEdit, d->m_acEdit);
    runDefault(d->m_NacOpen, d->m_acOpen);
}

void TBaseListFrame::DBGridEh1GetCellParams(QObject *Sender, plat::ColumnEh *Column, plat::Font &AFont,
                                            QColor &Background, plat::GridDrawState State)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Column);
    plat::DataSet *ds = d->m_DBGridEh1->dataSet();
    bool selected;
    // Under multi-selection the highlight shows membership in the selection, not the grid's
    // cursor. The count is tested first, so an empty selection costs no key lookup per cell.
    if (MultiSelect())
        selected = d->FSelects->Count() > 0 && d->isSelected(GetCurrentKey());
    else
        selected = (State & plat::gdSelected) && hasRecords(ds);

    // These numbers hold red in the lowest byte: 0xF6E8DF is red DF, green E8, blue F6, a light
    // blue. Selection wins over the banding, which tints even record numbers.
    Background = plat::colorFromTColor(0xFFFFFF);
    if (selected)
        Background = plat::colorFromTColor(0xF6E8DF);
    else if (isOpen(ds) && ds->recNo() % 2 == 0)
        Background = plat::colorFromTColor(0xF0FFF5);

    AFont.setColor(plat::colorFromTColor(0));
    if (d->m_VerifyEnabled && isOpen(ds) && !ds->isEmpty()) {
        // A data set without this field, or a status of 0, leaves the font black. Other statuses
        // take their own colour where one was set, else 255, which is pure red.
        if (const plat::Field *status = ds->findField(QStringLiteral("L_XGBZ")); status && status->asInteger() != 0) {
            const auto own = d->m_StatusFontColors.constFind(int(status->asInteger()));
            AFont.setColor(own != d->m_StatusFontColors.constEnd() ? *own : plat::colorFromTColor(255));
        }
    }
    // The record set is dereferenced for the handler, so the data set must be an ADO one with
    // records before the event is raised.
    if (d->m_OnRowStyle.assigned() && hasRecords(ds) && isAdoDataSet(ds)) {
        TRowStyle style;
        d->m_OnRowStyle(*ds->recordset(), ds->recNo(), style);
        if (style.Bold)
            AFont.setBold(true);
        if (style.FontColor.isValid())
            AFont.setColor(style.FontColor);
        // The selection's background outranks the handler's, so a selected row stays recognisable.
        // The handler's font colour and bold apply to selected rows too.
        if (style.Background.isValid() && !selected)
            Background = style.Background;
    }
}

void TBaseListFrame::SetOnRowStyle(const TRowStyleEvent &e)
{
    d->m_OnRowStyle = e;
    d->m_DBGridEh1->invalidate();
}

TRowStyle TBaseListFrame::RowStyleAt(const plat::Recordset &Rows, int Position) const
{
    // Applies the status colour and the window's style to any row of a record set, without the
    // grid or its current record. Selection and banding are left out, and an invalid background
    // means none was asked for.
    TRowStyle style;
    if (d->m_VerifyEnabled) {
        if (const int c = Rows.fieldIndex(StatusField); c >= 0) {
            const qint64 status = Rows.valueAt(Position, c).toInt64();
            if (status != 0) {
                const auto own = d->m_StatusFontColors.constFind(int(status));
                style.FontColor = own != d->m_StatusFontColors.constEnd() ? *own : plat::colorFromTColor(255);
            }
        }
    }
    if (d->m_OnRowStyle.assigned()) {
        // The handler sees the status colour in the style it is given. If it leaves the colour
        // invalid, the status colour is put back; a row with status 3 and no own colour, only made
        // bold by the handler, ends up bold and red.
        const QColor status = style.FontColor;
        d->m_OnRowStyle(Rows, Position, style);
        if (!style.FontColor.isValid())
            style.FontColor = status;
    }
    return style;
}

void TBaseListFrame::SetStatusFontColor(int Status, const QColor &Color)
{
    // An invalid colour removes the entry, and rows with that status fall back to red.
    if (Color.isValid())
        d->m_StatusFontColors.insert(Status, Color);
    else
        d->m_StatusFontColors.remove(Status);
    d->m_DBGridEh1->invalidate();
}

void TBaseListFrame::DBGridEh1KeyDown(QObject *Sender, int &Key, plat::ShiftState Shift)
{
    Q_UNUSED(Sender);
    // The key stays unconsumed: the grid goes on to handle it.
    if (Key != Qt::Key_C || !(Shift & plat::ssCtrl))
        return;
    plat::ColumnEh *column = d->m_DBGridEh1->selectedColumn();
    if (!column)
        return;
    // Ctrl+Shift+C copies the column's display text, the text GridDrawColumnCell draws; plain
    // Ctrl+C copies the field's own display text.
    if (Shift & plat::ssShift) {
        plat::Clipboard::setText(column->displayText());
        return;
    }
    // An empty list has no record to read: its text is empty, as the shown cells are.
    if (const plat::Field *f = column->field())
        plat::Clipboard::setText(hasRecords(d->m_DBGridEh1->dataSet()) ? f->displayText() : QString());
}

} // namespace duredoz
