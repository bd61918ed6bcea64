// Multi-selection: switching, the mouse rules, select-all, pruning after a reload.

#include "ListFrameFixture.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"

#include <QTest>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// A shown frame over ids 1..8 with multi-selection on.
class SelectTest : public ::testing::Test {
protected:
    // Ids equal record numbers here, so until a test sorts or reloads, a selected key can be read
    // as the record pressed. The form must be on screen because presses go through real cell
    // positions.
    void SetUp() override
    {
        form = std::make_unique<plat::Form>();
        form->resize(TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        frame = new TBaseListFrame(form.get());
        frame->setGeometry(0, 0, TBaseListFrame::DesignWidth, TBaseListFrame::DesignHeight);
        grid = frame->DBGridEh1();
        ds = new plat::DataSet(frame);
        ds->setRecordset(idRows({1, 2, 3, 4, 5, 6, 7, 8}));
        frame->dsData()->setDataSet(ds);
        frame->SetLookField(u"l_id"_qs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The selection as text: "3,4,5".
    QString selected() const
    {
        // Selects() is null while multi-selection is off. That gives "off", while an empty
        // selection gives an empty text, so tests can tell the two apart.
        const TVariantList *s = frame->Selects();
        if (!s)
            return u"off"_qs;
        QStringList keys;
        // Keys are listed in the order the selection holds them, so a comparison checks the order
        // as well as the contents.
        for (int i = 0; i < s->Count(); ++i)
            keys << s->Get(i).debugText();
        return keys.join(u',');
    }

    // A press on record recNo, on the check box or on the name column.
    void press(int recNo, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton,
               bool onCheckBox = false)
    {
        // The helper clicks the first column for the check box and two columns further right
        // otherwise. It also expects the pressed record to become current, whichever button is
        // used.
        pressRecord(grid, ds, recNo, mods, button, onCheckBox);
    }

    // Looked up on each call, because the column comes and goes with multi-selection; null while
    // it is off.
    plat::ColumnEh *selectColumn() const { return frame->FindColumn(u"_Select"_qs, false); }

    // Only the form is held by a smart pointer: the frame is made with the form as parent, and the
    // data set with the frame.
    std::unique_ptr<plat::Form> form;
    TBaseListFrame *frame = nullptr;
    plat::DBGridEh *grid = nullptr;
    plat::DataSet *ds = nullptr;
};

} // namespace

TEST_F(SelectTest, SwitchingOnAndOff)
{
    // Four frozen columns and record 2 are chosen so the effects show: the selection column shifts
    // the frozen count to 5 and back to 4, and the first key is not simply that of record 1.
    grid->setFrozenCols(4);
    ds->setRecNo(2);
    frame->SetMultiSelect(true);
    EXPECT_TRUE(frame->MultiSelect());
    EXPECT_EQ(selected(), u"2"_qs) << "the current record, unasked";
    plat::ColumnEh *column = selectColumn();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->index(), 0);
    EXPECT_EQ(column->title()->caption(), u"选择"_qs);
    EXPECT_TRUE(column->checkboxes());
    EXPECT_TRUE(grid->onTitleClick.belongsTo(frame));
    EXPECT_TRUE(grid->onMouseDown.belongsTo(frame));
    EXPECT_EQ(grid->frozenCols(), 5);
    // Running the switch-on twice would add another column and raise the frozen count to 6.
    frame->SetMultiSelect(true);
    EXPECT_EQ(grid->frozenCols(), 5) << "writing the same value changes nothing";

    frame->SetMultiSelect(false);
    EXPECT_EQ(selected(), u"off"_qs);
    EXPECT_EQ(selectColumn(), nullptr);
    EXPECT_FALSE(grid->onTitleClick.assigned());
    EXPECT_FALSE(grid->onMouseDown.assigned());
    EXPECT_EQ(grid->frozenCols(), 4);

    // With nothing frozen the count stays 0: the selection column is added without becoming
    // frozen.
    grid->setFrozenCols(0);
    frame->dsData()->setDataSet(nullptr);
    frame->SetMultiSelect(true);
    EXPECT_EQ(selected(), QString()) << "no data set: empty";
    EXPECT_EQ(grid->frozenCols(), 0);
}

TEST_F(SelectTest, MouseRules)
{
    frame->SetMultiSelect(true);
    struct Step {
        const char *name;
        int recNo;
        Qt::KeyboardModifiers mods;
        Qt::MouseButton button;
        bool onCheckBox;
        QString after;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // The steps form one sequence, each starting from the selection and anchor the last one left.
    // A range replaces the selection and runs in record order on either side of the anchor: with
    // the anchor at 3, a press on 7 gives 3 to 7, then one on 1 gives 1,2,3 and drops 4 to 7.
    // Shift wins when Ctrl is held too, as the last step shows.
    const QList<Step> steps = {
        {"plain click selects one", 3, none, Qt::LeftButton, false, u"3"_qs},
        {"Shift+click: the range from the anchor", 7, Qt::ShiftModifier, Qt::LeftButton, false, u"3,4,5,6,7"_qs},
        {"the anchor stays", 1, Qt::ShiftModifier, Qt::LeftButton, false, u"1,2,3"_qs},
        {"Ctrl+click removes and moves the anchor", 2, Qt::ControlModifier, Qt::LeftButton, false, u"1,3"_qs},
        {"range from the new anchor", 4, Qt::ShiftModifier, Qt::LeftButton, false, u"2,3,4"_qs},
        {"check box toggles, anchor stays", 3, none, Qt::LeftButton, true, u"2,4"_qs},
        {"range still from 2", 5, Qt::ShiftModifier, Qt::LeftButton, false, u"2,3,4,5"_qs},
        {"right-click on a check box toggles", 8, none, Qt::RightButton, true, u"2,3,4,5,8"_qs},
        {"Ctrl+Alt+click is plain", 6, Qt::ControlModifier | Qt::AltModifier, Qt::LeftButton, false, u"6"_qs},
        {"right-click elsewhere clears the anchor", 1, none, Qt::RightButton, false, u"6"_qs},
        {"Shift+click without an anchor only sets it", 3, Qt::ShiftModifier, Qt::LeftButton, false, u"6"_qs},
        {"then the range", 5, Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, false, u"3,4,5"_qs},
    };
    for (const Step &s : steps) {
        // Names the step in a failure message, since all steps share one check.
        SCOPED_TRACE(s.name);
        press(s.recNo, s.mods, s.button, s.onCheckBox);
        EXPECT_EQ(selected(), s.after);
    }
    // The selection is still 3,4,5 from the last step, so the plain press on 6 adds to it instead
    // of replacing it.
    frame->SetMultiSelectEx(true);
    press(6);
    EXPECT_EQ(selected(), u"3,4,5,6"_qs) << "with MultiSelectEx a plain click toggles";
}

TEST_F(SelectTest, RefusedRecordsAreNeverSelected)
{
    frame->SetOnCanSelect(duredoz::TCanSelectEvent([](const Variant &key, bool &can) { can = key != Variant(4); }));
    frame->SetMultiSelect(true); // the seed is not asked: record 1
    press(4);
    EXPECT_EQ(selected(), u"1"_qs) << "a plain click on a refused record changes nothing";
    press(6, Qt::ShiftModifier); // but it moved the anchor to 4
    // The range covers 4 to 6 from the moved anchor, and the refused 4 is left out.
    EXPECT_EQ(selected(), u"5,6"_qs);
    // Ctrl+click would add an unselected key, but 4 is refused, so the selection stays as it was.
    press(4, Qt::ControlModifier);
    EXPECT_EQ(selected(), u"5,6"_qs);
}

TEST_F(SelectTest, TitleClickSelectsAllInTheRecordsetsOwnOrderOrClears)
{
    frame->SetOnCanSelect(duredoz::TCanSelectEvent([](const Variant &key, bool &can) { can = key != Variant(2); }));
    frame->SetMultiSelect(true);
    // Sorted downwards so the two orders differ: select-all must still give 1 to 8 without 2,
    // while the grid shows 8 at the top.
    ds->setSort(u"l_id DESC"_qs);
    plat::ColumnEh *column = selectColumn();
    grid->onTitleClick(grid, column);
    // Record 1 was selected on switching on, so the first click finds something to clear.
    EXPECT_EQ(selected(), QString()) << "a non-empty selection is cleared";
    grid->onTitleClick(grid, column);
    EXPECT_EQ(selected(), u"1,3,4,5,6,7,8"_qs);
    // The record actions get the first key: record set order, not the top row.
    Variant edited;
    // The comma expression stores the key and then returns false.
    frame->SetOnEditNode(duredoz::TEditNodeEvent([&](const Variant &k) { return edited = k, false; }));
    frame->acEditExecute(nullptr);
    EXPECT_EQ(edited, Variant(1));

    // A range press appends in the sorted order.
    press(1); // id 8
    // In the sorted view records 1 to 3 hold ids 8, 7 and 6, and the range takes them in that
    // order.
    press(3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), u"8,7,6"_qs);
}

TEST_F(SelectTest, ReloadPrunesTheSelection)
{
    frame->SetMultiSelect(true);
    press(2);
    press(6, Qt::ShiftModifier); // 2..6
    // The handler holds this by reference, so raising the flag just before the reload makes key 5
    // refused from then on.
    bool refuseFive = false;
    frame->SetOnCanSelect(duredoz::TCanSelectEvent([&](const Variant &key, bool &can) {
        can = !(refuseFive && key == Variant(5));
    }));
    frame->SetOnRefresh(duredoz::TRefreshEvent([](plat::DataSet *&d) { d->setRecordset(idRows({1, 2, 4, 5, 6})); }));
    refuseFive = true;
    // From 2,3,4,5,6 the reload drops 3, which is gone, and 5, which is refused. Key 6 now sits at
    // record 5, so returning to it takes a search by key, not by position.
    frame->RefreshData(Variant(6));
    EXPECT_EQ(selected(), u"2,4,6"_qs);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(6)) << "relocated after the pruning";

    // A reload that leaves nothing selected selects the current record, unasked.
    frame->SetOnRefresh(duredoz::TRefreshEvent([](plat::DataSet *&d) { d->setRecordset(idRows({5, 7})); }));
    // None of 2, 4 and 6 is in the new rows, so nothing survives. Key 5 gets selected although the
    // handler still refuses it, because this fallback does not ask.
    ds->setRecNo(1);
    frame->RefreshCurrent();
    EXPECT_EQ(selected(), u"5"_qs);

    frame->SetLookField(QString());
    frame->RefreshData(Variant::null());
    EXPECT_EQ(selected(), QString()) << "without key fields the selection is emptied";
    EXPECT_EQ(frame->LookField(), u"l_id"_qs) << "then the first field becomes the key";
}

TEST_F(SelectTest, CheckBoxStateFollowsTheSelection)
{
    frame->SetMultiSelect(true); // record 1
    plat::ColumnEh *column = selectColumn();
    // One selected and one unselected record, so a state that never changes cannot pass.
    for (const auto &[recNo, state] : {std::pair{1, plat::CheckBoxState::Checked}, {2, plat::CheckBoxState::Unchecked}}) {
        // getColCellParams is given no record number; the scope is what tells it which record is
        // being painted.
        plat::PaintRecordScope painting(*ds, recNo);
        plat::ColCellParamsEh params;
        column->getColCellParams(false, params);
        EXPECT_EQ(params.checkboxState, state);
    }
}

TEST_F(SelectTest, OnlySelectedRecordsAreHighlighted)
{
    frame->SetMultiSelect(true); // record 1
    // Calls the handler directly for one record. The colour starts out invalid, so a valid result
    // must have come from the handler.
    auto background = [&](int recNo, plat::GridDrawState state) {
        plat::PaintRecordScope painting(*ds, recNo);
        plat::Font font;
        QColor colour;
        frame->DBGridEh1GetCellParams(grid, selectColumn(), font, colour, state);
        return colour;
    };
    // Record 1 is selected but passed without gdSelected; records 2 and 3 are the other way round.
    // The colour follows the frame's selection, and the two unselected rows have different
    // backgrounds.
    EXPECT_EQ(background(1, 0), plat::colorFromTColor(16181471));
    EXPECT_EQ(background(2, plat::gdSelected), plat::colorFromTColor(15794165)) << "the grid's own state plays no part";
    EXPECT_EQ(background(3, plat::gdSelected), plat::colorFromTColor(0xFFFFFF));
}

TEST_F(SelectTest, RefusedCheckBoxesAreDrawnDisabled)
{
    // Paints the check-box column with a refused and a selected record: the box of the
    // refused record is unticked although its key is selected.
    frame->SetMultiSelect(true); // record 1 selected
    // Set after record 1 was selected, and setting it does not prune, so key 1 is both selected
    // and refused.
    frame->SetOnCanSelect(duredoz::TCanSelectEvent([](const Variant &key, bool &can) { can = key != Variant(1); }));
    press(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), u"1,2"_qs);
    const QImage image = grid->grab().toImage();
    // cellRect counts the indicator column and title rows as well, so both offsets are needed to
    // reach the first data cell.
    const QRect box1 = grid->cellRect({grid->indicatorOffset(), grid->titleOffset()});
    const QRect box2 = grid->cellRect({grid->indicatorOffset(), grid->titleOffset() + 1});
    // Counts dark pixels in a cell. QRect's right() and bottom() lie inside the rectangle, hence
    // the <= in both loops. Comparing two boxes avoids relying on an exact pixel count of the
    // style.
    auto darkPixels = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 80;
        return n;
    };
    // The ticked box carries a dark check mark; the refused one is drawn without it.
    EXPECT_GT(darkPixels(box2), darkPixels(box1));
}

// Pruning answers as locating each key on its own would: texts without regard to case,
// a key selected twice, keys that are gone, keys refused now; OnCanSelect judges each key
// from the last to the first with the record it was found at current.
TEST_F(FrameTest, PruningAnswersAsLocatingEachKey)
{
    // Builds rows with l_id counting from 1, so l_id equals the record number.
    auto names = [](const QList<const char16_t *> &texts) {
        QList<QList<Variant>> rows;
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows.append({Variant(int(i + 1)), Variant(texts[i])});
        return makeRecordset({intField(u"l_id"_qs), textField(u"vc_name"_qs)}, rows);
    };
    // The texts hold a pair differing only in case, a duplicate, a text that will vanish, and ß,
    // whose case folding is special.
    bind(names({u"Abc", u"abc", u"x", u"x", u"gone", u"ß"}));
    frame->SetLookField(u"vc_name"_qs);
    frame->SetMultiSelect(true);
    // Called directly, as this frame is not on screen to be clicked.
    for (int click = 0; click < 2; ++click) // the first clears the seeded key, the second selects all
        frame->SelectTitleClick(nullptr, frame->FindColumn(u"_Select"_qs, false));
    // All six, so neither the duplicate x nor the case pair is merged when selecting.
    ASSERT_EQ(frame->Selects()->Count(), 6);

    // SS stands before ß, so a comparison that folds ß to SS would stop at record 4 instead of 5.
    // The test leaves that choice to locate() below.
    const plat::RecordsetPtr reloaded = names({u"other", u"ABC", u"X", u"SS", u"ß"});
    QStringList judged;
    frame->SetOnCanSelect(duredoz::TCanSelectEvent([&](const Variant &key, bool &can) {
        // Records the key with the record current at that moment. For x, found as X, that is x@3,
        // once for each of its two entries; "gone" is not found, so it is not judged.
        judged << key.toString() + u'@' + QString::number(ds->recNo());
        can = key != Variant(u"abc");
    }));
    // Cloned so the frame's data set and the reference each move through a record set of their
    // own.
    reloadWith([&] { return reloaded->clone(); });
    ds->setRecNo(5); // "gone": no key to return to and no old position to fall back on
    frame->RefreshData(Variant::null());

    // The reference: one Locate per key, from the last to the first.
    plat::DataSet reference;
    reference.setRecordset(reloaded->clone());
    QStringList expectedJudged, expectedKept;
    const QList<const char16_t *> old = {u"Abc", u"abc", u"x", u"x", u"gone", u"ß"};
    // Runs backwards like the pruning, because both the order of the questions and the record left
    // current depend on it.
    for (qsizetype i = old.size() - 1; i >= 0; --i) {
        if (reference.locate(u"vc_name"_qs, Variant(old[i]), plat::loCaseInsensitive)) {
            expectedJudged << QString::fromUtf16(old[i]) + u'@' + QString::number(reference.recNo());
            if (Variant(old[i]) != Variant(u"abc"))
                expectedKept.prepend(QString::fromUtf16(old[i]));
        }
    }
    EXPECT_EQ(judged, expectedJudged);
    QStringList kept;
    for (int i = 0; i < frame->Selects()->Count(); ++i)
        kept << frame->Selects()->Get(i).toString();
    EXPECT_EQ(kept, expectedKept);
    // The backward run ends with Abc, found as ABC at record 2, and both data sets must stand
    // there.
    EXPECT_EQ(ds->recNo(), reference.recNo()) << "the last key found stays current when the wanted one is gone";
}
