// The record actions and their enabling, the verification columns, row colours, the double
// click and copying a cell.

#include "ListFrameFixture.h"

#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QSignalSpy>

#include <stdexcept>

using namespace lftest;
using duredoz::TBaseListFrame;

// --- Record actions ----------------------------------------------------------------------

TEST_F(FrameTest, AddActionHandsANullKeyAndReloadsToTheNewKey)
{
    // The last two members are the expected outcome: how often the list was reloaded and which
    // record is current afterwards.
    struct Case {
        const char *name;
        bool assigned;
        bool result;
        Variant stored; // what the handler puts into NodeID
        int refreshes;
        int recNo;
    };
    // Record 2 with id 2 is current at the start, and a reload delivers the ids 1, 3, 2, 4. Going
    // to the new key 4 means record 4, while keeping id 2 means record 3. When the handler returns
    // false there is no reload, and the 4 it stored is ignored.
    const QList<Case> cases = {
        {"unassigned", false, false, Variant::null(), 0, 2},
        {"false", true, false, Variant(4), 0, 2},
        {"true with the new key", true, true, Variant(4), 1, 4},
        {"true with Null keeps the current", true, true, Variant::null(), 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        refreshes = 0;
        // The case before may have reloaded the list into another order, so the records, the key
        // field and the position are set up afresh.
        bind(idRows({1, 2, 3}));
        frame->SetLookField(u"l_id"_qs);
        ds->setRecNo(2); // id 2
        // The reload puts a new record 4 at the end and id 2 third.
        reloadWith([] { return idRows({1, 3, 2, 4}); });
        // A start value that is not Null, so the check below fails if the handler was never
        // called.
        Variant received = Variant(u"unset"_qs);
        // An empty event stands for a frame whose window assigned no handler. Otherwise the
        // handler notes the key it was given and then overwrites it, since the parameter also
        // carries the answer back.
        frame->SetOnAddNode(c.assigned ? duredoz::TAddNodeEvent([&](Variant &id) {
            received = id;
            id = c.stored;
            return c.result;
        })
                                       : duredoz::TAddNodeEvent());
        // Executing reports true in every case, without a handler as well.
        EXPECT_TRUE(frame->acAdd()->execute());
        if (c.assigned) {
            EXPECT_TRUE(received.isNull());
        }
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(ds->recNo(), c.recNo);
    }

    // A window may hide the action and its item and run it from a tool button.
    frame->acAdd()->setVisible(false);
    frame->NacAdd()->setVisible(false);
    int adds = 0;
    // Returning false after counting keeps the list from reloading.
    frame->SetOnAddNode(duredoz::TAddNodeEvent([&](Variant &) { return ++adds, false; }));
    EXPECT_TRUE(frame->acAdd()->execute());
    EXPECT_EQ(adds, 1);
}

TEST_F(FrameTest, RecordActionsPassTheCurrentKey)
{
    bind(idRows({1, 2, 3}));
    frame->SetLookField(u"l_id"_qs);
    reloadWith([] { return idRows({1, 2, 3}); });
    // Member function pointers let six actions share one loop: the setter assigns the handler and
    // execute runs the action. Opening a record is the one action that does not reload, although
    // its handler returns true like the others.
    struct Case {
        const char *name;
        void (TBaseListFrame::*setter)(const duredoz::TEditNodeEvent &);
        void (TBaseListFrame::*execute)(QObject *);
        bool reloads;
    };
    const QList<Case> cases = {
        {"open", &TBaseListFrame::SetOnOpenNode, &TBaseListFrame::acOpenExecute, false},
        {"edit", &TBaseListFrame::SetOnEditNode, &TBaseListFrame::acEditExecute, true},
        {"delete", &TBaseListFrame::SetOnDelNode, &TBaseListFrame::acDelExecute, true},
        {"verify", &TBaseListFrame::SetOnVerifyNode, &TBaseListFrame::acVerifyExecute, true},
        {"undo", &TBaseListFrame::SetOnUndoNode, &TBaseListFrame::acUndoExecute, true},
        {"cancel verification", &TBaseListFrame::SetOnUnVerifyNode, &TBaseListFrame::acUnVerifyExecute, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        refreshes = 0;
        // Each round starts on id 2 again, wherever the reload of the round before left the list.
        ds->setRecNo(2);
        Variant received;
        (frame.get()->*c.setter)(duredoz::TEditNodeEvent([&](const Variant &id) {
            received = id;
            return true;
        }));
        (frame.get()->*c.execute)(nullptr);
        EXPECT_EQ(received, Variant(2));
        EXPECT_EQ(refreshes, c.reloads ? 1 : 0);
    }

    // Without a current record nothing is called.
    bind(idRows({}));
    bool called = false;
    // The lambda sets the flag and returns true in one expression. It replaces the handler from
    // the loop, so a wrong call would show up here.
    frame->SetOnEditNode(duredoz::TEditNodeEvent([&](const Variant &) { return called = true; }));
    frame->acEditExecute(nullptr);
    EXPECT_FALSE(called);
}

// The first assignment shows the open action and makes its menu item the default, which is also
// what a double click runs. Clearing the handler undoes neither, so the default item does not
// follow whether a handler is currently set.
TEST_F(FrameTest, AssigningOnOpenNodeMovesTheDefaultForGood)
{
    frame->SetOnOpenNode(duredoz::TEditNodeEvent([](const Variant &) { return false; }));
    EXPECT_TRUE(frame->acOpen()->visible());
    EXPECT_TRUE(frame->Nac_Sep1()->visible());
    EXPECT_EQ(frame->PopupMenu1()->defaultItem(), frame->NacOpen());
    frame->SetOnOpenNode({});
    EXPECT_EQ(frame->PopupMenu1()->defaultItem(), frame->NacOpen());
    EXPECT_TRUE(frame->acOpen()->visible());
}

TEST_F(FrameTest, SelectUpdateNeedsRecordsAndAHandler)
{
    // The action passed in is switched off without a data set and with an empty one, and on as
    // soon as there is a record.
    frame->acSelectUpdate(frame->acEdit());
    EXPECT_FALSE(frame->acEdit()->enabled()) << "no data set";
    bind(idRows({}));
    frame->acSelectUpdate(frame->acEdit());
    EXPECT_FALSE(frame->acEdit()->enabled()) << "empty";
    bind(idRows({1}));
    frame->acSelectUpdate(frame->acEdit());
    EXPECT_TRUE(frame->acEdit()->enabled());
    frame->acSelectUpdate(nullptr); // not an action: nothing
}

TEST_F(FrameTest, CloseAsksTheFormToClose)
{
    plat::Form form;
    // release() gives up the fixture's ownership before the form takes over, otherwise the frame
    // would be deleted twice. The fixture's pointer is null from here on, so the frame is looked
    // up through the form.
    frame.release()->setParent(&form); // the form owns it now
    auto *f = form.findChild<TBaseListFrame *>();
    ASSERT_NE(f, nullptr);
    form.show();
    ASSERT_TRUE(form.isVisible());
    f->acClose()->execute();
    EXPECT_FALSE(form.isVisible());
}

// --- Verification and cells --------------------------------------------------------------

TEST_F(ShownFrameTest, VerificationColumnsAndActions)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    // The start value for the frozen count. Verification puts its status column in front, so the
    // count must rise to 5 while it is on and return to 4 afterwards.
    grid->setFrozenCols(4);
    // The order is verify, undo, cancel verification, and the tuples below are read that way.
    auto visible = [&] {
        return std::tuple(frame->acVerify()->visible(), frame->acUndo()->visible(), frame->acUnVerify()->visible());
    };
    // Passing false lets a search for a missing column end in null, which is what the first check
    // relies on. The order is status, maker, verifier.
    auto present = [&] {
        return std::tuple(frame->FindColumn(u"L_XGBZ"_qs, false) != nullptr,
                          frame->FindColumn(u"VC_MAKER"_qs, false) != nullptr,
                          frame->FindColumn(u"VC_FHR"_qs, false) != nullptr);
    };
    // Without a mode verification cannot be switched on.
    frame->SetVerifyModes({});
    // The request is ignored while the set of modes is empty, and columns, frozen count and
    // actions stay as they were.
    frame->SetVerifyEnabled(true);
    EXPECT_FALSE(frame->VerifyEnabled());
    EXPECT_EQ(present(), std::tuple(true, false, false)) << "the data set's own status column only";
    EXPECT_EQ(grid->frozenCols(), 4);
    EXPECT_EQ(visible(), std::tuple(false, false, false));

    frame->SetVerifyModes({duredoz::vmUndo});
    frame->SetVerifyEnabled(true);
    EXPECT_TRUE(frame->VerifyEnabled());
    EXPECT_EQ(present(), std::tuple(true, true, true));
    EXPECT_EQ(grid->frozenCols(), 5);
    // The verify action shows whenever verification is on. The other two depend on their own mode,
    // and here only undo was given.
    EXPECT_EQ(visible(), std::tuple(true, true, false));
    plat::ColumnEh *status = frame->FindColumn(u"L_XGBZ"_qs, false);
    // The status column is first and therefore lies within the frozen part.
    EXPECT_EQ(status->index(), 0);
    EXPECT_EQ(status->title()->caption(), u"状态"_qs);
    EXPECT_EQ(status->width(), plat::Screen::scaled(30));
    // Keys and captions match by position: 1 is 新增, 2 is 修改 and 3 is 删除.
    EXPECT_EQ(status->keyList()->commaText(), u"1,2,3"_qs);
    EXPECT_EQ(status->pickList()->commaText(), u"新增,修改,删除"_qs);
    EXPECT_EQ(frame->FindColumn(u"VC_MAKER"_qs, false)->title()->caption(), u"修改人"_qs);
    plat::ColumnEh *verifier = frame->FindColumn(u"VC_FHR"_qs, false);
    EXPECT_EQ(verifier->title()->caption(), u"复核人"_qs);
    EXPECT_EQ(verifier->index(), grid->columns()->count() - 1);

    // Records with a modification status are drawn in red.
    const QColor red = plat::colorFromTColor(255), black = plat::colorFromTColor(0);
    for (const auto &[recNo, colour] : {std::pair{1, black}, {2, red}, {3, black}, {4, red}}) {
        SCOPED_TRACE(recNo);
        EXPECT_EQ(cellColours(recNo, 0).second, colour);
    }
    // A window's own colour for a status replaces the red of that status alone.
    const QColor grey(128, 128, 128);
    // The 2 is the status value and not the record number, although record 2 happens to hold
    // status 2. Record 4 has another status and stays red.
    frame->SetStatusFontColor(2, grey);
    EXPECT_EQ(cellColours(2, 0).second, grey);
    EXPECT_EQ(cellColours(4, 0).second, red);
    // An invalid colour removes the window's own choice, and the red returns.
    frame->SetStatusFontColor(2, QColor());
    EXPECT_EQ(cellColours(2, 0).second, red);

    // The modes can change while verification is on: undo disappears, cancelling appears and the
    // verify action stays.
    frame->SetVerifyModes({duredoz::vmUnVerify});
    EXPECT_EQ(visible(), std::tuple(true, false, true));

    // Switching off destroys the three columns, the one the status field had before included.
    frame->SetVerifyModes({});
    // Emptying the modes switches verification off without a call to SetVerifyEnabled.
    EXPECT_FALSE(frame->VerifyEnabled());
    EXPECT_EQ(present(), std::tuple(false, false, false));
    EXPECT_EQ(grid->frozenCols(), 4);
    EXPECT_EQ(visible(), std::tuple(false, false, false));
}

TEST_F(ShownFrameTest, RowColours)
{
    // The numbers hold blue in the high byte and red in the low one. 15794165 is F0FFF5 in
    // hexadecimal, which gives red 245, green 255, blue 240.
    const QColor white = plat::colorFromTColor(0xFFFFFF), green = plat::colorFromTColor(15794165),
                 blue = plat::colorFromTColor(16181471), black = plat::colorFromTColor(0);
    EXPECT_EQ(blue, QColor(223, 232, 246));
    EXPECT_EQ(green, QColor(245, 255, 240));
    struct Case {
        int recNo;
        plat::GridDrawState state;
        QColor background;
    };
    // Odd records are white and even ones green. Selection wins over both, so records 1 and 2 have
    // the same blue when selected.
    for (const Case &c : {Case{1, 0, white}, Case{2, 0, green}, Case{3, 0, white}, Case{4, 0, green},
                          Case{1, plat::gdSelected, blue}, Case{2, plat::gdSelected, blue}}) {
        SCOPED_TRACE(c.recNo);
        const auto [background, text] = cellColours(c.recNo, c.state);
        EXPECT_EQ(background, c.background);
        EXPECT_EQ(text, black) << "verification off: all text black";
    }
}

TEST_F(ShownFrameTest, CopyingACell)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    plat::ColumnEh *status = grid->columns()->add();
    status->setFieldName(u"L_XGBZ"_qs);
    status->keyList()->setCommaText(u"1,2,3"_qs);
    status->pickList()->setCommaText(u"新增,修改,删除"_qs);
    ds->setRecNo(2);
    // Copying works on the grid's selected column in the current record, so both are set before
    // any key is sent.
    grid->setSelectedIndex(status->index());
    ASSERT_EQ(grid->selectedColumn(), status);

    struct Case {
        const char *name;
        Qt::KeyboardModifiers mods;
        QString copied;
    };
    // The cell holds 2 and shows 修改. Shift chooses the caption, without it the stored value is
    // copied, and an additional Alt makes no difference.
    for (const Case &c : {Case{"Ctrl+Shift+C: the shown caption", Qt::ControlModifier | Qt::ShiftModifier, u"修改"_qs},
                          Case{"Ctrl+C: the field's text", Qt::ControlModifier, u"2"_qs},
                          Case{"Ctrl+Alt+C as Ctrl+C", Qt::ControlModifier | Qt::AltModifier, u"2"_qs}}) {
        SCOPED_TRACE(c.name);
        // A known text goes in first, so a key press that copied nothing would be noticed.
        plat::Clipboard::setText(u"before"_qs);
        QTest::keyClick(grid, Qt::Key_C, c.mods);
        EXPECT_EQ(plat::Clipboard::text(), c.copied);
    }
    plat::Clipboard::setText(u"before"_qs);
    // Alt without Ctrl is not a copy key and must leave the clipboard alone.
    QTest::keyClick(grid, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(plat::Clipboard::text(), u"before"_qs);
}

TEST_F(ShownFrameTest, DoubleClickRunsTheDefaultItem)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    int edits = 0, opens = 0;
    frame->SetOnEditNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++edits, false; }));
    // The handler receives the grid but no coordinates, so the real mouse pointer is moved to the
    // cell first. x counts columns with 0 for the row indicator, and y counts rows with 0 for the
    // title.
    auto doubleClickAt = [&](int x, int y) {
        const QRect r = grid->cellRect({x, y});
        ASSERT_FALSE(r.isEmpty());
        QCursor::setPos(grid->mapToGlobal(r.center()));
        frame->GridListDblClick(grid);
    };
    doubleClickAt(1, 0); // title row
    EXPECT_EQ(edits, 0);
    doubleClickAt(1, 2);
    EXPECT_EQ(edits, 1);
    doubleClickAt(0, 1); // the row indicator counts
    EXPECT_EQ(edits, 2);

    // Assigning the open handler makes it the default menu item, so the next double click opens
    // the record and the edit count stays at 2.
    frame->SetOnOpenNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++opens, true; }));
    doubleClickAt(1, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(edits, 2);
}

TEST_F(ShownFrameTest, CopyingFromAnEmptyListCopiesEmptyText)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    // The recordset has its fields but no rows, so the selected column still has a field to read
    // while there is no record behind it.
    ds->setRecordset(makeRecordset({intField(u"l_id"_qs), intField(u"L_XGBZ"_qs)}, {}));
    grid->setSelectedIndex(0);
    ASSERT_NE(grid->selectedColumn(), nullptr);
    ASSERT_NE(grid->selectedColumn()->field(), nullptr);
    for (plat::ShiftState shift : {plat::ShiftState(plat::ssCtrl), plat::ShiftState(plat::ssCtrl | plat::ssShift)}) {
        SCOPED_TRACE(int(shift));
        plat::Clipboard::setText(u"before"_qs);
        // The key is passed by reference, and a handler could set it to 0 to swallow it. The check
        // after the call shows that it is left unchanged.
        int key = Qt::Key_C;
        EXPECT_NO_THROW(frame->DBGridEh1KeyDown(grid, key, shift));
        EXPECT_EQ(key, int(Qt::Key_C)) << "the key stays for the grid";
        // The old text is replaced by an empty one, for the stored value and for the shown caption
        // alike.
        EXPECT_EQ(plat::Clipboard::text(), QString());
    }
}
