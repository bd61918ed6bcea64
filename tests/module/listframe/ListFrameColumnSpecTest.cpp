// Finding columns and configuring them from column descriptions.

#include "ListFrameFixture.h"

#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

using namespace lftest;
using duredoz::TBaseListFrame;

TEST_F(ShownFrameTest, FindColumnFindsWithoutRegardToCaseAndMakesOnRequest)
{
    plat::DBGridColumnsEh *columns = frame->DBGridEh1()->columns();
    // The next free index as well as the count: a column made on request goes to the end.
    const int before = columns->count();
    plat::ColumnEh *id = frame->FindColumn(u"L_ID"_qs, false);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->fieldName(), u"l_id"_qs);
    EXPECT_EQ(frame->FindColumn(u"_Select"_qs, false), nullptr);
    plat::ColumnEh *made = frame->FindColumn(u"_Select"_qs, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(columns->count(), before + 1);
    EXPECT_EQ(made->index(), before);
    EXPECT_EQ(made->title()->alignment(), Qt::AlignCenter);
    // A second request in different case finds the column just made instead of adding another.
    EXPECT_EQ(frame->FindColumn(u"_select"_qs, true), made);
}

TEST_F(ShownFrameTest, ColumnDescriptions)
{
    // The column's expected state after a description is applied. Items that are missing or cannot
    // be read leave the starting values: title T, width 70, left aligned, all switches off.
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
    // If the text has a semicolon, items are split there and commas belong to the value. So
    // "Width=40,Title=x" is one width that is no number, and width and title both stay. Without a
    // semicolon, commas separate. Latin letters in titles become upper case. A number as a switch
    // is true unless zero: 2.5e3 is on, -0.0 off, while NaN and infinities are ignored.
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
        {"NaN and infinities are no Booleans", u"Checkbox=NAN;WordWrap=INF;AutoWidth=-Infinity"_qs,
         {-1, u"T"_qs, left, false, false, false, -1}},
        {"numbers in any notation are", u"Checkbox=2.5e3;WordWrap=-0.0;AutoWidth=+1"_qs,
         {-1, u"T"_qs, left, true, false, true, -1}},
    };
    plat::DBGridColumnsEh *columns = frame->DBGridEh1()->columns();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new column at the end with a known title and width, so that no setting
        // carries over from the case before.
        plat::ColumnEh *col = frame->FindColumn(u"vc_spec"_qs, true);
        col->title()->setCaption(u"T"_qs);
        col->setWidth(70);
        frame->ApplyColumnSpec(col, c.spec);
        // A width reads back scaled to the screen, including the 70 set above, so both outcomes
        // are compared through the scaling.
        EXPECT_EQ(col->width(), c.e.width < 0 ? plat::Screen::scaled(70) : plat::Screen::scaled(c.e.width));
        EXPECT_EQ(col->title()->caption(), c.e.title);
        // The mask removes the vertical part of the alignment, which a description does not set.
        EXPECT_EQ(col->alignment() & Qt::AlignHorizontal_Mask, c.e.alignment);
        EXPECT_EQ(col->checkboxes(), c.e.checkboxes);
        EXPECT_EQ(col->wordWrap(), c.e.wordWrap);
        EXPECT_EQ(col->autoFitColWidth(), c.e.autoWidth);
        // An index outside the list, such as 9 or -1, does not move the column: it stays last,
        // where it was created.
        EXPECT_EQ(col->index(), c.e.index < 0 ? columns->count() - 1 : c.e.index);
        // Without this the next lookup would find this column again, already configured and
        // perhaps moved to the front.
        columns->remove(col);
    }
    frame->ApplyColumnSpec(nullptr, u"Width=30"_qs); // nothing
}
