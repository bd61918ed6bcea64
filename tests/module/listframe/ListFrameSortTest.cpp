// Sorting by title clicks and the column-visibility menu.

#include "ListFrameFixture.h"

#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// Ids, codes and names run in three different orders. Record 1 is id 1, yet sorting by code gives
// ids 2, 1, 3 and by name 3, 1, 2, so id 1 lands second either way. A sort that kept the row
// position instead of the record would show up as another key.
plat::RecordsetPtr securities()
{
    return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs)},
                         {{1, u"600002"_qs, u"b"_qs}, {2, u"600001"_qs, u"c"_qs}, {3, u"600003"_qs, u"a"_qs}});
}

// The markers of the grid's columns, "-" none, "U" up, "D" down.
QString markers(const plat::DBGridEh *grid)
{
    // One character per column in column order, hidden columns included, so "-U-" means that the
    // second of three is sorted upwards.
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
    // The steps build on each other. Repeated clicks on one column flip the direction; the move to
    // vc_zqjc is expected to stay at DESC, the direction then in force, and only the second click
    // there flips it.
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
    // The last step left "vc_zqjc ASC", so finding the same text afterwards shows that this click
    // changed nothing.
    grid->onTitleBtnClick(grid, loose->index(), loose);
    EXPECT_EQ(ds->sort(), u"vc_zqjc ASC"_qs);

    frame->SetSortEnabled(false);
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
    // Hidden before the menu is built, so that its item has to start unchecked.
    grid->columns()->at(2)->setVisible(false);
    int hostPopups = 0;
    // Set before SetColVisibility, so the test can tell that switching the feature on keeps a
    // handler that is already there.
    menu->onPopup = plat::Event<void(QObject *)>([&](QObject *) { ++hostPopups; });
    // Taken before anything is added: it is the index of the separator, and the submenu follows at
    // frameItems + 1.
    const int frameItems = menu->items()->count();

    frame->SetColVisibility(true);
    // Opens the menu so that its popup event runs, then closes it if it is still open, so no menu
    // stays up between steps.
    auto popup = [&] {
        menu->popup(QPoint(0, 0), grid);
        if (QMenu *open = menu->currentMenu())
            open->close();
    };
    popup();
    EXPECT_EQ(hostPopups, 1) << "the host's popup event runs first";
    const plat::MenuItem *top = menu->items();
    ASSERT_EQ(top->count(), frameItems + 2);
    EXPECT_TRUE(top->item(frameItems)->isSeparator());
    plat::MenuItem *show = top->item(frameItems + 1);
    EXPECT_EQ(show->caption(), u"显示"_qs);
    ASSERT_EQ(show->count(), 3);
    QStringList shown;
    // Each item reads caption:tag:checked. The tag is the column's index, so "简称:2:0" is the third
    // column, hidden.
    for (int i = 0; i < show->count(); ++i)
        shown << QStringLiteral("%1:%2:%3").arg(show->item(i)->caption()).arg(show->item(i)->tag())
                     .arg(show->item(i)->checked() ? 1 : 0);
    EXPECT_EQ(shown, (QStringList{u"编号:0:1"_qs, u"代码:1:1"_qs, u"简称:2:0"_qs}));

    // Hiding down to the last visible column: that one stays.
    show->item(0)->click();
    EXPECT_FALSE(grid->columns()->at(0)->visible());
    popup();
    // Columns 0 and 2 are hidden by now, so column 1 is the only one left and the click must not
    // hide it.
    show->item(1)->click();
    EXPECT_TRUE(grid->columns()->at(1)->visible());
    show->item(2)->click(); // unchecked: shown again
    EXPECT_TRUE(grid->columns()->at(2)->visible());
    EXPECT_EQ(hostPopups, 2);

    frame->SetColVisibility(false);
    // The items stay in the menu and are only hidden, which is why show and the index frameItems
    // can still be used below.
    EXPECT_FALSE(show->visible());
    EXPECT_FALSE(top->item(frameItems)->visible());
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
    // Has to come before SetColVisibility, which then finds no menu on the grid: the property
    // still turns true, but the frame's own menu gets no handler.
    frame->DBGridEh1()->setPopupMenu(nullptr);
    frame->SetColVisibility(true);
    EXPECT_FALSE(frame->PopupMenu1()->onPopup.assigned());
    EXPECT_TRUE(frame->ColVisibility());
}
