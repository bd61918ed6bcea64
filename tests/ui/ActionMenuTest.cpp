/*
 * Checks which action a key press reaches, when update handlers run, how events compare, and how
 * menu items and tool buttons follow their actions. The shortcut tests share a shown form with two
 * frames whose F5 actions write their names to one log, so the log tells which list took the key.
 * Keys go to an edit box in the second frame, so a result of "first" comes from the form's list
 * order and not from the focus. The menu and tool bar tests build their items directly and drive
 * them with click().
 */
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolBar.h"

#include <QLineEdit>
#include <QEventLoop>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace plat;

namespace {

// A frame with one action list holding one F5 action that logs its name.
struct LoggingFrame : Frame {
    LoggingFrame(QWidget *parent, const QString &name, QStringList &log) : Frame(parent), list(new ActionList(this))
    {
        refresh = new Action(list);
        refresh->setShortcut(QKeySequence(Qt::Key_F5));
        refresh->setOnExecute(Action::Handler([&log, name](QObject *) { log.append(name); }));
    }
    ActionList *list;
    Action *refresh;
};

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<Form>();
        first = new LoggingFrame(form.get(), QStringLiteral("first"), log);
        second = new LoggingFrame(form.get(), QStringLiteral("second"), log);
        edit = new QLineEdit(second);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        edit->setFocus();
    }
    void pressF5() { QTest::keyClick(edit, Qt::Key_F5); }

    // Declared before the form, so it is destroyed after it and the reference held by the frames'
    // handlers stays valid as long as they live.
    QStringList log;
    std::unique_ptr<Form> form;
    LoggingFrame *first = nullptr;
    LoggingFrame *second = nullptr;
    QLineEdit *edit = nullptr;
};

TEST_F(ShortcutTest, FormOffersKeysToItsActionListsInOrder)
{
    ASSERT_EQ(form->actionLists(), (QList<ActionList *>{first->list, second->list}));
    pressF5();
    // A single entry shows that the key stops at the list that takes it and does not reach the
    // second.
    EXPECT_EQ(log, QStringList{QStringLiteral("first")});
}

TEST_F(ShortcutTest, ListBroughtToFrontTakesTheKey)
{
    form->bringActionListToFront(second->list);
    pressF5();
    // The order is now second, first; moving index 1 to 0 puts the first frame's list in front
    // again.
    form->moveActionList(1, 0);
    pressF5();
    EXPECT_EQ(log, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST_F(ShortcutTest, DisabledOrHiddenActionLeavesTheKeyToTheNextList)
{
    first->refresh->setEnabled(false);
    pressF5();
    // Enabled again, so that being hidden is the only reason left for the second press to pass the
    // action by.
    first->refresh->setEnabled(true);
    first->refresh->setVisible(false);
    pressF5();
    EXPECT_EQ(log, (QStringList{QStringLiteral("second"), QStringLiteral("second")}));
}

TEST_F(ShortcutTest, ActionWithoutHandlerTakesNoKey)
{
    first->refresh->setOnExecute({});
    pressF5();
    EXPECT_EQ(log, QStringList{QStringLiteral("second")});
}

TEST_F(ShortcutTest, KeypadEnterInsAndDelFireTheMainKeysShortcuts)
{
    struct Case {
        const char *name;
        QKeyCombination shortcut;
        Qt::Key pressed;
        Qt::KeyboardModifiers mods;
        bool fires;
    };
    // Each shortcut is written with the main key and pressed with the keypad modifier. Enter
    // counts as Return, and the modifier is ignored for Insert and Delete while Ctrl must still
    // match, but a keypad 1 does not fire a shortcut on 1.
    const Case cases[] = {
        {"enter", QKeyCombination(Qt::Key_Return), Qt::Key_Enter, Qt::KeypadModifier, true},
        {"ins", QKeyCombination(Qt::Key_Insert), Qt::Key_Insert, Qt::KeypadModifier, true},
        {"del", QKeyCombination(Qt::Key_Delete), Qt::Key_Delete, Qt::KeypadModifier, true},
        {"ctrl_del", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), Qt::Key_Delete, Qt::KeypadModifier | Qt::ControlModifier, true},
        {"del_is_not_ctrl_del", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), Qt::Key_Delete, Qt::KeypadModifier, false},
        {"keypad_digit_is_its_own_key", QKeyCombination(Qt::Key_1), Qt::Key_1, Qt::KeypadModifier, false},
    };
    for (const Case &c : cases) {
        log.clear();
        // Only the first frame's shortcut changes; the second keeps F5, which no case presses, so
        // an empty log means that nothing fired.
        first->refresh->setShortcut(QKeySequence(c.shortcut));
        QTest::keyClick(edit, c.pressed, c.mods);
        EXPECT_EQ(log, c.fires ? QStringList{QStringLiteral("first")} : QStringList{}) << c.name;
    }
}

TEST_F(ShortcutTest, UpdateHandlerRunsBeforeExecuting)
{
    int updates = 0;
    // The handler disables its own action while the key is being offered, so the update must come
    // before the enabled check for F5 to pass on to the second frame.
    first->refresh->setOnUpdate(Action::Handler([&](QObject *sender) {
        ++updates;
        static_cast<Action *>(sender)->setEnabled(false);
    }));
    pressF5();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("second")});
    EXPECT_FALSE(first->refresh->execute());
}

TEST_F(ShortcutTest, IdleLoopRunsUpdateHandlers)
{
    int updates = 0;
    second->refresh->setOnUpdate(Action::Handler([&](QObject *) { ++updates; }));
    // When a running event loop runs out of work (a loop that waits, as the host's does)
    QEventLoop loop;
    // The loop has little else to do for these 50 ms, which gives it idle moments; how many is not
    // fixed, hence the checks for more than zero.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    // Then the visible form's actions were updated, and again at the next idle moment
    EXPECT_GT(updates, 0);
    updates = 0;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(updates, 0);
    updates = 0;
    // A direct call makes one pass over the actions, so here the count is exact.
    Application::instance()->idle();
    EXPECT_EQ(updates, 1);
}

struct Owner : QObject {
    int calls = 0;
    void handler(QObject *) { ++calls; }
    void other(QObject *) {}
};

TEST(EventTest, KnowsItsOwnerAndMethod)
{
    Owner a, b;
    Event<void(QObject *)> ea(&a, &Owner::handler), eb(&b, &Owner::handler), other(&a, &Owner::other);
    EXPECT_TRUE(ea.belongsTo(&a));
    EXPECT_FALSE(ea.belongsTo(&b));
    // sameMethod() ignores the owner, while == needs both owner and method to agree.
    EXPECT_TRUE(ea.sameMethod(eb));
    EXPECT_FALSE(ea.sameMethod(other));
    EXPECT_FALSE(ea == eb);
    EXPECT_TRUE(ea == Event<void(QObject *)>(&a, &Owner::handler));
    EXPECT_TRUE((eb.isMethod<Owner>(&Owner::handler)));
    ea(nullptr);
    EXPECT_EQ(a.calls, 1);
}

TEST(EventTest, DeadOwnerAndClearedEventDoNothing)
{
    Event<bool(int)> e;
    EXPECT_FALSE(e.assigned());
    EXPECT_FALSE(e(3)); // unassigned: the default result
    {
        // The event outlives its owner here: once the owner is destroyed it reports itself
        // unassigned, and calling it does nothing instead of reaching a dead object.
        auto o = std::make_unique<Owner>();
        Event<void(QObject *)> ev(o.get(), &Owner::handler);
        EXPECT_TRUE(ev.assigned());
        o.reset();
        EXPECT_FALSE(ev.assigned());
        ev(nullptr);
    }
    Event<bool(int)> lambda([](int v) { return v > 2; });
    EXPECT_TRUE(lambda(3));
    EXPECT_FALSE(lambda.sameMethod(lambda)); // a free callable has no method identity
    lambda.clear();
    EXPECT_FALSE(lambda.assigned());
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests address these by position: 0 Refresh, 1 显示, 2 the separator, 3 查找.
        for (const QString &c : {QStringLiteral("&Refresh"), QStringLiteral("显示(&V)"), QStringLiteral("-"), QStringLiteral("查找")})
            menu.items()->add(new MenuItem(&menu, c));
    }
    PopupMenu menu;
};

TEST_F(MenuTest, FindsByCaptionWithoutCaseAndAccelerators)
{
    struct Case {
        const char *wanted;
        int index;
    };
    // Case and accelerator marks are disregarded on both sides, so "&refresh" finds "&Refresh",
    // but the whole caption must match: 查 does not find 查找, and an empty text finds nothing.
    for (const Case &c : {Case{"refresh", 0}, Case{"REFRESH", 0}, Case{"&refresh", 0}, Case{"显示(V)", 1}, Case{"查找", 3},
                          Case{"查", -1}, Case{"", -1}}) {
        MenuItem *found = menu.items()->find(QString::fromUtf8(c.wanted));
        EXPECT_EQ(found ? found->menuIndex() : -1, c.index) << c.wanted;
    }
    // A doubled & stands for one literal &, a single one is removed.
    EXPECT_EQ(MenuItem::stripAccelerators(QStringLiteral("a&&b&c")), QStringLiteral("a&bc"));
}

TEST_F(MenuTest, InsertAppendAndChildren)
{
    MenuItem *show = menu.items()->item(1);
    auto *sub = new MenuItem(&menu, QStringLiteral("编号"));
    show->add(sub);
    auto *sep = new MenuItem(&menu, QStringLiteral("-"));
    // Inserting at the item's own index, 1, puts the separator before it and pushes it to 2.
    menu.items()->insert(show->menuIndex(), sep);
    EXPECT_EQ(sep->menuIndex(), 1);
    EXPECT_EQ(show->menuIndex(), 2);
    EXPECT_TRUE(sep->isSeparator());
    EXPECT_EQ(sub->parentItem(), show);
    EXPECT_EQ(sub->menu(), &menu);
    EXPECT_EQ(show->find(QStringLiteral("编号")), sub);
    menu.items()->insert(99, new MenuItem(&menu, QStringLiteral("last")));
    EXPECT_EQ(menu.items()->item(menu.items()->count() - 1)->caption(), QStringLiteral("last"));
}

TEST_F(MenuTest, LinkedItemFollowsItsActionAndExecutesIt)
{
    ActionList list;
    Action act(&list);
    act.setCaption(QStringLiteral("编辑"));
    act.setImageIndex(3);
    int runs = 0;
    act.setOnExecute(Action::Handler([&](QObject *) { ++runs; }));
    MenuItem *item = menu.items()->item(3);
    item->setAction(&act);
    EXPECT_EQ(item->caption(), QStringLiteral("编辑"));
    EXPECT_EQ(item->imageIndex(), 3);
    act.setVisible(false);
    act.setEnabled(false);
    EXPECT_FALSE(item->visible());
    EXPECT_FALSE(item->enabled());
    // The action is enabled again but still hidden, so this click also shows that an invisible
    // item can be run from code.
    act.setEnabled(true);
    item->click();
    EXPECT_EQ(runs, 1);
    // An item's own click handler wins over its action
    int own = 0;
    item->setOnClick(MenuItem::Handler([&](QObject *sender) {
        EXPECT_EQ(sender, item);
        ++own;
    }));
    item->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(own, 1);
}

TEST_F(MenuTest, OneDefaultItemAndPopupShowsVisibleItems)
{
    menu.items()->item(0)->setDefault(true);
    menu.items()->item(3)->setDefault(true);
    EXPECT_FALSE(menu.items()->item(0)->isDefault());
    EXPECT_EQ(menu.defaultItem(), menu.items()->item(3));
    menu.items()->item(1)->setVisible(false);
    QStringList order;
    menu.onPopup = [&](QObject *) { order << QStringLiteral("popup"); };
    QWidget component;
    // popup() returns with the menu still open, so its contents can be read below.
    menu.popup(QPoint(10, 10), &component);
    ASSERT_NE(menu.currentMenu(), nullptr);
    EXPECT_EQ(order, QStringList{QStringLiteral("popup")});
    EXPECT_EQ(menu.popupComponent(), &component);
    QStringList texts;
    for (QAction *a : menu.currentMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Refresh"), QStringLiteral("-"), QStringLiteral("查找")}));
    EXPECT_TRUE(menu.currentMenu()->actions().last()->font().bold());
    menu.currentMenu()->close();
}

TEST(ToolBarTest, ButtonsFollowActionsOrRunTheirHandler)
{
    ToolBar bar;
    ActionList list;
    Action add(&list);
    add.setCaption(QStringLiteral("新建"));
    int adds = 0, clicks = 0;
    add.setOnExecute(Action::Handler([&](QObject *) { ++adds; }));
    ToolButton *bound = bar.addButton(QString(), &add);
    ToolButton *own = bar.addButton(QStringLiteral("持仓调出"));
    own->onClick = [&](QObject *) { ++clicks; };
    ToolButton *sep = bar.addSeparator(8);
    // Without this, isVisible() would be false for the buttons anyway and the last check would
    // pass whatever the action did.
    bar.show();
    EXPECT_EQ(bound->caption(), QStringLiteral("新建"));
    // Only the caption is detached from the action; the click below still runs it.
    bound->setCaption(QStringLiteral("选择投资组合")); // a caption of its own
    EXPECT_EQ(bound->caption(), QStringLiteral("选择投资组合"));
    bound->click();
    own->click();
    sep->click();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(sep->isSeparator());
    EXPECT_EQ(sep->width(), Screen::scaled(8));
    add.setVisible(false);
    EXPECT_FALSE(bound->isVisible());
}

} // namespace
