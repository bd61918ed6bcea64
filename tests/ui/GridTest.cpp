/*
 * Drives the grid with synthesised clicks, keys, scrolling and paints, then checks what the data
 * set, the model, the event handlers and the painted pixels say about it. Points come from the
 * fixture in grid coordinates, by collection column and record number, and mouseCoord turns them
 * into cells that count the visible columns and the indicator. Handlers store what they see during
 * an event in local lists, which the test compares afterwards. Changes to layout are mostly
 * followed by processEvents, so that geometry is read only once it has settled.
 */
#include "tests/ui/GridFixture.h"
#include "tests/support/DrawnTexts.h"

#include "platform/data/StringList.h"
#include "platform/ui/Menu.h"

#include <QAbstractItemModelTester>
#include <QCursor>
#include <QScrollBar>
#include <QToolTip>

#include <functional>

using namespace plat;
using uitest::GridFixture;

namespace {

// One point and the cell wanted for it. The indicator and the title row take cell 0 when they are
// shown; with either one off, the wanted x or y is one lower for the same column or record.
struct CoordCase {
    const char *name;
    bool titles, indicator;
    int column;     // collection column, -1: the indicator
    int recNo;      // 0: the title row
    int wantX, wantY;
};

class MouseCoordTest : public GridFixture, public ::testing::WithParamInterface<CoordCase> {};

TEST_P(MouseCoordTest, CountsIndicatorAndTitleRowAsZero)
{
    const CoordCase c = GetParam();
    // Both bits are cleared first, so the case alone decides them and the grid's other options
    // stay as they were.
    unsigned o = grid->options() & ~(dgTitles | dgIndicator);
    grid->setOptions(o | (c.titles ? dgTitles : 0u) | (c.indicator ? dgIndicator : 0u));
    // The headers appear or vanish here; a point computed earlier would belong to the old layout.
    QApplication::processEvents();
    // Given a point computed from the views' own geometry
    QPoint p = c.recNo == 0 ? titleCentre(qMax(0, c.column)) : dataCellCentre(qMax(0, c.column), c.recNo);
    // The indicator is no column, so the point was taken in column 0 for its height and is now
    // moved sideways into the vertical header.
    if (c.column < 0)
        p.setX(grid->verticalHeader()->geometry().center().x());
    // Then the cell counts the fixed parts first
    const GridCoord g = grid->mouseCoord(p);
    // For data_no_titles, column 1 and record 4 give x = 1 + 1 = 2 because of the indicator, and y
    // = 4 - 1 = 3 because no title row is counted.
    EXPECT_EQ(g.x, c.wantX);
    EXPECT_EQ(g.y, c.wantY);
}

// The lambda makes each case's name part of its test name, so the names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cells, MouseCoordTest, ::testing::Values(
    CoordCase{"title_of_first", true, true, 0, 0, 1, 0},
    CoordCase{"title_of_third", true, true, 2, 0, 3, 0},
    CoordCase{"corner", true, true, -1, 0, 0, 0},
    CoordCase{"indicator_row3", true, true, -1, 3, 0, 3},
    CoordCase{"data_first_cell", true, true, 0, 1, 1, 1},
    CoordCase{"data_no_indicator", true, false, 1, 4, 1, 4},
    CoordCase{"data_no_titles", false, true, 1, 4, 2, 3},
    CoordCase{"data_no_fixed", false, false, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<CoordCase> &p) { return std::string(p.param.name); });

TEST_F(GridFixture, PointBelowTheLastRowIsNoCell)
{
    ds->setRecordset(uitest::makeRows(3));
    QApplication::processEvents();
    // Two row heights under the centre of record 3, the last one, is past the rows. Both
    // coordinates turn -1 there, although the point is still in line with column 0.
    const QPoint below = dataCellCentre(0, 3) + QPoint(0, grid->defaultRowHeight() * 2);
    EXPECT_EQ(grid->mouseCoord(below).y, -1);
    EXPECT_EQ(grid->mouseCoord(below).x, -1);
}

TEST_F(GridFixture, HiddenColumnsAreNotCells)
{
    // Given the second column hidden, the third column is cell 2 after the indicator
    grid->columns()->at(1)->setVisible(false);
    QApplication::processEvents();
    const GridCoord g = grid->mouseCoord(dataCellCentre(2, 1));
    EXPECT_EQ(g.x, 2);
    // cellColumn takes a cell's x and skips hidden columns: 2 is the second visible column, which
    // is number 2 in the collection and would be cell 3 if nothing were hidden.
    EXPECT_EQ(grid->cellColumn(g.x), grid->columns()->at(2));
    // Cell 0 is the indicator, which belongs to no column.
    EXPECT_EQ(grid->cellColumn(0), nullptr);
}

TEST_F(GridFixture, ClickedRowIsCurrentBeforeMouseDownIsRaised)
{
    // Holds what the handler saw while it ran. The record has to be read inside the handler, since
    // reading it after the click could not tell whether it moved before or after the event.
    struct Press {
        int recNoSeen;
        Qt::MouseButton button;
        ShiftState shift;
        GridCoord cell;
    };
    QList<Press> presses;
    grid->onMouseDown = [&](QObject *sender, Qt::MouseButton b, ShiftState s, int x, int y) {
        EXPECT_EQ(sender, grid);
        presses.append({ds->recNo(), b, s, grid->mouseCoord(x, y)});
    };
    // When the operator Ctrl-clicks record 5 and right-clicks record 2
    click(dataCellCentre(1, 5), Qt::LeftButton, Qt::ControlModifier);
    click(dataCellCentre(2, 2), Qt::RightButton);
    // Then each press saw its record current, with the buttons and modifiers held
    ASSERT_EQ(presses.size(), 2);
    EXPECT_EQ(presses[0].recNoSeen, 5);
    // The shift state holds the pressed button as well as the modifiers, so a Ctrl-click with the
    // left button is the two flags together.
    EXPECT_EQ(presses[0].shift, ssCtrl | ssLeft);
    EXPECT_EQ(presses[0].cell.x, 2);
    EXPECT_EQ(presses[0].cell.y, 5);
    EXPECT_EQ(presses[1].recNoSeen, 2);
    EXPECT_EQ(presses[1].button, Qt::RightButton);
    EXPECT_EQ(presses[1].shift, ssRight);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(grid->selectedIndex(), 2);
}

TEST_F(GridFixture, IndicatorPressMovesToTheRowAndTitlePressDoesNot)
{
    QList<GridCoord> cells;
    grid->onMouseDown = [&](QObject *, Qt::MouseButton, ShiftState, int x, int y) { cells.append(grid->mouseCoord(x, y)); };
    // Starts away from the records next to the title, so a title press that moved the data set
    // would show.
    ds->setRecNo(7);
    click(titleCentre(1));
    EXPECT_EQ(ds->recNo(), 7);
    // Takes the height of record 4 and swaps the x for one inside the indicator.
    QPoint ind = dataCellCentre(0, 4);
    ind.setX(grid->verticalHeader()->geometry().center().x());
    click(ind);
    EXPECT_EQ(ds->recNo(), 4);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].y, 0);
    EXPECT_EQ(cells[0].x, 2);
    EXPECT_EQ(cells[1].x, 0);
    EXPECT_EQ(cells[1].y, 4);
}

TEST_F(GridFixture, TitleClicksRaiseTitleAndButtonEvents)
{
    QList<int> buttonCols;
    QList<ColumnEh *> titleCols;
    grid->onTitleBtnClick = [&](QObject *, int col, ColumnEh *c) {
        // The number handed over is the column's place in the collection, not a cell's x with the
        // indicator counted.
        EXPECT_EQ(c->index(), col);
        buttonCols.append(col);
    };
    grid->onTitleClick = [&](QObject *, ColumnEh *c) { titleCols.append(c); };
    grid->columns()->at(2)->title()->setTitleButton(true);
    click(titleCentre(2));
    click(titleCentre(1)); // no button: only the title click
    EXPECT_EQ(buttonCols, QList<int>{2});
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(titleCols, (QList<ColumnEh *>{grid->columns()->at(2), grid->columns()->at(1)}));
}

TEST_F(GridFixture, DataSetMovesTheCurrentRowAndKeysMoveTheDataSet)
{
    // Record numbers count from 1 and model rows from 0, hence row 14 for record 15.
    ds->setRecNo(15);
    EXPECT_EQ(grid->currentIndex().row(), 14);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds->recNo(), 16);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds->recNo(), 20);
}

TEST_F(GridFixture, KeyDownCanSwallowTheKey)
{
    QList<int> keys;
    grid->onKeyDown = [&](QObject *, int &key, ShiftState s) {
        // QTest sends a press of Ctrl itself before the Ctrl+Down, and that one is left out of the
        // list.
        if (key != Qt::Key_Control)
            keys.append(key);
        // The key comes by reference; setting it to 0 stops the grid from acting on it, so
        // Ctrl+Down leaves the data set on record 3.
        if (key == Qt::Key_Down && (s & ssCtrl))
            key = 0;
    };
    ds->setRecNo(3);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ds->recNo(), 3);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds->recNo(), 4);
    // The handler got both presses, the swallowed one too; only the second moved the record, from
    // 3 to 4.
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Down}));
}

TEST_F(GridFixture, CellEventsSeeThePaintedRecord)
{
    // Given handlers that compare the data set's record with the painted row
    int params = 0, drawn = 0, mismatches = 0;
    // In these rows l_id equals the record number. A difference between the two would mean that
    // the field and the data set stood on different records while a cell was painted.
    Field *id = ds->fieldByName(QStringLiteral("l_id"));
    grid->onGetCellParams = [&](QObject *, ColumnEh *, Font &, QColor &bg, GridDrawState) {
        ++params;
        if (id->asInteger() != ds->recNo())
            ++mismatches;
        if (ds->recNo() % 2 == 0)
            bg = QColor(255, 0, 0);
    };
    grid->onDrawColumnCell = [&](QObject *, const QRect &r, int dataCol, ColumnEh *c, GridDrawState) {
        ++drawn;
        EXPECT_EQ(c, grid->columns()->at(dataCol));
        // The canvas can be painted on only while a draw event runs; after the grab below it
        // refuses again.
        EXPECT_TRUE(grid->canvas()->canPaint());
        if (id->asInteger() != ds->recNo())
            ++mismatches;
        // After the default drawing: paint a marker into the first column of record 3
        if (dataCol == 0 && ds->recNo() == 3) {
            grid->canvas()->setBrushColor(QColor(0, 0, 255));
            grid->canvas()->fillRect(r);
        }
    };
    ds->setRecNo(9);
    // When the grid paints
    const QImage img = grid->grab().toImage();
    // Then every event saw its own record, and the current record is back
    EXPECT_GT(params, 20);
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(mismatches, 0);
    // Painting steps the data set through the rows for the handlers' sake, so it has to put it
    // back on record 9.
    EXPECT_EQ(ds->recNo(), 9);
    EXPECT_FALSE(grid->canvas()->canPaint());
    // The grabbed image is in device pixels while the points are logical: at a ratio of 2, point
    // (10, 5) is read from pixel (20, 10).
    const qreal dpr = img.devicePixelRatio();
    auto pixel = [&](QPoint p) { return img.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };
    // One pixel inside the left edge of column 1, clear of the text, so that the background is
    // what gets read. columnViewportPosition is relative to the viewport, whose own left is added
    // to reach grid coordinates.
    const QPoint edge(grid->viewport()->geometry().left() + grid->columnViewportPosition(1) + 1, dataCellCentre(1, 2).y());
    EXPECT_EQ(pixel(edge), QColor(255, 0, 0));       // even record: the chosen background
    EXPECT_EQ(pixel(edge + QPoint(0, grid->defaultRowHeight())), QColor(Qt::white)); // record 3
    // The marker covers the centre of the cell, which it can do only if the event comes after the
    // default drawing.
    EXPECT_EQ(pixel(dataCellCentre(0, 3)), QColor(0, 0, 255));
}

TEST_F(GridFixture, CheckBoxColumnAsksColumnParams)
{
    ColumnEh *flag = grid->columns()->at(4);
    flag->setCheckboxes(true);
    EXPECT_EQ(flag->kind(), ColumnKind::CheckBox);
    QList<CheckBoxState> states;
    flag->onGetCellParams = [&](QObject *sender, bool editMode, ColCellParamsEh &p) {
        EXPECT_EQ(sender, flag);
        EXPECT_FALSE(editMode);
        // Rows count from 1 here. Two are enough to see both states, and only the first two
        // entries are compared, as repeated paints may add more.
        if (p.row <= 2)
            states.append(p.checkboxState);
    };
    grid->grab();
    // c_flag is true on even records
    EXPECT_EQ(states.mid(0, 2), (QList<CheckBoxState>{CheckBoxState::Unchecked, CheckBoxState::Checked}));
}

TEST_F(GridFixture, KeyAndPickListShowTheCaptionOfTheCode)
{
    ColumnEh *market = grid->columns()->at(3);
    EXPECT_EQ(market->kind(), ColumnKind::Plain);
    // The two lists pair up by position, key "1" with the first caption and "2" with the second.
    // Filling them is what turns the plain column into a key and pick list.
    market->keyList()->setCommaText(QStringLiteral("1,2"));
    market->pickList()->setCommaText(QStringLiteral("上海,深圳"));
    EXPECT_EQ(market->kind(), ColumnKind::KeyPickList);
    // Records 1, 2, 3 hold the codes 1, 2, 3; code 3 has no caption
    EXPECT_EQ(market->displayTextAt(1), QStringLiteral("上海"));
    EXPECT_EQ(market->displayTextAt(2), QStringLiteral("深圳"));
    // A code that is not among the keys shows as empty text, not as the bare code.
    EXPECT_EQ(market->displayTextAt(3), QString());
    // Model row 1 is record 2, whose code 2 gives the second caption.
    const QModelIndex i = grid->model()->index(1, 3);
    EXPECT_EQ(grid->model()->data(i).toString(), QStringLiteral("深圳"));
    ds->setRecNo(2);
    EXPECT_EQ(market->displayText(), QStringLiteral("深圳"));
    // The caption belongs to the column alone; the field goes on showing the stored code.
    EXPECT_EQ(market->field()->displayText(), QStringLiteral("2"));
}

TEST_F(GridFixture, NumbersAlignRightUnlessTheColumnSaysOtherwise)
{
    // Given an integer column and a text column that were never given an alignment,
    ColumnEh *id = grid->columns()->at(0);
    ColumnEh *code = grid->columns()->at(1);
    // then the number reads right-aligned, the text left, in the column and in its cells;
    EXPECT_EQ(id->alignment(), Qt::AlignRight);
    EXPECT_EQ(code->alignment(), Qt::AlignLeft);
    // These are the parameters a cell gets, and they must carry the alignment derived from the
    // field, not just the column's getter.
    plat::ColCellParamsEh params;
    id->getColCellParams(false, params);
    EXPECT_EQ(params.alignment, Qt::AlignRight);
    // and an alignment set by code wins over the field's.
    id->setAlignment(Qt::AlignLeft);
    EXPECT_EQ(id->alignment(), Qt::AlignLeft);
}

TEST_F(GridFixture, ColumnsMoveByIndexAndIgnoreOutOfRange)
{
    ColumnEh *name = grid->columns()->at(2);
    name->setIndex(0);
    EXPECT_EQ(name->index(), 0);
    // The model's header and cells follow the collection's order, so the moved column is now
    // section 0.
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题_vc_name"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("名称1"));
    name->setIndex(4);
    EXPECT_EQ(grid->columns()->at(4), name);
    // With five columns the valid places are 0 to 4. 5 is the first one past the end, and a bad
    // index leaves the column where it was rather than being clamped.
    for (int bad : {5, -1, 9}) {
        name->setIndex(bad);
        EXPECT_EQ(name->index(), 4) << bad;
    }
}

TEST_F(GridFixture, FrozenColumnsStayWhileTheRestScrolls)
{
    grid->resize(300, 300);
    grid->setFrozenCols(2);
    QApplication::processEvents();
    const QPoint frozenPoint = dataCellCentre(1, 1);
    // Two frozen columns of 90 pixels and 20 more put the point 200 pixels in, inside the third
    // column, which is cell 3 with the indicator. The same point must hit a later column once the
    // rest has scrolled.
    const QPoint rightOfFrozen(grid->viewport()->geometry().left() + 2 * 90 + 20, frozenPoint.y());
    ASSERT_EQ(grid->mouseCoord(rightOfFrozen).x, 3);
    // When the grid scrolls fully to the right
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    // Then the frozen cells are where they were and the rest moved
    EXPECT_EQ(grid->mouseCoord(frozenPoint).x, 2);
    EXPECT_GT(grid->mouseCoord(rightOfFrozen).x, 3);
    // And a click in the frozen area is a click on that column's cell
    QList<GridCoord> cells;
    grid->onMouseDown = [&](QObject *, Qt::MouseButton, ShiftState, int x, int y) { cells.append(grid->mouseCoord(x, y)); };
    // The x is the one taken before scrolling, which still holds because column 1 is frozen; only
    // the height is computed anew.
    click(QPoint(frozenPoint.x(), dataCellCentre(1, 6).y()));
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0].x, 2);
    EXPECT_EQ(ds->recNo(), 6);
}

TEST_F(GridFixture, HorizontalScrollingShowsWholeColumnsBesideTheFrozenOnes)
{
    // Together 420 pixels, more than the 300 pixel grid can show, so there is something to scroll.
    // The widths differ so that a fixed step would not land on column edges by chance.
    const int widths[] = {90, 90, 70, 110, 60};
    for (int i = 0; i < 5; ++i)
        grid->columns()->at(i)->setWidth(widths[i]);
    grid->resize(300, 300);
    grid->setFocus();
    QScrollBar *bar = grid->horizontalScrollBar();
    // The scrolling column at the frozen edge must start right there.
    auto cutAtTheEdge = [&](int edge) {
        // Returns how many pixels of a column lie hidden left of the edge. With the edge at 180, a
        // column at 150 that is 70 wide spans 150 to 220 and gives 30; one that starts at 180 or
        // ends there gives 0.
        for (int c = 0; c < 5; ++c) {
            const int x = grid->columnViewportPosition(c);
            if (x < edge && x + grid->columnWidth(c) > edge)
                return edge - x;
        }
        return 0;
    };
    struct Step {
        const char *name;
        std::function<void()> act;
    };
    // The steps run in this order and each starts where the one before left the view: arrow_left,
    // for instance, starts from the far end that ctrl_end reached.
    const QList<Step> steps = {
        {"arrow_right", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"dragged_to_a_pixel", [&] { bar->setValue(bar->value() + 37); }},
        {"ctrl_end", [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }},
        {"arrow_left", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"page_right", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
    };
    for (int frozen : {0, 2}) {
        grid->setFrozenCols(frozen);
        // Puts the current cell and the bar back to the start, as the previous round left them
        // elsewhere.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        bar->setValue(0);
        QApplication::processEvents();
        // The first two columns are 90 wide each, so scrolling columns begin at 180 when both are
        // frozen.
        const int edge = frozen == 2 ? 180 : 0;
        for (const Step &s : steps) {
            s.act();
            QApplication::processEvents();
            EXPECT_EQ(cutAtTheEdge(edge), 0) << s.name << " frozen " << frozen << " at " << bar->value();
            // QByteArray compares the characters; comparing the plain pointers would not.
            if (QByteArray(s.name) == "ctrl_end") {
                // The last column is whole, the view at its far end
                EXPECT_EQ(grid->currentIndex().column(), 4);
                EXPECT_EQ(bar->value(), bar->maximum());
                // The last column is 60 wide, so its right end must be inside the viewport, and
                // its left end must not be under the frozen columns.
                EXPECT_LE(grid->columnViewportPosition(4) + 60, grid->viewport()->width()) << frozen;
                EXPECT_GE(grid->columnViewportPosition(4), edge) << frozen;
            }
        }
    }
}

TEST_F(GridFixture, CutCellTextShowsItsWholeTextAsToolTip)
{
    struct Case {
        const char *name;
        int column, width, frozen;
        const char16_t *tip; // nullptr: none
    };
    // Widths stay set from one case to the next. The frozen case puts column 2 into the overlay,
    // and the last two differ only in the check box, at the same width of 12.
    const Case cases[] = {
        {"cut_name", 2, 30, 0, u"名称3"},
        {"whole_name", 2, 200, 0, nullptr},
        {"cut_in_the_frozen_overlay", 2, 30, 3, u"名称3"},
        {"cut_flag_text", 4, 12, 0, u"False"},
        {"check_box_has_no_text", 4, 12, 0, nullptr},
    };
    for (const Case &c : cases) {
        // The tip of the case before may take a moment to go, and would otherwise be taken for
        // this case's tip.
        QToolTip::hideText();
        // QTRY_* would return from the test silently on a timeout; gtest must see it.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << c.name;
        grid->setFrozenCols(c.frozen);
        grid->columns()->at(c.column)->setWidth(c.width);
        // Set in every case, so the check box is on for the last one only.
        grid->columns()->at(4)->setCheckboxes(QByteArray(c.name) == "check_box_has_no_text");
        QApplication::processEvents();
        const QPoint at = dataCellCentre(c.column, 3);
        // The widget under the point is a different one over the frozen columns, so it is looked
        // up, and the event's position is mapped into that widget.
        QWidget *target = grid->childAt(at);
        ASSERT_NE(target, nullptr) << c.name;
        QHelpEvent help(QEvent::ToolTip, target->mapFrom(grid, at), grid->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        if (c.tip) {
            EXPECT_TRUE(QToolTip::isVisible()) << c.name;
            EXPECT_EQ(QToolTip::text(), QString::fromUtf16(c.tip)) << c.name;
        } else {
            EXPECT_FALSE(QToolTip::isVisible()) << c.name;
        }
    }
}

TEST_F(GridFixture, ANumberThatDoesNotFitIsDrawnAsHashesATextCutWithAnEllipsis)
{
    // Given record numbers as amounts, codes in a text column, a total below, and a narrow
    // width that two-digit amounts just miss.
    ds->fieldByName(QStringLiteral("l_id"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    grid->columns()->at(2)->setVisible(false);
    grid->setFooterRowCount(1);
    // The text's own width and 3 pixels more: too little for "12.00" once the cell's margins are
    // taken off, yet enough for the shorter "1.00".
    const int narrow = QFontMetrics(grid->font()).horizontalAdvance(QStringLiteral("12.00")) + 3;
    ColumnEh *id = grid->columns()->at(0), *code = grid->columns()->at(1);
    id->footer(0)->setText(QStringLiteral("1,234,567"));
    // A footer text is only a string, so this flag is what has it drawn whole or as "###" like the
    // numbers in the cells.
    id->footer(0)->setNumber(true);
    struct Case {
        const char *name;
        int width;
        bool cut;
    };
    const Case cases[] = {{"wide", 200, false}, {"narrow", narrow, true}};
    for (const Case &c : cases) {
        id->setWidth(c.width);
        code->setWidth(c.width);
        QApplication::processEvents();
        const QStringList drawn = testsupport::drawnTexts(grid);
        // Numbers, in the cells and in the footer, whole or as "###"; never a part of one.
        EXPECT_EQ(drawn.contains(QStringLiteral("1,234,567")), !c.cut) << c.name;
        EXPECT_EQ(drawn.contains(QStringLiteral("12.00")), !c.cut) << c.name;
        EXPECT_EQ(drawn.contains(QStringLiteral("###")), c.cut) << c.name;
        EXPECT_TRUE(drawn.contains(QStringLiteral("1.00"))) << c.name << ": an amount that fits is drawn";
        // A right-aligned number cut on its left would show up as ",234,567", which the comma test
        // catches. Any "#" outside an exact "###" is refused too.
        for (const QString &t : drawn)
            EXPECT_FALSE(t != QStringLiteral("###") && (t.contains(u'#') || t.startsWith(u','))) << c.name << " " << t.toStdString();
        // Texts cut on the right with "…".
        EXPECT_EQ(drawn.contains(QStringLiteral("C0012")), !c.cut) << c.name;
        EXPECT_EQ(std::ranges::any_of(drawn, [](const QString &t) { return t.startsWith(u'C') && t.endsWith(u'…'); }), c.cut)
            << c.name;
    }
    // A number's cell shows it whole as its tool tip.
    const QPoint at = dataCellCentre(0, 12);
    // The column still has the narrow width of the last case, so record 12 shows "###" while the
    // tip must give the amount as formatted.
    QWidget *target = grid->childAt(at);
    ASSERT_NE(target, nullptr);
    QHelpEvent help(QEvent::ToolTip, target->mapFrom(grid, at), grid->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("12.00"));
}

TEST_F(GridFixture, FrozenCountFollowsVisibleColumns)
{
    grid->columns()->at(0)->setVisible(false);
    grid->setFrozenCols(2);
    QApplication::processEvents();
    // vc_code and vc_name are the two leading visible columns
    const QList<ColumnEh *> vis = grid->visibleColumns();
    ASSERT_GE(vis.size(), 2);
    EXPECT_EQ(vis[0]->fieldName(), QStringLiteral("vc_code"));
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // If the hidden l_id were counted, only vc_code would be frozen and vc_name would have
    // scrolled off. The cell's x goes back through cellColumn to prove which column is there.
    EXPECT_EQ(grid->cellColumn(grid->mouseCoord(dataCellCentre(2, 1)).x)->fieldName(), QStringLiteral("vc_name"));
}

TEST_F(GridFixture, ModelAdapterPassesTheModelTester)
{
    // The tester listens to the model's signals from here on, so it has to exist before the
    // changes below.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // Reset, re-sort, move, insert and remove columns under the tester's eyes
    ds->setRecordset(uitest::makeRows(7));
    ds->setSort(QStringLiteral("vc_code DESC"));
    grid->columns()->move(0, 3);
    ColumnEh *extra = grid->columns()->insert(1);
    extra->setFieldName(QStringLiteral("vc_name"));
    // Deleting a column directly, not through the collection, must also take it out of the
    // collection and the model.
    delete extra;
    grid->columns()->remove(grid->columns()->at(0));
    ds->close();
    // A closed data set leaves the model without rows; opening it again brings the seven back.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ds->open();
    EXPECT_EQ(grid->model()->rowCount(), 7);
    // Five columns, one inserted, that one deleted and another removed: 5 + 1 - 1 - 1 = 4.
    EXPECT_EQ(grid->model()->columnCount(), 4);
}

TEST_F(GridFixture, DefaultColumnsFollowTheFieldsUntilCodeAddsOne)
{
    DataSource other;
    DataSet set;
    set.setRecordset(uitest::makeRows(4));
    other.setDataSet(&set);
    // Declared after the data set and the source, so it is destroyed before them and does not
    // outlive what it shows.
    DBGridEh g(form.get());
    g.setDataSource(&other);
    EXPECT_TRUE(g.columns()->isDefault());
    EXPECT_EQ(g.columns()->count(), 5);
    EXPECT_EQ(g.columns()->at(1)->fieldName(), QStringLiteral("vc_code"));
    ColumnEh *mine = g.columns()->add();
    mine->setFieldName(QStringLiteral("_Select"));
    EXPECT_FALSE(g.columns()->isDefault());
    set.setRecordset(uitest::makeRows(2));
    // The five default columns stay beside the added one. Since the list is no longer the default
    // one, new rows do not rebuild it.
    EXPECT_EQ(g.columns()->count(), 6);
    // No field has this name, so the column stands without one.
    EXPECT_EQ(mine->field(), nullptr);
}

TEST_F(GridFixture, SortMarkersAndPopupMenu)
{
    ColumnEh *code = grid->columns()->at(1);
    code->title()->setSortMarker(SortMarker::Up);
    EXPECT_EQ(code->title()->sortMarker(), SortMarker::Up);
    PopupMenu menu;
    auto *item = new MenuItem(&menu, QStringLiteral("刷新"));
    menu.items()->add(item);
    QObject *component = nullptr;
    // popupComponent is read inside the event because that is when a handler needs to know which
    // control the menu opened for.
    menu.onPopup = [&](QObject *sender) {
        EXPECT_EQ(sender, &menu);
        component = menu.popupComponent();
    };
    grid->setPopupMenu(&menu);
    const QPoint p = dataCellCentre(1, 2);
    // The event goes straight to the viewport, so the point has to be in the viewport's
    // coordinates, not the grid's.
    const QPoint local = grid->viewport()->mapFrom(grid, p);
    QContextMenuEvent e(QContextMenuEvent::Mouse, local, grid->viewport()->mapToGlobal(local));
    QApplication::sendEvent(grid->viewport(), &e);
    EXPECT_EQ(component, grid);
    ASSERT_NE(menu.currentMenu(), nullptr);
    EXPECT_EQ(menu.currentMenu()->actions().size(), 1);
    // The menu is still open after the event returns and is closed here so that it does not stay
    // up past the test.
    menu.currentMenu()->close();
}

} // namespace

namespace {

TEST_F(GridFixture, FrozenOverlayKeepsTheMainViewsRows)
{
    // Given a short grid with frozen columns whose current record is far down
    grid->resize(400, 160);
    grid->setFrozenCols(1);
    // The record changes while nothing is shown, so the views have to agree on their rows when
    // they appear, not only while scrolling in view.
    form->hide();
    ds->setRecNo(18);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    // findChild looks below the grid and not at the grid itself, so it finds the overlay.
    auto *overlay = grid->findChild<QTableView *>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    // Then both views show the same rows, before and after scrolling back
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(overlay->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
    ds->first();
    QApplication::processEvents();
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(overlay->verticalScrollBar()->value(), 0);
}

TEST_F(GridFixture, DoubleClickCellFromThePointerPosition)
{
    // The list windows ask where the pointer is when the double click arrives.
    QList<GridCoord> cells;
    QStringList order;
    grid->onDblClick = [&](QObject *sender) {
        EXPECT_EQ(sender, grid);
        order << QStringLiteral("dbl");
        cells.append(grid->mouseCoord(grid->mapFromGlobal(QCursor::pos())));
    };
    grid->onMouseDown = [&](QObject *, Qt::MouseButton, ShiftState s, int, int) {
        // ssDouble marks the second press of a double click, which tells the two presses apart in
        // the list.
        order << ((s & ssDouble) ? QStringLiteral("down2") : QStringLiteral("down"));
    };
    for (const QPoint &p : {dataCellCentre(2, 3), titleCentre(1)}) {
        QWidget *target = grid->childAt(p);
        ASSERT_NE(target, nullptr);
        // The handler asks for the real pointer, which the synthetic double click does not move,
        // so it is placed first.
        QCursor::setPos(grid->mapToGlobal(p));
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(grid, p));
    }
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].x, 3);
    EXPECT_EQ(cells[0].y, 3);
    EXPECT_EQ(cells[1].y, 0);
    // Record 3 comes from the first double click; the one on the title raised the event as well
    // but moved nothing.
    EXPECT_EQ(ds->recNo(), 3);
    // As the platform orders them: press, double click, second press with ssDouble
    EXPECT_EQ(order.mid(0, 3), (QStringList{QStringLiteral("down"), QStringLiteral("dbl"), QStringLiteral("down2")}));
}

} // namespace
