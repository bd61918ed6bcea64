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

class ShownFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<plat::Form>();
        form->resize(TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        frame = new TBaseListFrame(form.get());
        frame->setGeometry(0, 0, TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        ds = new plat::DataSet(frame);
        ds->setRecordset(makeRecordset({intField(u"l_id"_qs), intField(u"L_XGBZ"_qs)},
                                       {{1, 0}, {2, 2}, {3, Variant::null()}, {4, 1}}));
        frame->dsData()->setDataSet(ds);
        frame->SetLookField(u"l_id"_qs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The colours the frame gives a cell of record recNo.
    std::pair<QColor, QColor> cellColours(int recNo, plat::GridDrawState state)
    {
        plat::PaintRecordScope painting(*ds, recNo);
        plat::Font font;
        font.setColor(Qt::green); // a column colour, to be replaced
        QColor background = Qt::magenta;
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
    const QColor white = plat::colorFromTColor(0xFFFFFF), green = plat::colorFromTColor(15794165),
                 blue = plat::colorFromTColor(16181471), black = plat::colorFromTColor(0);
    EXPECT_EQ(blue, QColor(223, 232, 246));
    EXPECT_EQ(green, QColor(245, 255, 240));
    struct Case {
        int recNo;
        plat::GridDrawState state;
        QColor background;
    };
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
    grid->setSelectedIndex(status->index());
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
        plat::Clipboard::setText(u"before"_qs);
        QTest::keyClick(grid, Qt::Key_C, c.mods);
        EXPECT_EQ(plat::Clipboard::text(), c.copied);
    }
    plat::Clipboard::setText(u"before"_qs);
    QTest::keyClick(grid, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(plat::Clipboard::text(), u"before"_qs);
}

TEST_F(ShownFrameTest, DoubleClickRunsTheDefaultItem)
{
    plat::DBGridEh *grid = frame->DBGridEh1();
    int edits = 0, opens = 0;
    frame->SetOnEditNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++edits, false; }));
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

    frame->SetOnOpenNode(duredoz::TEditNodeEvent([&](const Variant &) { return ++opens, true; }));
    doubleClickAt(1, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(edits, 2);
}

TEST_F(ShownFrameTest, TheFrameLastBroughtToTheFrontTakesTheShortcuts)
{
    auto *second = new TBaseListFrame(form.get());
    auto *ds2 = new plat::DataSet(second);
    ds2->setRecordset(idRows({1}));
    second->dsData()->setDataSet(ds2);
    int first = 0, other = 0;
    frame->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++first; }));
    second->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++other; }));

    second->bringToFront();
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    frame->bringToFront();
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    EXPECT_EQ(other, 1);
    EXPECT_EQ(first, 2);
}
