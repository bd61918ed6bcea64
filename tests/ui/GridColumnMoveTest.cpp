// Moving columns by their titles (off by default), the operator's width changes, and
// the column layout a window saves and restores.
#include "tests/ui/GridFixture.h"

#include <QScrollBar>

using namespace plat;
using uitest::GridFixture;

namespace {

class GridColumnMoveTest : public GridFixture {
protected:
    QStringList order() const
    {
        QStringList out;
        for (ColumnEh *c : grid->columns()->list())
            out << c->fieldName();
        return out;
    }
    // Presses a title, drags it to `to` (grid coordinates) in small steps and lets go.
    void dragTitle(int column, const QPoint &to)
    {
        const QPoint from = titleCentre(column);
        // The widget under the press may be a header or the overlay of the frozen columns. It gets
        // the whole drag, as a pressed widget does in Qt, with each point mapped to its own
        // coordinates even when the pointer has left it.
        QWidget *vp = grid->childAt(from);
        ASSERT_NE(vp, nullptr);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, vp->mapFrom(grid, from));
        // Quarter steps from start to target, so that the grid sees a drag under way and not one
        // jump.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(vp, vp->mapFrom(grid, from + (to - from) * i / 4));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, vp->mapFrom(grid, to));
    }
    // A point a quarter of the width left of the centre, e.g. 22 pixels for a column 90 wide;
    // dropping there means before the column, and on the far half after it.
    QPoint nearHalf(int column) const { return titleCentre(column) - QPoint(grid->columnWidth(column) / 4, 0); }
    QPoint farHalf(int column) const { return titleCentre(column) + QPoint(grid->columnWidth(column) / 4, 0); }
};

TEST_F(GridColumnMoveTest, OperatorDragsTitlesWithinTheMovableColumns)
{
    struct Case {
        const char *name;
        bool moving;
        int frozen;
        int fixedColumn; // a column that is not movable, -1: none
        int dragged;
        bool farHalfOfTarget;
        int target;
        const char *after; // field order afterwards
        int movedTo;       // index reported, -1: no move reported
    };
    // Dragged and target are positions before the move, movedTo is the position after it. Column 1
    // dropped on the far half of 3 ends at 3, since its own removal shifts the others left; on the
    // near half of 2 it is where it already was, so nothing is reported. With two frozen columns a
    // drop on column 0 lands at 2, the first place after them, and with column 2 fixed it stops at
    // 3, just behind it.
    const Case cases[] = {
        {"off_by_default", false, 0, -1, 3, false, 1, "l_id vc_code vc_name l_sclb c_flag", -1},
        {"to_the_left", true, 0, -1, 3, false, 1, "l_id l_sclb vc_code vc_name c_flag", 1},
        {"to_the_right", true, 0, -1, 1, true, 3, "l_id vc_name l_sclb vc_code c_flag", 3},
        {"near_half_of_the_right_neighbour", true, 0, -1, 1, false, 2, "l_id vc_code vc_name l_sclb c_flag", -1},
        {"frozen_stay", true, 2, -1, 0, true, 3, "l_id vc_code vc_name l_sclb c_flag", -1},
        {"not_into_the_frozen", true, 2, -1, 4, false, 0, "l_id vc_code c_flag vc_name l_sclb", 2},
        {"fixed_stays", true, 0, 2, 2, true, 4, "l_id vc_code vc_name l_sclb c_flag", -1},
        {"not_across_a_fixed_one", true, 0, 2, 4, false, 0, "l_id vc_code vc_name c_flag l_sclb", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from new columns, which restores the order and makes all of them
        // movable again. The dragged column's pointer must be taken after this.
        grid->columns()->clear();
        addColumns();
        grid->setColumnMoving(c.moving);
        grid->setFrozenCols(c.frozen);
        if (c.fixedColumn >= 0)
            grid->columns()->at(c.fixedColumn)->setMovable(false);
        // Lets the layout settle, as the drag's points come from the view's geometry.
        QApplication::processEvents();
        int moves = 0, clicks = 0, movedFrom = -1, movedTo = -1;
        ColumnEh *dragged = grid->columns()->at(c.dragged);
        grid->onColumnMoved = [&](QObject *, ColumnEh *col, int fromIndex, int toIndex) {
            ++moves;
            EXPECT_EQ(col, dragged);
            movedFrom = fromIndex;
            movedTo = toIndex;
        };
        grid->onTitleClick = [&](QObject *, ColumnEh *) { ++clicks; };
        dragTitle(c.dragged, c.farHalfOfTarget ? farHalf(c.target) : nearHalf(c.target));
        EXPECT_EQ(order().join(u' '), QString::fromLatin1(c.after));
        EXPECT_EQ(moves, c.movedTo >= 0 ? 1 : 0);
        if (c.movedTo >= 0) {
            EXPECT_EQ(movedFrom, c.dragged);
            EXPECT_EQ(movedTo, c.movedTo);
        }
        EXPECT_EQ(clicks, 0) << "a drag is no title click";
    }
}

TEST_F(GridColumnMoveTest, PressWithoutTravelStillClicksTheTitle)
{
    grid->setColumnMoving(true);
    int clicks = 0;
    grid->onTitleClick = [&](QObject *, ColumnEh *) { ++clicks; };
    click(titleCentre(2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(order().join(u' '), u"l_id vc_code vc_name l_sclb c_flag");
}

TEST_F(GridColumnMoveTest, OperatorsWidthChangeIsReportedAndCodesIsNot)
{
    QList<ColumnEh *> resized;
    grid->onColumnResized = [&](QObject *, ColumnEh *c) { resized.append(c); };
    grid->columns()->at(1)->setWidth(120);
    EXPECT_TRUE(resized.isEmpty());
    // The operator drags vc_name's right edge
    ColumnEh *name = grid->columns()->at(2);
    const QRect vp = grid->viewport()->geometry();
    // The last pixel inside the column, where the header takes a press as a resize.
    const QPoint edge(vp.left() + grid->columnViewportPosition(2) + grid->columnWidth(2) - 1, titleCentre(2).y());
    QWidget *header = grid->childAt(edge);
    ASSERT_NE(header, nullptr);
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, header->mapFrom(grid, edge));
    // Each of the two 15 pixel steps may be reported, so the checks below fix no number of
    // reports, only that each names vc_name and that 90 + 30 gives 120.
    QTest::mouseMove(header, header->mapFrom(grid, edge + QPoint(15, 0)));
    QTest::mouseMove(header, header->mapFrom(grid, edge + QPoint(30, 0)));
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, header->mapFrom(grid, edge + QPoint(30, 0)));
    ASSERT_FALSE(resized.isEmpty());
    EXPECT_EQ(resized.last(), name);
    EXPECT_EQ(name->width(), 120);
    EXPECT_EQ(resized.count(name), resized.size());
}

// The places held by the named columns are filled in the layout's order: c_flag and vc_code held 4
// and 1, so c_flag goes to 1 and vc_code to 4. The unknown field is skipped. The saved layout
// names all five columns, so applying it restores the full order, widths and visibility.
TEST_F(GridColumnMoveTest, LayoutIsSavedAndRestoredByFieldName)
{
    const QList<ColumnLayoutEh> saved = grid->columnLayout();
    ASSERT_EQ(saved.size(), 5);
    EXPECT_EQ(saved[2], (ColumnLayoutEh{QStringLiteral("vc_name"), 90, true}));
    // Given a layout naming two columns (one in other case), and a field that is gone
    grid->setColumnLayout({{QStringLiteral("C_FLAG"), 50, true}, {QStringLiteral("vc_code"), 120, false},
                           {QStringLiteral("vc_gone"), 70, true}});
    // Then the two swap places and take their widths and visibility; the rest stay put
    EXPECT_EQ(order().join(u' '), u"l_id c_flag vc_name l_sclb vc_code");
    EXPECT_EQ(grid->columns()->at(1)->width(), 50);
    EXPECT_EQ(grid->columns()->at(4)->width(), 120);
    EXPECT_FALSE(grid->columns()->at(4)->visible());
    // And the saved layout brings everything back
    grid->setColumnLayout(saved);
    EXPECT_EQ(grid->columnLayout(), saved);
}

} // namespace
