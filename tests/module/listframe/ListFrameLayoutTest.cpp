// The column layout kept per user and window: across two windows, "恢复默认列", and a
// layout that no longer fits the window's columns.

#include "ListFrameFixture.h"

#include "module/listframe/ListColumnLayout.h"
#include "platform/ui/Action.h"
#include "platform/ui/UserSettings.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QTest>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

plat::RecordsetPtr journal()
{
    return makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs), intField(u"l_sl"_qs)},
                         {{1, u"600001"_qs, u"乙"_qs, 30}, {2, u"600002"_qs, u"甲"_qs, 10}, {3, u"600003"_qs, u"丙"_qs, 20}});
}

// A window as the journal's: its own columns, the first frozen, sorting on, its data
// through OnRefresh; the frame keeps its layout under "journal".
struct Window {
    explicit Window(const QList<const char16_t *> &fields = {u"l_id", u"vc_zqdm", u"vc_zqjc", u"l_sl"},
                    const QString &key = u"journal"_qs)
    {
        form = std::make_unique<plat::Form>();
        form->resize(TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        frame = new TBaseListFrame(form.get());
        frame->setGeometry(0, 0, TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        ds = new plat::DataSet(frame);
        frame->dsData()->setDataSet(ds);
        for (const char16_t *f : fields) {
            plat::ColumnEh *c = frame->DBGridEh1()->columns()->add();
            c->setFieldName(QString::fromUtf16(f));
            c->title()->setCaption(QString::fromUtf16(f));
            c->setWidth(60);
        }
        frame->DBGridEh1()->setFrozenCols(1);
        frame->SetLookField(u"l_id"_qs);
        frame->SetSortEnabled(true);
        frame->SetOnRefresh(duredoz::TRefreshEvent([this](plat::DataSet *&d) { d->setRecordset(journal()); }));
        frame->SetLayoutKey(key);
        form->show();
    }

    plat::ColumnEh *column(const char16_t *field) const { return frame->FindColumn(QString::fromUtf16(field), false); }

    // Fields in column order with width and visibility: "l_id 60, vc_zqjc 150 hidden".
    QString layout() const
    {
        QStringList parts;
        for (const plat::ColumnEh *c : frame->DBGridEh1()->columns()->list())
            parts << u"%1 %2%3%4"_qs.arg(c->fieldName()).arg(c->width()).arg(c->visible() ? u""_qs : u" hidden"_qs)
                         .arg(c->title()->sortMarker() == plat::SortMarker::Down ? u" down"_qs
                              : c->title()->sortMarker() == plat::SortMarker::Up ? u" up"_qs
                                                                                  : u""_qs);
        return parts.join(u", "_qs);
    }

    QString ids() const
    {
        QStringList out;
        for (int r = 1; r <= ds->recordCount(); ++r)
            out << ds->fieldByName(u"l_id"_qs)->valueAt(r).toString();
        return out.join(u',');
    }

    std::unique_ptr<plat::Form> form;
    TBaseListFrame *frame = nullptr;
    plat::DataSet *ds = nullptr;
};

const QString Designed = u"l_id 60, vc_zqdm 60, vc_zqjc 60, l_sl 60"_qs;

class LayoutTest : public ::testing::Test {
protected:
    // Drags a column's title onto the near half of another's, as the operator does.
    static void dragTitle(plat::DBGridEh *grid, int column, int onto)
    {
        auto centre = [grid](int c) {
            return QPoint(grid->viewport()->geometry().left() + grid->columnViewportPosition(c) + grid->columnWidth(c) / 2,
                          grid->horizontalHeader()->geometry().center().y());
        };
        const QPoint from = centre(column);
        const QPoint to = centre(onto) - QPoint(grid->columnWidth(onto) / 4, 0);
        QWidget *header = grid->childAt(from);
        ASSERT_NE(header, nullptr);
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, header->mapFrom(grid, from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(header, header->mapFrom(grid, from + (to - from) * i / 4));
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, header->mapFrom(grid, to));
    }

    MemorySettings settings;
    plat::UserSettingsInstallation installed{&settings};
};

} // namespace

TEST_F(LayoutTest, TheNextWindowFindsTheColumnsAsTheOperatorLeftThem)
{
    {
        // Given the operator widens a column, hides one, moves the last one forward and sorts.
        Window first;
        first.frame->RefreshCurrent();
        first.column(u"vc_zqdm")->setWidth(150);
        first.column(u"vc_zqjc")->setVisible(false);
        first.column(u"l_sl")->setIndex(1);
        plat::ColumnEh *amount = first.column(u"l_sl");
        first.frame->GridTitleBtnClick(first.frame->DBGridEh1(), amount->index(), amount);
        first.frame->GridTitleBtnClick(first.frame->DBGridEh1(), amount->index(), amount);
        EXPECT_EQ(first.ids(), u"1,3,2"_qs);
        first.form->close(); // kept as the window closes
    }
    ASSERT_EQ(settings.values.size(), 1);
    EXPECT_TRUE(settings.values.contains(u"ListLayout/journal"_qs));

    // When the window opens again, its columns are as they were; its first load is sorted.
    Window second;
    EXPECT_EQ(second.layout(), u"l_id 60, l_sl 60 down, vc_zqdm 150, vc_zqjc 60 hidden"_qs);
    second.frame->RefreshCurrent();
    EXPECT_EQ(second.ds->sort(), u"l_sl DESC"_qs);
    EXPECT_EQ(second.ids(), u"1,3,2"_qs);

    // Another window's key has its own layout.
    Window other({u"l_id", u"vc_zqdm", u"vc_zqjc", u"l_sl"}, u"other"_qs);
    EXPECT_EQ(other.layout(), Designed);

    // "恢复默认列" returns to the window's own columns and order and forgets the kept ones.
    ASSERT_TRUE(second.frame->acDefaultColumns()->visible());
    EXPECT_TRUE(second.frame->acDefaultColumns()->execute());
    EXPECT_EQ(second.layout(), Designed);
    EXPECT_EQ(second.ds->sort(), QString());
    EXPECT_EQ(second.ids(), u"1,2,3"_qs);
    EXPECT_FALSE(settings.values.contains(u"ListLayout/journal"_qs));
}

TEST_F(LayoutTest, AKeptLayoutFitsAWindowWhoseColumnsChanged)
{
    // Given a kept layout that names a column the window no longer has (vc_old) and not its
    // new one (en_new).
    {
        Window first({u"l_id", u"vc_old", u"vc_zqdm", u"vc_zqjc"});
        first.column(u"vc_zqjc")->setIndex(1);
        first.column(u"vc_zqdm")->setWidth(90);
    }
    // When the changed window opens, the columns it shares take their kept order and width
    // in the places they have, and the new one keeps its place.
    Window second({u"l_id", u"vc_zqdm", u"en_new", u"vc_zqjc"});
    EXPECT_EQ(second.layout(), u"l_id 60, vc_zqjc 60, en_new 60, vc_zqdm 90"_qs);

    // A text that is no layout changes nothing; a layout hiding every column leaves one.
    plat::DBGridEh *grid = second.frame->DBGridEh1();
    const QString before = second.layout();
    EXPECT_TRUE(duredoz::RestoreColumnLayout(*grid, u"not a layout"_qs).field.isEmpty());
    EXPECT_EQ(second.layout(), before);
    duredoz::RestoreColumnLayout(*grid, uR"({"v":1,"columns":[{"field":"l_id","visible":false},{"field":"vc_zqdm","visible":false},
                                              {"field":"en_new","visible":false},{"field":"vc_zqjc","visible":false}]})"_qs);
    EXPECT_EQ(grid->visibleColumns().size(), 1);
}

TEST_F(LayoutTest, WithoutAKeyOrAStoreNothingIsKept)
{
    {
        Window unkept({u"l_id", u"vc_zqdm"}, QString());
        unkept.column(u"vc_zqdm")->setWidth(99);
        EXPECT_EQ(unkept.frame->acDefaultColumns(), nullptr) << "no layout feature, no action";
    }
    EXPECT_TRUE(settings.values.isEmpty());
    plat::UserSettingsInstallation none(nullptr);
    {
        Window noStore({u"l_id", u"vc_zqdm"});
        noStore.column(u"vc_zqdm")->setWidth(99);
    }
    EXPECT_TRUE(settings.values.isEmpty());
}

TEST_F(LayoutTest, DraggedTitlesMoveColumnsButNotTheSelectionColumn)
{
    {
        Window first;
        plat::DBGridEh *grid = first.frame->DBGridEh1();
        grid->setFrozenCols(0);
        first.frame->SetMultiSelect(true);
        first.frame->SetColMoveEnabled(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.form.get()));
        QApplication::processEvents();

        dragTitle(grid, first.column(u"l_sl")->index(), first.column(u"l_id")->index());
        EXPECT_EQ(first.layout(), u"_Select 30, l_sl 60, l_id 60, vc_zqdm 60, vc_zqjc 60"_qs);
        dragTitle(grid, first.column(u"_Select")->index(), first.column(u"vc_zqjc")->index());
        dragTitle(grid, first.column(u"vc_zqjc")->index(), first.column(u"_Select")->index());
        EXPECT_EQ(first.layout(), u"_Select 30, vc_zqjc 60, l_sl 60, l_id 60, vc_zqdm 60"_qs)
            << "the selection column stays first";
    }
    Window second;
    EXPECT_EQ(second.layout(), u"l_id 60, vc_zqjc 60, l_sl 60, vc_zqdm 60"_qs) << "as moved, without the selection column";
}
