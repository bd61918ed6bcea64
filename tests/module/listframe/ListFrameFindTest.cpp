// The find dialog and the search over the list.

#include "ListFrameFixture.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "tests/support/ModalAnswerer.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace lftest;
using duredoz::TBaseListFrame;
using duredoz::TqxFindDialog;

namespace {

// Scales dialog units to pixels, rounding to the nearest with halves away from zero. Horizontal
// measures use a quarter of the average character width and vertical ones an eighth of the height:
// 63 units at a width of 6 are 94.5, so 95 pixels.
int mulDiv(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }

// Rows: name, an amount shown as ",##0.00", a status; ids 1..5.
class FindTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        plat::FieldInfo amount{u"en_je"_qs, plat::FieldType::Double};
        // No sort is set, so record numbers equal ids. "eta" occurs in records 2 and 4 only,
        // differing in case at the B, and record 4 has a null amount.
        bind(makeRecordset({intField(u"l_id"_qs), textField(u"vc_name"_qs), amount, intField(u"L_XGBZ"_qs)},
                           {{1, u"alpha"_qs, 1.5, 1},
                            {2, u"Beta"_qs, 1234.5, 0},
                            {3, u"gamma"_qs, 7.0, 9},
                            {4, u"beta"_qs, Variant::null(), 0},
                            {5, u"delta"_qs, 20.0, 0}}));
        // Gives the amount two searchable texts: 1234.5 displays as 1,234.50 while its plain value
        // stays without the comma.
        ds->fieldByName(u"en_je"_qs)->setDisplayFormat(u",##0.00"_qs);
        frame->SetLookField(u"l_id"_qs);
        // The window's own columns (default ones are made again on every change).
        frame->DBGridEh1()->columns()->clear();
        // The order fixes the column indexes that serve as scopes: 0 for l_id, 1 for vc_name, 2
        // for en_je and 3 for L_XGBZ.
        for (const QString &name : {u"l_id"_qs, u"vc_name"_qs, u"en_je"_qs, u"L_XGBZ"_qs})
            frame->FindColumn(name, true)->title()->setCaption(name);
    }

    // One press of "查找" with the text and scope, from record `from`; the record reached.
    int find(const QString &text, const QString &scope, int from)
    {
        // The dialog is filled by hand and never shown; DoFind reads the text and scope from it
        // and moves the data set. A failed search leaves the record where it was, so the result
        // then equals `from`.
        ds->setRecNo(from);
        TqxFindDialog dialog;
        for (int i = 0; i < frame->DBGridEh1()->columns()->count(); ++i)
            dialog.AddScope(QString::number(i), frame->DBGridEh1()->columns()->at(i)->title()->caption());
        // Values and captions are parallel lists, so "All" goes to the front of both. Inserting
        // into one alone would pair each caption with its neighbour's scope.
        dialog.ScopeBox()->Values().insert(0, u"All"_qs);
        dialog.ScopeBox()->Items().insert(0, u"<全部>"_qs);
        dialog.SetFindText(text);
        dialog.SetScope(scope);
        frame->DoFind(&dialog);
        return ds->recNo();
    }
};

} // namespace

TEST_F(FindTest, SearchesFromTheNextRecordRoundToTheCurrent)
{
    struct Case {
        const char *name;
        QString text, scope;
        int from, reached;
    };
    // The last two numbers are the starting and the reached record; equal numbers mean nothing was
    // found. For "eta" from 2, record 3 (gamma) fails and record 4 (beta) matches. 1234.50 fails
    // because the display text has a comma and the plain value lacks the final zero.
    const QList<Case> cases = {
        {"next match", u"eta"_qs, u"All"_qs, 1, 2},
        {"continues after the match", u"eta"_qs, u"All"_qs, 2, 4},
        {"wraps to the first", u"a"_qs, u"All"_qs, 5, 1},
        {"the current record is never examined", u"gamma"_qs, u"All"_qs, 3, 3},
        {"case-sensitive", u"BETA"_qs, u"All"_qs, 1, 1},
        {"display text", u"1,234"_qs, u"All"_qs, 1, 2},
        {"plain numeric value", u"1234.5"_qs, u"All"_qs, 1, 2},
        {"neither display nor value", u"1234.50"_qs, u"All"_qs, 1, 1},
        {"one column", u"a"_qs, u"1"_qs, 1, 2},
        {"status column not searched under all", u"9"_qs, u"All"_qs, 1, 1},
        {"status column named explicitly", u"9"_qs, u"3"_qs, 1, 3},
        {"a column named explicitly is searched", u"1"_qs, u"3"_qs, 2, 1},
        {"blanks only search nothing", u"   "_qs, u"All"_qs, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.text, c.scope, c.from), c.reached);
    }
}

TEST_F(FindTest, OneRecordExaminesNothing)
{
    // The record after the only one is that record itself, so the round is over before it begins.
    // The search has to end here and not loop.
    bind(idRows({7}));
    EXPECT_EQ(find(u"n7"_qs, u"All"_qs, 1), 1);
}

TEST_F(FindTest, DialogLayoutFollowsTheFontUnits)
{
    TqxFindDialog dialog;
    // The measures come from the dialog's own font, so the expected geometry holds for whichever
    // font the machine supplies.
    const QSize units = duredoz::GetAveCharSize(dialog.Form()->canvas());
    const int w = units.width(), h = units.height();
    ASSERT_GT(w, 0);
    EXPECT_EQ(dialog.Form()->caption(), u"查找"_qs);
    EXPECT_EQ(dialog.Form()->borderStyle(), plat::BorderStyle::Dialog);
    EXPECT_EQ(dialog.Form()->clientWidth(), mulDiv(180, w, 4));
    const QRect edit = dialog.FindEdit()->geometry();
    EXPECT_EQ(edit.topLeft(), QPoint(mulDiv(48, w, 4), mulDiv(12, h, 8) - 4));
    EXPECT_EQ(edit.width(), mulDiv(124, w, 4));
    EXPECT_EQ(dialog.FindEdit()->maxLength(), 255);
    // QRect::bottom() is the last row inside the rectangle, so the 1 steps to the first row below
    // it and 12 is the real gap. The button top and the form height further down are reckoned the
    // same way.
    EXPECT_EQ(dialog.ScopeBox()->geometry().top(), edit.bottom() + 1 + 12);
    EXPECT_EQ(dialog.ScopeBox()->DropDownCount(), 24);
    const QRect find = dialog.FindButton()->geometry(), cancel = dialog.CancelButton()->geometry();
    EXPECT_EQ(find.size(), QSize(mulDiv(50, w, 4), mulDiv(14, h, 8)));
    EXPECT_EQ(find.left(), mulDiv(63, w, 4));
    // The find button spans units 63 to 113, leaving 4 units before cancel. Cancel ends at 167 of
    // the form's 180.
    EXPECT_EQ(cancel.left(), mulDiv(117, w, 4));
    EXPECT_EQ(find.top(), dialog.ScopeBox()->geometry().bottom() + 1 + 15);
    EXPECT_EQ(dialog.Form()->clientHeight(), cancel.bottom() + 1 + 13);
    EXPECT_EQ(dialog.FindButton()->text(), u"查找"_qs);
    EXPECT_TRUE(dialog.FindButton()->isDefaultButton());
    // No modal result means a press of the find button searches and leaves the dialog open for the
    // next match; cancel carries the result that closes it.
    EXPECT_EQ(dialog.FindButton()->modalResult(), plat::mrNone);
    EXPECT_EQ(dialog.CancelButton()->text(), u"取消"_qs);
    EXPECT_TRUE(dialog.CancelButton()->isCancel());
    EXPECT_EQ(dialog.CancelButton()->modalResult(), plat::mrCancel);
    QStringList labels;
    for (const QLabel *l : dialog.Form()->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_EQ(labels, (QStringList{u"查找内容"_qs, u"查找范围"_qs}));
}

TEST_F(FindTest, TheActionOpensTheDialogAndRemembersTextAndScope)
{
    // Hidden and status columns are not offered.
    frame->FindColumn(u"vc_name"_qs, false)->title()->setCaption(u"名称"_qs);
    frame->FindColumn(u"en_je"_qs, false)->title()->setCaption(u"金额"_qs);
    // Hiding a column doesn't renumber the others, so the offered scopes below start at 1 and not
    // at 0.
    frame->FindColumn(u"l_id"_qs, false)->setVisible(false);
    ds->setRecNo(1);

    QStringList offered;
    QString firstText, firstScope;
    {
        testsupport::ModalAnswerer answers;
        answers.run([&](QWidget *modal) {
            auto *box = modal->findChild<TqxComboBoxValue *>();
            auto *edit = modal->findChild<QLineEdit *>();
            ASSERT_TRUE(box && edit);
            for (int i = 0; i < box->Items().count(); ++i)
                offered << box->Items()[i] + u'=' + box->Values()[i];
            firstText = edit->text();
            firstScope = box->Value().toString();
            edit->setText(u"eta"_qs);
            for (plat::Button *b : modal->findChildren<plat::Button *>())
                if (b->text() == u"查找")
                    b->click();
        });
        // Searching doesn't close the dialog, so a second step has to; without it execute would
        // not return.
        answers.pressButton(u"取消"_qs);
        frame->acFind()->execute();
        ASSERT_TRUE(answers.waitDone());
        EXPECT_EQ(offered, (QStringList{u"<全部>=All"_qs, u"名称=1"_qs, u"金额=2"_qs}));
        EXPECT_EQ(firstText, QString());
        EXPECT_EQ(firstScope, u"All"_qs);
        EXPECT_EQ(ds->recNo(), 2);
    }

    // Reopened: the last text and scope. This time the amount column is searched.
    struct Opened {
        QString text, scope;
    };
    // Opens the dialog through the action and returns what it held on opening, read before
    // anything is typed. An empty scope means look only: the step returns early and cancel closes
    // the dialog.
    auto open = [&](const QString &scope, const QString &text) {
        Opened seen;
        testsupport::ModalAnswerer answers;
        answers.run([&](QWidget *modal) {
            auto *box = modal->findChild<TqxComboBoxValue *>();
            auto *edit = modal->findChild<QLineEdit *>();
            seen = {edit->text(), box->Value().toString()};
            if (scope.isEmpty())
                return;
            box->SetValue(Variant(scope));
            edit->setText(text);
            for (plat::Button *b : modal->findChildren<plat::Button *>())
                if (b->text() == u"查找")
                    b->click();
        });
        answers.pressButton(u"取消"_qs);
        frame->acFind()->execute();
        EXPECT_TRUE(answers.waitDone());
        return seen;
    };
    // The first dialog was closed with cancel, so text and scope are remembered whichever way it
    // ends. Searching the amount for "7" from record 2 reaches record 3, displayed as 7.00.
    const Opened second = open(u"2"_qs, u"7"_qs);
    EXPECT_EQ(second.text, u"eta"_qs);
    EXPECT_EQ(second.scope, u"All"_qs);
    EXPECT_EQ(ds->recNo(), 3);

    // The remembered scope hidden since: the first entry, and the text emptied.
    frame->FindColumn(u"en_je"_qs, false)->setVisible(false);
    const Opened third = open(QString(), QString());
    EXPECT_EQ(third.text, QString());
    EXPECT_EQ(third.scope, u"1"_qs) << "one searchable column left: no <全部>";
}

// Over a sorted, filtered list longer than the stretch the search tries in the list's order
// first, with every kind of cell, every search answers as the straightforward search does:
// record by record from the one after the start, the display texts of the searched
// columns and the plain values of numeric fields.
TEST_F(FindTest, AnswersAsTheStraightforwardSearch)
{
    plat::FieldInfo hidden = intField(u"l_hidden"_qs);
    hidden.hidden = true;
    const QList<plat::FieldInfo> fields = {
        intField(u"l_id"_qs), textField(u"vc_name"_qs), decimalField(u"en_je"_qs, 6),
        {u"en_raw"_qs, plat::FieldType::Double}, intField(u"l_sclb"_qs), textField(u"c_flag"_qs),
        {u"d_ywrq"_qs, plat::FieldType::Date}, {u"b_ok"_qs, plat::FieldType::Boolean}, hidden,
        decimalField(u"en_big"_qs, 2)};
    const QList<const char16_t *> names = {u"alpha", u"Beta", u"beta", u"浦发银行", u"", u"ZH0012", u"600000"};
    QList<QList<Variant>> rows;
    for (int i = 1; i <= 3000; ++i) {
        // Row 17 has the largest en_raw and sorts to position 1; row 1000 lands at position 2058.
        // A search from 1 or 1200 must therefore go far down the list, and one from 2100 must wrap
        // round to the top.
        const bool rare = i == 17 || i == 1000; // the only rows holding "独一", far apart in the list
        rows.append({i,
                     i % 11 == 0 ? Variant::null() : Variant(rare ? u"独一"_qs : QString::fromUtf16(names[i % names.size()])),
                     i % 13 == 0 ? Variant::null() : Variant(dec(i % 2 ? "-1234.567891" : "98765.125")),
                     i % 17 == 0 ? Variant(1e15) : Variant(i * 0.25),
                     i % 6, // 5 and 0 have no caption
                     i % 7 == 0 ? Variant::null() : Variant(QString::number(i % 3 == 2 ? 9 : i % 2).replace(u'9', QString())),
                     Variant::dateTime(45290 + i % 40),
                     i % 2 == 0,
                     i,
                     // One long amount among short ones: the only one whose texts hold long runs of digits.
                     i == 2222 ? Variant(dec("12345678901.5")) : Variant(plat::Decimal(qint64(i) * 25, 2))});
    }
    bind(makeRecordset(fields, rows));
    ds->fieldByName(u"en_je"_qs)->setDisplayFormat(u",##0.00"_qs);
    ds->fieldByName(u"en_big"_qs)->setDisplayFormat(u"#,##0.00"_qs);
    ds->recordset()->setFilter(u"l_id <> 1500"_qs);
    // Every 17th row shares the same en_raw, so l_id is needed as a second key to give those ties
    // a definite order.
    ds->setSort(u"en_raw DESC, l_id"_qs);
    plat::DBGridColumnsEh *columns = frame->DBGridEh1()->columns();
    columns->clear();
    for (const QString &name : {u"l_id"_qs, u"vc_name"_qs, u"en_je"_qs, u"en_raw"_qs, u"l_sclb"_qs, u"c_flag"_qs,
                                u"d_ywrq"_qs, u"b_ok"_qs, u"l_hidden"_qs, u"no_field"_qs, u"en_big"_qs})
        frame->FindColumn(name, true)->title()->setCaption(name);
    // Captions replace the shown number, but l_sclb is still an integer field whose plain value is
    // searched too: "5" finds a row that has no caption.
    frame->FindColumn(u"l_sclb"_qs, false)->keyList()->assign({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs});
    frame->FindColumn(u"l_sclb"_qs, false)->pickList()->assign({u"上海"_qs, u"深圳"_qs, u"银行间"_qs, u"场外"_qs});
    frame->FindColumn(u"c_flag"_qs, false)->keyList()->assign({u"0"_qs, u"1"_qs, QString()});
    frame->FindColumn(u"c_flag"_qs, false)->pickList()->assign({u"未调整"_qs, u"已调整"_qs, u"空白"_qs});
    const int count = ds->recordCount();
    // Pins the filtered size, 3000 less the one excluded row, since the starting records below are
    // derived from it.
    ASSERT_EQ(count, 2999);

    // The search as the list frame's rule states it, one record after another.
    auto straightforward = [&](const QString &text, int scope, int start) {
        QList<plat::ColumnEh *> searched;
        // All visible columns count when no scope is given. The model needs no exception for the
        // status column, because this grid has none. A single scope is taken by index, visible or
        // not.
        for (plat::ColumnEh *c : columns->list()) {
            if (scope < 0 ? c->visible() : c->index() == scope)
                searched.append(c);
        }
        // Record numbers start at 1, so the remainder is taken before adding 1: after 2999 of 2999
        // comes 2999 % 2999 + 1 = 1. The loop stops on returning to the start, which is never
        // examined.
        for (int i = start % count + 1; i != start; i = i % count + 1) {
            plat::PaintRecordScope record(*ds, i);
            for (const plat::ColumnEh *c : searched) {
                // The no_field column has no field behind it, hence the null check before its type
                // is read.
                const plat::Field *f = c->field();
                const bool numeric = f && (f->dataType() == plat::DataType::Integer || f->dataType() == plat::DataType::BCD
                                           || f->dataType() == plat::DataType::Float);
                // A number matches by either text. 1234.56 is in the plain value -1234.567891 but
                // not in its display, which has a thousands comma; 345,678 is only in the display
                // of the long amount.
                if (c->displayText().contains(text) || (numeric && !f->isNull() && f->asString().contains(text)))
                    return i;
            }
        }
        // Same convention as find(): the starting record stands for no match.
        return start;
    };
    const QList<QString> texts = {u"独一"_qs, u"Beta"_qs, u"eta"_qs, u"1,2"_qs, u"1234.56"_qs, u"-1"_qs, u"e+"_qs,
                                  u"E"_qs, u"上海"_qs, u"场外"_qs, u"已调"_qs, u"空白"_qs, u"2024-01"_qs, u"true"_qs,
                                  u"ZH"_qs, u"600000"_qs, u"749.75"_qs, u"查无此项"_qs, u","_qs, u"5"_qs,
                                  u"12345678901"_qs, u"2345678"_qs, u"345,678"_qs, u"99999999999"_qs, u"98765"_qs,
                                  u"2999"_qs, u"749.7"_qs};
    // -1 stands for all columns. The others are the text, both columns with captions, the hidden
    // field, the column without a field and the long amounts.
    const QList<int> scopes = {-1, 1, 4, 5, 8, 9, 10};
    for (const QString &text : texts) {
        for (int scope : scopes) {
            // The starts cover both ends of the list and points either side of the deeper rare
            // row. With 27 texts and 7 scopes that makes 1134 comparisons.
            for (int start : {1, 2, 1200, 2100, count - 1, count}) {
                SCOPED_TRACE(QStringLiteral("%1 in %2 from %3").arg(text).arg(scope).arg(start).toStdString());
                EXPECT_EQ(find(text, scope < 0 ? u"All"_qs : QString::number(scope), start),
                          straightforward(text, scope, start));
            }
        }
    }
}

TEST_F(FindTest, TheDefaultFindButtonTakesEnterFromAnywhereTheFocusedCancelItsOwn)
{
    ds->setRecNo(1);
    QList<int> reached;
    // Starts as true so that a step which stops early, before the cancel button is tried, still
    // fails the check at the end.
    bool openAfterCancelFocused = true;
    testsupport::ModalAnswerer answers;
    answers.run([&](QWidget *modal) {
        auto *box = modal->findChild<TqxComboBoxValue *>();
        auto *edit = modal->findChild<QLineEdit *>();
        ASSERT_TRUE(box && edit);
        edit->setText(u"eta"_qs);
        QTest::keyClick(edit, Qt::Key_Return); // Beta
        reached << ds->recNo();
        // The edit has lost the focus here, so the key must reach the default button from the
        // combo box as well. The keypad's Enter is a different key code from Return.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier); // beta
        reached << ds->recNo();
        plat::Button *cancel = nullptr;
        for (plat::Button *b : modal->findChildren<plat::Button *>())
            if (b->text() == u"取消")
                cancel = b;
        ASSERT_NE(cancel, nullptr);
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        // Read inside the step, while the dialog object still exists. The step closes the dialog
        // itself, so no further answer is queued.
        openAfterCancelFocused = modal->isVisible();
    });
    frame->acFind()->execute();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(reached, (QList<int>{2, 4}));
    EXPECT_FALSE(openAfterCancelFocused);
    // Had Return on cancel searched again, the round from record 4 would have gone past delta and
    // alpha to record 2.
    EXPECT_EQ(ds->recNo(), 4);
}
