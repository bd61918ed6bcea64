/*
 * Exercises the toolkit's dialogs, forms, cursor and capture guards, date field, tree, icons,
 * fonts and colours against a running Qt application. A modal call returns only when its window
 * closes, so the modal tests queue steps on a ModalAnswerer first, then make the call, and
 * afterwards read what was recorded in seen(). Tests that change the shared Application instance,
 * such as its title or main form, put it back at the end so that later tests start clean. Guard
 * objects are tested by closing an inner scope and checking the state they leave behind.
 */
#include "platform/data/Variant.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TreeView.h"
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace plat;
using testsupport::ModalAnswerer;

namespace {

TEST(MessageBoxTest, WarningBoxShowsTextAndCaption)
{
    ModalAnswerer answers;
    answers.answerMessage(idOk);
    const int r = messageBox(QStringLiteral("连接失败"), QStringLiteral("获取账套信息"), 48);
    EXPECT_EQ(r, idOk);
    // An ASSERT rather than an EXPECT, because the checks below index seen()[0], which must not be
    // reached with an empty list.
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("获取账套信息"));
    EXPECT_EQ(answers.seen()[0].text, QStringLiteral("连接失败"));
    EXPECT_EQ(answers.seen()[0].className, QStringLiteral("QMessageBox"));
    // A nonzero count would mean that the queued answer was never used by a box.
    EXPECT_EQ(answers.pending(), 0);
}

TEST(MessageBoxTest, AnswersFollowTheButtonsAndTheQueue)
{
    // The id of the button to press is also the expected return value, so one field serves both.
    struct Case {
        unsigned flags;
        int press;
    };
    ModalAnswerer answers;
    const QList<Case> cases = {{mbYesNo | mbIconQuestion, idNo}, {mbOkCancel, idCancel}, {mbYesNoCancel, idYes}};
    // All three answers are queued before the first box opens, and the boxes must use them first
    // in, first out. The ids differ (No, Cancel, Yes), so an answer taken out of turn shows up as
    // a wrong return value.
    for (const Case &c : cases)
        answers.answerMessage(c.press);
    for (const Case &c : cases)
        EXPECT_EQ(messageBox(QStringLiteral("?"), QStringLiteral("t"), c.flags), c.press);
    EXPECT_EQ(answers.seen().size(), 3);
}

TEST(MessageBoxTest, SimpleMessageCarriesTheApplicationTitle)
{
    Application::instance()->setTitle(QStringLiteral("基金核算"));
    ModalAnswerer answers;
    answers.pressButton(QStringLiteral("确定"));
    showMessage(QStringLiteral("请选择投资组合！"));
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("基金核算"));
    EXPECT_EQ(answers.seen()[0].text, QStringLiteral("请选择投资组合！"));
    // The title lives in the shared Application instance and would otherwise carry over into later
    // tests.
    Application::instance()->setTitle(QString());
}

TEST(MessageBoxTest, BoxIsWideEnoughForItsCaption)
{
    const QString caption = QStringLiteral("获取资金划出列表——组合资产转入账套的可选清单");
    // Measures with the bold form of the title bar font, since bold glyphs are wider and a plain
    // font would set the bar too low.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    int width = 0;
    ModalAnswerer answers;
    // The width has to be read while the box is open. The step must also close the box itself, or
    // messageBox would not return.
    answers.run([&width](QWidget *w) {
        width = w->width();
        w->close();
    });
    // A short text under a long caption
    messageBox(QStringLiteral("已调出"), caption, mbOk | mbIconInformation);
    ASSERT_EQ(answers.seen().size(), 1);
    // The caption fits beside the title bar's icon and three buttons, each about a title
    // bar's height wide (Qt itself leaves 50 pixels for them all)
    const QFontMetrics fm(titleFont);
    // Four title heights stand for the icon plus the three buttons. With a 300 pixel caption and a
    // font height of 16, the box must be at least 364 pixels wide.
    EXPECT_GE(width, fm.horizontalAdvance(caption) + 4 * fm.height());
}

TEST(MessageBoxTest, QtsOwnTextsAreChinese)
{
    // The buttons of Qt's own boxes and the calendar's month and day names
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("十二月"));
    // Qt numbers weekdays from 1 for Monday.
    EXPECT_EQ(QLocale().dayName(1), QStringLiteral("星期一"));
    DateTimePicker picker;
    EXPECT_EQ(picker.locale().language(), QLocale::Chinese);
}

TEST(MessageBoxTest, UnexpectedModalIsRecordedAndClosed)
{
    // Nothing is queued here on purpose. The box must still be closed, or the test would hang, and
    // its record must be marked as not expected.
    ModalAnswerer answers;
    messageBox(QStringLiteral("意外"), QStringLiteral("x"), 0);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_FALSE(answers.seen()[0].expected);
}

// A dialog with OK (default, no modal result of its own) and Cancel (cancel button).
struct TwoButtonForm : Form {
    explicit TwoButtonForm(QObject *owner) : Form(owner)
    {
        setCaption(QStringLiteral("选择投资组合"));
        ok = new Button(QStringLiteral("确定"), this);
        ok->setDefaultButton(true);
        // OK gets its result from a handler, whereas Cancel carries one as a property. A test can
        // therefore replace onClick to keep the dialog open after a press.
        ok->onClick = [this](QObject *) { setModalResult(mrOk); };
        cancel = new Button(QStringLiteral("取消"), this);
        // The form has no layout, so without this shift both buttons would lie on top of each
        // other at the origin.
        cancel->move(80, 0);
        cancel->setCancel(true);
        cancel->setModalResult(mrCancel);
    }
    Button *ok;
    Button *cancel;
};

TEST(ModalFormTest, ModalResultsOkAndCancel)
{
    // One form serves all the cases, so each showModal() must start afresh: a result left from the
    // previous run must not decide the next one.
    TwoButtonForm form(nullptr);
    struct Case {
        const char *name;
        // Called before the dialog opens. It only queues a step, which then acts on the dialog
        // while showModal() is running.
        std::function<void(ModalAnswerer &)> answer;
        int result;
    };
    const QList<Case> cases = {
        {"ok_button", [](ModalAnswerer &a) { a.pressButton(QStringLiteral("确定")); }, mrOk},
        {"cancel_button", [](ModalAnswerer &a) { a.pressButton(QStringLiteral("取消")); }, mrCancel},
        {"escape", [](ModalAnswerer &a) { a.run([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }); }, mrCancel},
        {"enter_default", [](ModalAnswerer &a) { a.run([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }); }, mrOk},
        {"close_box", [](ModalAnswerer &a) { a.run([](QWidget *w) { w->close(); }); }, mrCancel},
        {"set_result", [](ModalAnswerer &a) { a.setModalResult(mrOk); }, mrOk},
    };
    for (const Case &c : cases) {
        // A new answerer for each case keeps seen() at one entry per run.
        ModalAnswerer answers;
        c.answer(answers);
        EXPECT_EQ(form.showModal(), c.result) << c.name;
        EXPECT_FALSE(form.isVisible()) << c.name;
        ASSERT_EQ(answers.seen().size(), 1) << c.name;
        EXPECT_EQ(answers.seen()[0].title, QStringLiteral("选择投资组合"));
    }
    // The loop compares by name only and would still pass if the constants changed, so their
    // numeric values are pinned here.
    EXPECT_EQ(mrOk, 1);
    EXPECT_EQ(mrCancel, 2);
}

// The table fixes an order of precedence for Enter. A focused button wins over both the default
// button and the command; from the text field the command wins over the default button; with
// neither, nothing is pressed. Ctrl+Enter presses nothing even on a focused button.
TEST(ModalFormTest, EnterPressesTheFocusedButtonElseTheDefaultOne)
{
    // Given a form with a text field, a combo box and two buttons, with or without a
    // default button, and with or without a command on Enter (as a list's "查看").
    struct Case {
        const char *name;
        bool withDefault, withCommand;
        const char *focus; // the widget's name
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *pressed; // the button's caption; nullptr: none
        bool commandRan;
    };
    const Case cases[] = {
        {"focused_ok", false, false, "ok", Qt::Key_Return, Qt::NoModifier, "确定", false},
        {"focused_cancel_keypad", false, false, "cancel", Qt::Key_Enter, Qt::KeypadModifier, "取消", false},
        {"focused_cancel_over_the_default", true, false, "cancel", Qt::Key_Return, Qt::NoModifier, "取消", false},
        {"focused_ok_over_the_command", false, true, "ok", Qt::Key_Return, Qt::NoModifier, "确定", false},
        {"edit_with_default", true, false, "edit", Qt::Key_Return, Qt::NoModifier, "确定", false},
        {"combo_with_default", true, false, "combo", Qt::Key_Enter, Qt::KeypadModifier, "确定", false},
        {"edit_without_default", false, false, "edit", Qt::Key_Return, Qt::NoModifier, nullptr, false},
        {"combo_without_default", false, false, "combo", Qt::Key_Return, Qt::NoModifier, nullptr, false},
        {"edit_with_the_command", true, true, "edit", Qt::Key_Return, Qt::NoModifier, nullptr, true},
        {"ctrl_enter_presses_nothing", false, false, "ok", Qt::Key_Return, Qt::ControlModifier, nullptr, false},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that no default button or shortcut carries over. The
        // widgets are children of the form and go with it at the end of the pass.
        Form form;
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("edit"));
        auto *combo = new QComboBox(&form);
        combo->setObjectName(QStringLiteral("combo"));
        combo->addItems({QStringLiteral("按市值"), QStringLiteral("按成本")});
        auto *ok = new Button(QStringLiteral("确定"), &form);
        ok->setObjectName(QStringLiteral("ok"));
        auto *cancel = new Button(QStringLiteral("取消"), &form);
        cancel->setObjectName(QStringLiteral("cancel"));
        auto *column = new QVBoxLayout(&form);
        for (QWidget *w : std::initializer_list<QWidget *>{edit, combo, ok, cancel})
            column->addWidget(w);
        ok->setDefaultButton(c.withDefault);
        QStringList pressed;
        // The button pointer is captured by value because the loop variable changes, while the
        // list is captured by reference so that both handlers fill the same one.
        for (Button *b : {ok, cancel})
            b->onClick = [&pressed, b](QObject *) { pressed << b->text(); };
        int ran = 0;
        if (c.withCommand) {
            auto *view = new Action(new ActionList(&form));
            view->setShortcut(QKeySequence(Qt::Key_Return));
            view->setOnExecute([&ran](QObject *) { ++ran; });
        }
        form.show();
        // The window must be on screen before focus is set and keys are sent, as focus and
        // shortcuts depend on a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QWidget *focus = form.findChild<QWidget *>(QString::fromLatin1(c.focus));
        focus->setFocus();
        QTest::keyClick(focus, c.key, c.mods);
        // Comparing the whole list catches a wrong button, a missing press and a double press
        // alike. A null caption becomes an empty list.
        const QStringList expected = c.pressed ? QStringList{QString::fromUtf8(c.pressed)} : QStringList();
        EXPECT_EQ(pressed, expected) << c.name;
        EXPECT_EQ(ran > 0, c.commandRan) << c.name;
    }
}

TEST(ApplicationTest, OwnsWindowsUntilItDestroysThem)
{
    // A QPointer turns null when its object is destroyed, which lets the test watch the deletion
    // without touching freed memory.
    QPointer<Form> owned = new Form(Application::instance());
    QPointer<Form> early = new Form(Application::instance());
    EXPECT_TRUE(Application::instance()->ownedWindows().contains(owned.data()));
    // The deleted form must also leave the owner's list, since destroyWindows() below would
    // otherwise meet a dangling pointer.
    delete early.data(); // destroying one earlier is fine
    EXPECT_EQ(Application::instance()->ownedWindows().count(owned.data()), 1);
    owned->show();
    owned->hide(); // closed windows stay alive
    EXPECT_FALSE(owned.isNull());
    Application::instance()->destroyWindows();
    EXPECT_TRUE(owned.isNull());
}

TEST(ApplicationTest, DialogCentresOnTheMainWindow)
{
    Form main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Application::instance()->setMainForm(&main);
    Form dlg(&main);
    dlg.resize(200, 100);
    dlg.setPosition(FormPosition::MainFormCenter);
    dlg.show();
    // The distance is the sum of the horizontal and vertical offsets, so one pixel of rounding on
    // each axis still passes. Ignoring window frames, the main form spans x 100 to 699 and y 100
    // to 499, which puts a 200 by 100 dialog at (300, 250).
    EXPECT_LE((dlg.geometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    // The main form is a local variable, so the shared instance must drop its pointer before the
    // form is destroyed.
    Application::instance()->setMainForm(nullptr);
}

// Runs in test_ui and, under QT_FONT_DPI=120, in test_ui_120dpi.
TEST(DpiTest, PixelsPerInchScaleTheWindowsFormulas)
{
    const int configured = qEnvironmentVariableIsSet("QT_FONT_DPI") ? qEnvironmentVariableIntValue("QT_FONT_DPI") : 96;
    EXPECT_EQ(Screen::pixelsPerInch(), configured);
    struct Case {
        int ppi, at96, scaled;
    };
    // Only the rows for the current resolution are checked. Scaling truncates: at 120 the value 18
    // gives 18 * 120 / 96 = 22.5, hence 22, and 30 gives 37.5, hence 37.
    for (const Case &c : {Case{96, 18, 18}, Case{120, 18, 22}, Case{120, 30, 37}, Case{96, 60, 60}})
        if (c.ppi == configured) {
            EXPECT_EQ(Screen::scaled(c.at96), c.scaled) << c.at96;
        }
}

TEST(ScreenTest, WaitCursorRestoresTheSavedCursor)
{
    EXPECT_EQ(Screen::cursor(), Qt::ArrowCursor);
    {
        WaitCursor outer;
        EXPECT_EQ(Screen::cursor(), Qt::WaitCursor);
        {
            WaitCursor inner;
        }
        // The inner guard must restore the cursor it found, which is the wait cursor, and not jump
        // back to the arrow.
        EXPECT_EQ(Screen::cursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen::cursor(), Qt::ArrowCursor);
    // An arrow left on Qt's override stack would pass the check above, so the stack itself must be
    // empty.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenTest, MouseCaptureIsReleased)
{
    QWidget w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        MouseCapture capture(&w);
        EXPECT_EQ(MouseCapture::captured(), &w);
    }
    EXPECT_EQ(MouseCapture::captured(), nullptr);
}

TEST(ScreenTest, ClipboardHoldsText)
{
    Clipboard::setText(QStringLiteral("修改"));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("修改"));
}

TEST(DatePickerTest, HoldsAFloatingDateValue)
{
    DateTimePicker p;
    p.setDateTime(39532.75); // 25 March 2008, 18:00
    // Qualified because the picker's own date() returns a floating value and hides the one from
    // QDateEdit.
    EXPECT_EQ(p.QDateEdit::date(), QDate(2008, 3, 25));
    EXPECT_DOUBLE_EQ(p.date(), 39532.0);
    EXPECT_DOUBLE_EQ(p.dateTime(), 39532.75);
    // Setting the date replaces only the whole days and keeps the time already held. The .2 is
    // dropped and the earlier .75 stays, giving 39533.75.
    p.setDate(39533.2);
    EXPECT_DOUBLE_EQ(p.dateTime(), 39533.75);
}

struct CountedNode : TreeNode {
    // The parameter hides the member of the same name, but both refer to the caller's counter, so
    // the increment reaches it. That counter must outlive the node, whose destructor writes to it.
    explicit CountedNode(int &alive, int code) : alive(alive), code(code) { ++alive; }
    ~CountedNode() override { --alive; }
    void assign(const TreeNode &src) override
    {
        TreeNode::assign(src);
        // The code is copied only from a node of the same type; any other source supplies just the
        // base part. The counter reference stays bound as it was, as assigning creates no node.
        if (auto *n = dynamic_cast<const CountedNode *>(&src))
            code = n->code;
    }
    int &alive;
    int code;
};

TEST(TreeViewTest, HoldsOwnNodeTypesAndDestroysThem)
{
    int alive = 0;
    TreeView tree;
    {
        TreeUpdate bracket(tree);
        auto *root = tree.addNode(new CountedNode(alive, 1));
        root->setText(QStringLiteral("账套"));
        tree.addNode(new CountedNode(alive, 2), root)->setText(QStringLiteral("组合"));
    }
    EXPECT_TRUE(tree.updatesEnabled());
    EXPECT_EQ(tree.nodeCount(), 2);
    TreeNode *child = tree.topLevelNode(0)->item(0);
    tree.setSelectedNode(child);
    // The cast succeeds only if the tree kept the derived object itself rather than a plain node
    // made from it.
    auto *picked = dynamic_cast<CountedNode *>(tree.selectedNode());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->code, 2);
    EXPECT_EQ(picked->parentNode(), tree.topLevelNode(0));
    // This node is not in the tree, so it raises the counter to 3. Clearing the tree destroys its
    // two nodes and leaves 1. Its code starts at 0 so that the copied 2 is a visible change.
    CountedNode copy(alive, 0);
    copy.assign(*picked);
    EXPECT_EQ(copy.code, 2);
    EXPECT_EQ(copy.text(), QStringLiteral("组合"));
    tree.clearNodes();
    EXPECT_EQ(alive, 1); // only the copy is left
}

TEST(ImageListTest, ThirtyDistinctActionIcons)
{
    // Created without an owner, so the test has to delete the list itself.
    std::unique_ptr<ImageList> il(ImageList::createActionImages(nullptr));
    ASSERT_EQ(il->count(), 30);
    QSet<QByteArray> distinct;
    for (int i = 0; i < il->count(); ++i) {
        const QImage img = il->pixmap(i).toImage();
        EXPECT_EQ(img.size(), QSize(16, 16));
        // The raw pixels serve as the set key, and the byte array copies them because the image is
        // gone after this pass. Two identical icons would collapse into one entry and lower the
        // final count below 30.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
    }
    EXPECT_EQ(distinct.size(), 30);
    // Index 30 is one past the last icon and must give a null pixmap.
    EXPECT_TRUE(il->pixmap(30).isNull());
}

TEST(FontTest, WindowsFontNamesRenderChinese)
{
    for (const char *family : {"宋体", "MS Sans Serif"}) {
        const Font f = makeFont(QString::fromUtf8(family), 12);
        // The size is in pixels and follows the resolution: 12 stays 12 at 96 and becomes 15 at
        // 120.
        EXPECT_EQ(f.pixelSize(), Screen::scaled(12)) << family;
        const QFontMetrics fm(f);
        EXPECT_TRUE(fm.inFontUcs4(U'投')) << family << " resolves to " << QFontInfo(f).family().toStdString();
        EXPECT_GT(fm.horizontalAdvance(QStringLiteral("投资组合")), 0);
    }
    // Digits of a "MS Sans Serif" cell look the size of the 宋体 cells beside them.
    const QString amount = QStringLiteral("10,035,541.92");
    const int song = QFontMetrics(makeFont(QStringLiteral("宋体"), 12)).horizontalAdvance(amount);
    const int sans = QFontMetrics(makeFont(QStringLiteral("MS Sans Serif"), 12)).horizontalAdvance(amount);
    // The widths may differ by 8 percent: if the first font needs 100 pixels, the second may need
    // from 92 to 108.
    EXPECT_NEAR(double(sans) / song, 1.0, 0.08) << sans << " against " << song;
    // Red sits in the lowest byte and blue in the highest: DF is 223 for red, E8 is 232 for green
    // and F6 is 246 for blue. The next check packs a colour the other way.
    EXPECT_EQ(colorFromTColor(0xF6E8DF), QColor(223, 232, 246));
    EXPECT_EQ(toTColor(QColor(245, 255, 240)), 0xF0FFF5u);
}

} // namespace

namespace {

TEST(ModalAnswererTest, AnswersAMessageBoxOpenedByAStep)
{
    // Given a dialog whose OK button warns first and closes only on the second press
    TwoButtonForm form(nullptr);
    int presses = 0;
    // Replaces the handler set in the constructor, so the first press leaves the dialog open with
    // a message box on top of it.
    form.ok->onClick = [&](QObject *) {
        if (++presses == 1)
            messageBox(QStringLiteral("请选择投资组合！"), QStringLiteral("提示"), 48);
        else
            form.setModalResult(mrOk);
    };
    ModalAnswerer answers;
    // The steps follow the order in which windows come up: the dialog, the nested box, then the
    // dialog again.
    answers.pressButton(QStringLiteral("确定")).answerMessage(idOk).pressButton(QStringLiteral("确定"));
    // When it runs, the nested box is answered and the dialog closes on the second press
    EXPECT_EQ(form.showModal(), mrOk);
    EXPECT_EQ(answers.pending(), 0);
    // There is one record per step and not per window, so the dialog appears twice, at index 0 and
    // 2, with the box between them.
    ASSERT_EQ(answers.seen().size(), 3);
    EXPECT_EQ(answers.seen()[1].text, QStringLiteral("请选择投资组合！"));
    EXPECT_EQ(answers.seen()[2].title, QStringLiteral("选择投资组合"));
}

} // namespace
