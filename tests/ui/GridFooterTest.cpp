// The footer rows under the grid's rows: off by default; when on, fixed under the rows,
// each cell under its column wherever the column goes.
#include "tests/ui/GridFixture.h"

#include <QScrollBar>

#include <functional>

using namespace plat;
using uitest::GridFixture;

namespace {

class GridFooterTest : public GridFixture {
protected:
    // The data cell of a column in the first row in view, as the views place it.
    QRect dataCell(const ColumnEh *c) const
    {
        const int vi = grid->visibleColumns().indexOf(const_cast<ColumnEh *>(c));
        const int top = grid->rowAt(0);
        return grid->cellRect(GridCoord{grid->indicatorOffset() + vi, grid->titleOffset() + top});
    }
    // The part of the rows a column shows in: scrolling columns never under frozen ones.
    QRect shownColumnArea(const ColumnEh *c) const
    {
        const QRect vp = grid->viewport()->geometry();
        const QList<ColumnEh *> vis = grid->visibleColumns();
        int frozenWidth = 0;
        for (int i = 0; i < qMin(int(vis.size()), grid->frozenCols()); ++i)
            frozenWidth += vis[i]->width();
        const bool frozen = vis.indexOf(const_cast<ColumnEh *>(c)) < grid->frozenCols();
        const int from = vp.left() + (frozen ? 0 : frozenWidth);
        return QRect(from, 0, vp.right() + 1 - from, grid->height());
    }
    // Every visible column's footer cell spans exactly what its data cells show.
    void expectAlignedWithTheColumns(const char *step)
    {
        for (ColumnEh *c : grid->visibleColumns()) {
            const QRect expected = dataCell(c).intersected(shownColumnArea(c));
            const QRect footer = grid->footerCellRect(c);
            EXPECT_EQ(footer.left(), expected.left()) << step << " " << c->fieldName().toStdString();
            EXPECT_EQ(footer.width(), expected.width()) << step << " " << c->fieldName().toStdString();
        }
    }
};

TEST_F(GridFooterTest, OffByDefaultTheRowsKeepTheWholeView)
{
    const int vpHeight = grid->viewport()->height();
    const int max = grid->verticalScrollBar()->maximum();
    EXPECT_EQ(grid->footerRowCount(), 0);
    EXPECT_TRUE(grid->footerCellRect(grid->columns()->at(0)).isEmpty());
    // Switched on and off again, nothing of it remains
    grid->setFooterRowCount(1);
    QApplication::processEvents();
    EXPECT_FALSE(grid->footerCellRect(grid->columns()->at(0)).isEmpty());
    grid->setFooterRowCount(0);
    QApplication::processEvents();
    EXPECT_TRUE(grid->footerCellRect(grid->columns()->at(0)).isEmpty());
    EXPECT_EQ(grid->viewport()->height(), vpHeight);
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), max);
}

TEST_F(GridFooterTest, CellsFollowTheColumnsAndStayUnderTheRows)
{
    grid->resize(330, 300);
    grid->setFooterRowCount(2);
    for (ColumnEh *c : grid->columns()->list()) {
        c->footer(0)->setText(QStringLiteral("合计 ") + c->fieldName());
        c->footer(1)->setText(QStringLiteral("选中"));
    }
    QApplication::processEvents();
    const int rowH = grid->defaultRowHeight();
    const QRect vp = grid->viewport()->geometry();
    struct Step {
        const char *name;
        std::function<void()> act;
    };
    const QList<Step> steps = {
        {"shown", [] {}},
        {"rows_scrolled", [&] { ds->setRecNo(15); }},
        {"column_hidden", [&] { grid->columns()->at(1)->setVisible(false); }},
        {"column_moved", [&] { grid->columns()->move(3, 0); }},
        {"column_widened", [&] { grid->columns()->at(3)->setWidth(130); }},
        {"frozen", [&] { grid->setFrozenCols(2); }},
        {"scrolled_beside_the_frozen", [&] { grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum()); }},
        {"reloaded", [&] { ds->setRecordset(uitest::makeRows(40)); }},
    };
    for (const Step &s : steps) {
        s.act();
        QApplication::processEvents();
        expectAlignedWithTheColumns(s.name);
        // Two rows at the bottom of the rows' area, whatever scrolled
        const QRect first = grid->footerCellRect(grid->visibleColumns().first(), 0);
        const QRect second = grid->footerCellRect(grid->visibleColumns().first(), 1);
        EXPECT_EQ(first.top(), vp.bottom() + 1 - 2 * rowH) << s.name;
        EXPECT_EQ(second.top(), first.bottom() + 1) << s.name;
        EXPECT_EQ(second.height(), rowH) << s.name;
    }
    // The texts went with their columns, through the reload too
    for (ColumnEh *c : grid->columns()->list())
        EXPECT_EQ(c->footerText(0), QStringLiteral("合计 ") + c->fieldName());
    EXPECT_TRUE(grid->footerCellRect(grid->columns()->at(2)).isEmpty()) << "vc_code, hidden, has none";
}

TEST_F(GridFooterTest, PaintsTheTextsInTheirCells)
{
    grid->resize(330, 300);
    grid->setFooterRowCount(1);
    grid->setFrozenCols(1);
    ColumnEh *id = grid->columns()->at(0);
    ColumnEh *name = grid->columns()->at(2);
    id->footer()->setText(QStringLiteral("共 20 条"));
    id->footer()->setAlignment(Qt::AlignLeft);
    grid->horizontalScrollBar()->setValue(90); // vc_code scrolled away, vc_name beside the frozen l_id
    QApplication::processEvents();
    auto inked = [&](const QRect &r) {
        const QImage img = grid->grab().toImage();
        int dark = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.right() - 1; ++x)
                dark += qGray(img.pixel(x, y)) < 100;
        return dark;
    };
    // The frozen column's text is there, the empty footer of vc_name is blank
    EXPECT_GT(inked(grid->footerCellRect(id)), 10);
    EXPECT_EQ(inked(grid->footerCellRect(name)), 0);
    name->footer()->setText(QStringLiteral("1,234.56"));
    QApplication::processEvents();
    EXPECT_GT(inked(grid->footerCellRect(name)), 10);
}

TEST_F(GridFooterTest, LastRowScrollsAboveTheFooterAndTheFooterIsNoCell)
{
    grid->setFooterRowCount(2);
    grid->setFrozenCols(1);
    QApplication::processEvents();
    const QRect footer = grid->footerCellRect(grid->columns()->at(1));
    // When the operator goes to the last row
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(ds->recNo(), 20);
    // Then it is whole above the footer, in the frozen part too
    const QRect last = grid->cellRect(GridCoord{1, grid->titleOffset() + 19});
    EXPECT_FALSE(last.isEmpty());
    EXPECT_LE(last.bottom(), footer.top() - 1);
    EXPECT_EQ(grid->rowAt(last.center().y() - grid->viewport()->y()), 19);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    // And a press on the footer is on no cell and moves no record
    int presses = 0;
    grid->onMouseDown = [&](QObject *, Qt::MouseButton, ShiftState, int, int) { ++presses; };
    EXPECT_EQ(grid->mouseCoord(footer.center()).x, -1);
    EXPECT_EQ(grid->mouseCoord(footer.center()).y, -1);
    click(footer.center());
    EXPECT_EQ(ds->recNo(), 20);
    EXPECT_EQ(presses, 0);
}

} // namespace
