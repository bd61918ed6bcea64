// TBaseListFrame on a shown form: row colours, copying a cell, the double click and the
// shortcut order of several frames.

#include "ListFrameFixture.h"

#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QTest>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// A list frame filling a form that is really shown, because the tests send keys to the grid and
// use its cell rectangles and the mouse pointer. The four records carry the status values 0, 2,
// null and 1, so plain, marked and empty statuses are all present. Tests may swap the record set
// through ds, which the frame's data source stays bound to.
class ShownFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<plat::Form>();
        form->resize(TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        // The form is the frame's parent and the frame the data set's, so destroying the form
        // frees all three and the raw pointers need no cleanup.
        frame = new TBaseListFrame(form.get());
        frame->setGeometry(0, 0, TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        ds = new plat::DataSet(frame);
        ds->setRecordset(makeRecordset({intField(u"l_id"_qs), intField(u"L_XGBZ"_qs)},
                                       {{1, 0}, {2, 2}, {3, Variant::null()}, {4, 1}}));
        frame->dsData()->setDataSet(ds);
        frame->SetLookField(u"l_id"_qs);
        form->show();
        // Waits until the window is on screen, since key presses and cell positions depend on a
        // laid-out, visible grid.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The colours the frame gives a cell of record recNo.
    std::pair<QColor, QColor> cellColours(int recNo, plat::GridDrawState state)
    {
        // While this object lives, the fields read as record recNo, as they do when the grid
        // paints that row.
        plat::PaintRecordScope painting(*ds, recNo);
        plat::Font font;
        font.setColor(Qt::green); // a column colour, to be replaced
        // Magenta, like the green font colour, is not among the expected colours, so a colour the
        // handler failed to set would show up in the comparison.
        QColor background = Qt::magenta;
        // The handler is called directly and changes font and background in place, so colours can
        // be checked without reading pixels.
        frame->DBGridEh1GetCellParams(frame->DBGridEh1(), frame->DBGridEh1()->columns()->at(0), font, background,
                                      state);
        return {background, font.color()};
    }

    std::unique_ptr<plat::Form> form;
    TBaseListFrame *frame = nullptr;
    plat::DataSet *ds = nullptr;
};

} // namespace

TEST_F(ShownFrameTest, RowColours)
{
    // These numbers hold red in the lowest byte and blue in the highest: 15794165 is hexadecimal
    // F0FFF5, which is red 245, green 255, blue 240. The two checks below confirm that reading
    // before the colours are relied on.
    const QColor white = plat::colorFromTColor(0xFFFFFF), green = plat::colorFromTColor(15794165),
                 blue = plat::colorFromTColor(16181471), black = plat::colorFromTColor(0);
    EXPECT_EQ(blue, QColor(223, 232, 246));
    EXPECT_EQ(green, QColor(245, 255, 240));
    struct Case {
        int recNo;
        plat::GridDrawState state;
        QColor background;
    };
    // Without selection the background follows the record number, odd ones white and even ones
    // green, whatever the status. Selection replaces both, as records 1 and 2 show.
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
    // A second column over the status field, with captions for its values, makes the stored text
    // and the shown text differ: record 2 stores 2 and shows 修改.
    plat::ColumnEh *status = grid->columns()->add();
    status->setFieldName(u"L_XGBZ"_qs);
    status->keyList()->setCommaText(u"1,2,3"_qs);
    status->pickList()->setCommaText(u"新增,修改,删除"_qs);
    ds->setRecNo(2);
    grid->setSelectedIndex(status->index());
    // Copying takes the selected column, so the test stops here if the selection did not land on
    // the new one.
    ASSERT_EQ(grid->selectedColumn(), status);

    struct Case {
        const char *name;
        Qt::KeyboardModifiers mods;
        QString copied;
    };
    for (const Case &c : {Case{"Ctrl+Shift+C: the shown caption", Qt::ControlModifier | Qt::ShiftModifier, u"修改"_qs},
                          Case{"Ctrl+C: the field's text", Qt::ControlModifier, u"2"_qs},
                          Case{"Ctrl+Alt+C as Ctrl+C", Qt::ControlModifier | Qt::AltModifier, u"2"_qs}}) {
        SCOPED_TRACE(c.name);
        // The marker is put back before each key press, so a press that copies nothing cannot pass
        // on the text left by the one before.
        plat::Clipboard::setText(u"before"_qs);
        QTest::keyClick(grid, Qt::Key_C, c.mods);
        EXPECT_EQ(plat::Clipboard::text(), c.copied);
    }
    plat::Clipboard::setText(u"before"_qs);
    // Alt without Ctrl is no copy command, and the clipboard keeps its marker.
    QTest::keyClick(grid, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(plat::Clipboard::text(), u"before"_qs);
}

TEST_F(ShownFrameTest, DoubleClickRunsTheDefaultItem)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    int edits = 0, opens = 0;
    // The event counts the call and returns false, so the edit is reported as not done and the
    // same record can be double-clicked again.
    frame->SetOnEditNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++edits, false; }));
    auto doubleClickAt = [&](int x, int y) {
        const QRect r = grid->cellRect({x, y});
        ASSERT_FALSE(r.isEmpty());
        // The double-click handler receives no position, so the real mouse pointer is moved to the
        // cell before it is called.
        QCursor::setPos(grid->mapToGlobal(r.center()));
        frame->GridListDblClick(grid);
    };
    // Cells are given as column, then row: row 0 is the title and column 0 the row indicator. A
    // double click on the title must not start an edit.
    doubleClickAt(1, 0); // title row
    EXPECT_EQ(edits, 0);
    doubleClickAt(1, 2);
    EXPECT_EQ(edits, 1);
    doubleClickAt(0, 1); // the row indicator counts
    EXPECT_EQ(edits, 2);

    // Once an open event is set, opening becomes the default action, and a double click no longer
    // edits: opens goes to 1 while edits stays at 2.
    frame->SetOnOpenNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++opens, true; }));
    doubleClickAt(1, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(edits, 2);
}

TEST_F(ShownFrameTest, TheFrameLastBroughtToTheFrontTakesTheShortcuts)
{
    // Both frames sit on the same form and answer F5, so which one is in front has to decide
    // between them.
    auto *second = new TBaseListFrame(form.get());
    auto *ds2 = new plat::DataSet(second);
    ds2->setRecordset(idRows({1}));
    second->dsData()->setDataSet(ds2);
    int first = 0, other = 0;
    frame->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++first; }));
    second->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++other; }));

    second->bringToFront();
    // isShortCut both asks for a taker and runs it, so the refresh counters tell which frame
    // answered.
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    frame->bringToFront();
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    EXPECT_EQ(other, 1);
    // One press went to the second frame while it was in front, and two went to the first after it
    // was brought forward again.
    EXPECT_EQ(first, 2);
}

// --- Columns and verification ------------------------------------------------------------

TEST_F(ShownFrameTest, FindColumnFindsWithoutRegardToCaseAndMakesOnRequest)
{
    plat::DBGridColumnsEh *columns = frame->DBGridEh1()->columns();
    const int before = columns->count();
    plat::ColumnEh *id = frame->FindColumn(u"L_ID"_qs, false);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->fieldName(), u"l_id"_qs);
    // Without the request to make it, a column that is not there gives a null pointer, and the
    // grid is left as it was.
    EXPECT_EQ(frame->FindColumn(u"_Select"_qs, false), nullptr);
    plat::ColumnEh *made = frame->FindColumn(u"_Select"_qs, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(columns->count(), before + 1);
    // Indexes start at 0, so the old count is the index of a column added at the end.
    EXPECT_EQ(made->index(), before);
    EXPECT_EQ(made->title()->alignment(), Qt::AlignCenter);
    // Asking again in another letter case must return the column just made, not add a second one.
    EXPECT_EQ(frame->FindColumn(u"_select"_qs, true), made);
}

TEST_F(ShownFrameTest, ColumnDescriptions)
{
    struct Expect {
        int width; // at 96 dots per inch; -1 unchanged
        QString title;
        Qt::Alignment alignment;
        bool checkboxes, wordWrap, autoWidth;
        int index; // -1: stays last
    };
    struct Case {
        const char *name;
        QString spec;
        Expect e;
    };
    const Qt::Alignment left = Qt::AlignLeft;
    // A description is split at semicolons if it has any, otherwise at commas.
    // "Width=40,Title=x;WordWrap=true" therefore has a first item whose value is "40,Title=x",
    // which is no number, so width and title stay. In "Width=50,Title=x,Alignment=taRightJustify"
    // the commas separate three items, and x becomes X.
    const QList<Case> cases = {
        {"selection column", u"Width=30;Title=选择;Checkbox=true;Index=0"_qs, {30, u"选择"_qs, left, true, false, false, 0}},
        {"status column", u"Width=30;Title=状态;align=left;Index=1"_qs, {30, u"状态"_qs, left, false, false, false, 1}},
        {"modifier column", u"Width=60;Title=修改人"_qs, {60, u"修改人"_qs, left, false, false, false, -1}},
        {"Latin letters in upper case", u"Title=abc"_qs, {-1, u"ABC"_qs, left, false, false, false, -1}},
        {"index past the end", u"Index=9"_qs, {-1, u"T"_qs, left, false, false, false, -1}},
        {"negative index", u"Index=-1"_qs, {-1, u"T"_qs, left, false, false, false, -1}},
        {"width no number", u"Width=wide"_qs, {-1, u"T"_qs, left, false, false, false, -1}},
        {"comma inside a ';' list joins items", u"Width=40,Title=x;WordWrap=true"_qs,
         {-1, u"T"_qs, left, false, true, false, -1}},
        {"commas without ';'", u"Width=50,Title=x,Alignment=taRightJustify"_qs,
         {50, u"X"_qs, Qt::AlignRight, false, false, false, -1}},
        {"numbers as Booleans", u"Checkboxs=1;AutoWidth=true;WordWrap=0"_qs, {-1, u"T"_qs, left, true, false, true, -1}},
        {"ignored items", u"Checkbox=maybe;Title=;Width;Colour=red;align=middle"_qs,
         {-1, u"T"_qs, left, false, false, false, -1}},
        {"centre", u"align=center"_qs, {-1, u"T"_qs, Qt::AlignHCenter, false, false, false, -1}},
    };
    plat::DBGridColumnsEh *columns = frame->DBGridEh1()->columns();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The column is made anew for each case and removed at the end of the pass, so it starts
        // out last and no setting carries over to the next case.
        plat::ColumnEh *col = frame->FindColumn(u"vc_spec"_qs, true);
        // A known title and width make it visible when an item is ignored: the column then keeps T
        // and 70.
        col->title()->setCaption(u"T"_qs);
        col->setWidth(70);
        frame->ApplyColumnSpec(col, c.spec);
        // The case table gives widths for 96 dots per inch, so the expected value is scaled to the
        // screen the test runs on.
        EXPECT_EQ(col->width(), c.e.width < 0 ? plat::Screen::scaled(70) : plat::Screen::scaled(c.e.width));
        EXPECT_EQ(col->title()->caption(), c.e.title);
        // Just the horizontal part is compared, because the column's alignment may carry a
        // vertical flag too.
        EXPECT_EQ(col->alignment() & Qt::AlignHorizontal_Mask, c.e.alignment);
        EXPECT_EQ(col->checkboxes(), c.e.checkboxes);
        EXPECT_EQ(col->wordWrap(), c.e.wordWrap);
        EXPECT_EQ(col->autoFitColWidth(), c.e.autoWidth);
        EXPECT_EQ(col->index(), c.e.index < 0 ? columns->count() - 1 : c.e.index);
        columns->remove(col);
    }
    frame->ApplyColumnSpec(nullptr, u"Width=30"_qs); // nothing
}

TEST_F(ShownFrameTest, VerificationColumnsAndActions)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    // Four frozen columns to start with, so the effect of the added status column can be counted:
    // 5 while verification is on and 4 after it is off.
    grid->setFrozenCols(4);
    auto visible = [&] {
        return std::tuple(frame->acVerify()->visible(), frame->acUndo()->visible(), frame->acUnVerify()->visible());
    };
    auto present = [&] {
        return std::tuple(frame->FindColumn(u"L_XGBZ"_qs, false) != nullptr,
                          frame->FindColumn(u"VC_MAKER"_qs, false) != nullptr,
                          frame->FindColumn(u"VC_FHR"_qs, false) != nullptr);
    };
    // Without a mode verification cannot be switched on.
    frame->SetVerifyModes({});
    // With an empty set of modes the switch is refused, and neither the columns nor the frozen
    // count nor the actions change.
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
    // The undo mode shows the verify and undo actions; the third action needs its own mode, which
    // is set further down.
    EXPECT_EQ(visible(), std::tuple(true, true, false));
    plat::ColumnEh *status = frame->FindColumn(u"L_XGBZ"_qs, false);
    // The data set's own status column is moved to the front, where it falls among the frozen
    // columns. That is why the frozen count went up by one.
    EXPECT_EQ(status->index(), 0);
    EXPECT_EQ(status->title()->caption(), u"状态"_qs);
    EXPECT_EQ(status->width(), plat::Screen::scaled(30));
    EXPECT_EQ(status->keyList()->commaText(), u"1,2,3"_qs);
    EXPECT_EQ(status->pickList()->commaText(), u"新增,修改,删除"_qs);
    EXPECT_EQ(frame->FindColumn(u"VC_MAKER"_qs, false)->title()->caption(), u"修改人"_qs);
    plat::ColumnEh *verifier = frame->FindColumn(u"VC_FHR"_qs, false);
    EXPECT_EQ(verifier->title()->caption(), u"复核人"_qs);
    EXPECT_EQ(verifier->index(), grid->columns()->count() - 1);

    // Records with a modification status are drawn in red.
    const QColor red = plat::colorFromTColor(255), black = plat::colorFromTColor(0);
    // Record 2 has status 2 and record 4 has status 1, so both are red. A status of 0 in record 1
    // and a null in record 3 count as unmodified and stay black.
    for (const auto &[recNo, colour] : {std::pair{1, black}, {2, red}, {3, black}, {4, red}}) {
        SCOPED_TRACE(recNo);
        EXPECT_EQ(cellColours(recNo, 0).second, colour);
    }

    // Changing the modes while verification is on updates the actions at once, without switching
    // it off and on.
    frame->SetVerifyModes({duredoz::vmUnVerify});
    EXPECT_EQ(visible(), std::tuple(true, false, true));

    // Switching off destroys the three columns, the one the status field had before included.
    frame->SetVerifyModes({});
    EXPECT_FALSE(frame->VerifyEnabled());
    EXPECT_EQ(present(), std::tuple(false, false, false));
    EXPECT_EQ(grid->frozenCols(), 4);
    EXPECT_EQ(visible(), std::tuple(false, false, false));
}

// --- Sorting and column visibility ------------------------------------------------------

namespace {

plat::RecordsetPtr securities()
{
    // The rows are in neither code nor name order. By code the ids run 2, 1, 3 and by name 3, 1,
    // 2, so id 1 moves from record 1 to record 2 under each sort, and a frame that kept the record
    // number instead of the record would be caught.
    return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs)},
                         {{1, u"600002"_qs, u"b"_qs}, {2, u"600001"_qs, u"c"_qs}, {3, u"600003"_qs, u"a"_qs}});
}

// The markers of the grid's columns, "-" none, "U" up, "D" down.
QString markers(const plat::DBGridEh *grid)
{
    // One letter per column in grid order, so "-U-" means the second of three columns is sorted
    // upwards. The whole string is compared, which also shows that the marker of the previous sort
    // column was cleared.
    QString m;
    for (const plat::ColumnEh *c : grid->columns()->list())
        m += c->title()->sortMarker() == plat::SortMarker::Up ? u'U'
             : c->title()->sortMarker() == plat::SortMarker::Down ? u'D' : u'-';
    return m;
}

} // namespace

TEST_F(ShownFrameTest, TitleClicksSortAndKeepTheCurrentRecord)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    ds->setRecordset(securities());
    frame->SetSortEnabled(true);
    EXPECT_TRUE(grid->onTitleBtnClick.assigned());
    EXPECT_TRUE(grid->defaultTitleButton());
    ds->setRecNo(1); // id 1
    // Default columns are made again whenever the data set changes: look them up each time.
    struct Step {
        QString field, sort, markers;
    };
    // The first click sorts ascending, and another click on the same column turns the direction
    // round. A click on a different column takes over the direction last used: after vc_zqdm DESC
    // the first click on vc_zqjc gives DESC, and the second gives ASC.
    for (const Step &s : {Step{u"vc_zqdm"_qs, u"vc_zqdm ASC"_qs, u"-U-"_qs}, Step{u"vc_zqdm"_qs, u"vc_zqdm DESC"_qs, u"-D-"_qs},
                          Step{u"vc_zqdm"_qs, u"vc_zqdm ASC"_qs, u"-U-"_qs}, Step{u"vc_zqdm"_qs, u"vc_zqdm DESC"_qs, u"-D-"_qs},
                          Step{u"vc_zqjc"_qs, u"vc_zqjc DESC"_qs, u"--D"_qs}, Step{u"vc_zqjc"_qs, u"vc_zqjc ASC"_qs, u"--U"_qs}}) {
        SCOPED_TRACE(s.sort.toStdString());
        plat::ColumnEh *column = frame->FindColumn(s.field, false);
        ASSERT_NE(column, nullptr);
        grid->onTitleBtnClick(grid, column->index(), column);
        EXPECT_EQ(ds->sort(), s.sort);
        EXPECT_EQ(markers(grid), s.markers);
        EXPECT_EQ(frame->GetCurrentKey(), Variant(1)) << "the current record stays current";
    }
    // A column without a field sorts nothing.
    plat::ColumnEh *loose = frame->FindColumn(u"_Select"_qs, true);
    grid->onTitleBtnClick(grid, loose->index(), loose);
    EXPECT_EQ(ds->sort(), u"vc_zqjc ASC"_qs);

    frame->SetSortEnabled(false);
    // Switching sorting off takes away both the handler and the button look of the titles, so a
    // title no longer invites a click.
    EXPECT_FALSE(grid->onTitleBtnClick.assigned());
    EXPECT_FALSE(grid->defaultTitleButton());
}

TEST_F(ShownFrameTest, ColumnVisibilityMenu)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    plat::PopupMenu *menu = frame->PopupMenu1();
    ds->setRecordset(securities());
    grid->columns()->at(0)->title()->setCaption(u"编号"_qs);
    grid->columns()->at(1)->title()->setCaption(u"代码"_qs);
    grid->columns()->at(2)->title()->setCaption(u"简称"_qs);
    grid->columns()->at(2)->setVisible(false);
    int hostPopups = 0;
    // The host's event is set before the feature is switched on, because the frame puts its own
    // handler in that place and has to call the one it found there.
    menu->onPopup = plat::Event<void(QObject *)>([&](QObject *) { ++hostPopups; });
    const int frameItems = menu->items()->count();

    frame->SetColVisibility(true);
    // The menu is really opened, so the popup event runs and the items are brought up to date. It
    // is closed again at once so that it does not stay open over the form.
    auto popup = [&] {
        menu->popup(QPoint(0, 0), grid);
        if (QMenu *open = menu->currentMenu())
            open->close();
    };
    popup();
    EXPECT_EQ(hostPopups, 1) << "the host's popup event runs first";
    const plat::MenuItem *top = menu->items();
    // Two items are added behind the frame's own: a separator and the 显示 entry with one sub-item
    // per column.
    ASSERT_EQ(top->count(), frameItems + 2);
    EXPECT_TRUE(top->item(frameItems)->isSeparator());
    plat::MenuItem *show = top->item(frameItems + 1);
    EXPECT_EQ(show->caption(), u"显示"_qs);
    ASSERT_EQ(show->count(), 3);
    QStringList shown;
    for (int i = 0; i < show->count(); ++i)
        shown << QStringLiteral("%1:%2:%3").arg(show->item(i)->caption()).arg(show->item(i)->tag())
                     .arg(show->item(i)->checked() ? 1 : 0);
    // Caption, tag and check mark: the tag is the column's index, and the hidden third column is
    // listed unchecked so that it can be shown again.
    EXPECT_EQ(shown, (QStringList{u"编号:0:1"_qs, u"代码:1:1"_qs, u"简称:2:0"_qs}));

    // Hiding down to the last visible column: that one stays.
    show->item(0)->click();
    EXPECT_FALSE(grid->columns()->at(0)->visible());
    popup();
    // Column 0 was just hidden and column 2 was hidden from the start, so column 1 is the last one
    // visible and its click must not hide it.
    show->item(1)->click();
    EXPECT_TRUE(grid->columns()->at(1)->visible());
    show->item(2)->click(); // unchecked: shown again
    EXPECT_TRUE(grid->columns()->at(2)->visible());
    EXPECT_EQ(hostPopups, 2);

    frame->SetColVisibility(false);
    // The items are hidden, not deleted, so switching the feature on again can use the same ones.
    EXPECT_FALSE(show->visible());
    EXPECT_FALSE(top->item(frameItems)->visible());
    // With the feature off, the popup still runs the host's event but does not bring the entry
    // back.
    popup();
    EXPECT_EQ(hostPopups, 3) << "the host's popup event is back";
    EXPECT_FALSE(show->visible());
    frame->SetColVisibility(true);
    popup();
    EXPECT_TRUE(show->visible());
    EXPECT_TRUE(top->item(frameItems)->visible());
    EXPECT_EQ(top->count(), frameItems + 2) << "items are made once";
}

TEST_F(ShownFrameTest, ColumnVisibilityWithoutAPopupMenuDoesNothing)
{
    // The grid has no popup menu to extend, so no handler is attached to the frame's own menu. The
    // property still reads as on.
    frame->DBGridEh1()->setPopupMenu(nullptr);
    frame->SetColVisibility(true);
    EXPECT_FALSE(frame->PopupMenu1()->onPopup.assigned());
    EXPECT_TRUE(frame->ColVisibility());
}

TEST_F(ShownFrameTest, CopyingFromAnEmptyListCopiesEmptyText)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    // The record set has fields but no rows, so the column still finds its field while there is no
    // current record to read from.
    ds->setRecordset(makeRecordset({intField(u"l_id"_qs), intField(u"L_XGBZ"_qs)}, {}));
    grid->setSelectedIndex(0);
    // Without a column and its field the copy could take an earlier way out, and the case under
    // test would not be reached.
    ASSERT_NE(grid->selectedColumn(), nullptr);
    ASSERT_NE(grid->selectedColumn()->field(), nullptr);
    // Both ways of copying are tried: Ctrl takes the field's text, Ctrl+Shift the shown caption.
    for (plat::ShiftState shift : {plat::ShiftState(plat::ssCtrl), plat::ShiftState(plat::ssCtrl | plat::ssShift)}) {
        SCOPED_TRACE(int(shift));
        plat::Clipboard::setText(u"before"_qs);
        // The handler takes the key by reference and could change it, so it needs a variable, and
        // its value is checked after the call.
        int key = Qt::Key_C;
        EXPECT_NO_THROW(frame->DBGridEh1KeyDown(grid, key, shift));
        EXPECT_EQ(key, int(Qt::Key_C)) << "the key stays for the grid";
        // The marker is gone, so the copy did take place and put an empty text on the clipboard.
        EXPECT_EQ(plat::Clipboard::text(), QString());
    }
}
