// The default error report: an exception that escapes whatever the event loop runs is
// shown in an error box with its message, and the program goes on.
#include "tests/ui/GridFixture.h"

#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "tests/support/ModalAnswerer.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace plat;
using testsupport::ModalAnswerer;

namespace {

// The grid fixture's form with an edit box and an action list whose F5 action logs.
class ErrorReportTest : public uitest::GridFixture {
public:
    using GridFixture::form;
    using GridFixture::grid;

    // The base goes first because it creates the form that everything here is attached to. The
    // edit box takes the focus, as the posted F5 is sent to it and has to reach the action as a
    // shortcut.
    void SetUp() override
    {
        GridFixture::SetUp();
        list = new ActionList(form.get());
        refresh = new Action(list);
        refresh->setShortcut(QKeySequence(Qt::Key_F5));
        refresh->setOnExecute(Action::Handler([this](QObject *) { ++refreshed; }));
        edit = new QLineEdit(form.get());
        edit->move(0, 0);
        edit->show();
        edit->setFocus();
        button = new Button(QStringLiteral("保存"), form.get());
        button->move(0, 40);
        button->show();
    }
    // The event is only queued, and Qt deletes it after delivery. Nothing happens until an event
    // loop runs, so callers follow with spin() or waitDone().
    void postF5() { QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier)); }
    // Runs a real event loop for about ms milliseconds, which also gives the application its idle
    // moments, when actions are updated.
    void spin(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    ActionList *list = nullptr;
    Action *refresh = nullptr;
    QLineEdit *edit = nullptr;
    Button *button = nullptr;
    int refreshed = 0;
};

// One way for an exception to escape. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct RaiseCase {
    const char *name;
    std::function<void(ErrorReportTest &)> raise;
    const char16_t *message;
};

class ErrorReportCaseTest : public ErrorReportTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(ErrorReportCaseTest, EscapingExceptionIsShownAndTheLoopGoesOn)
{
    const RaiseCase &c = GetParam();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Must exist before raise() runs: some cases throw inside it, and the box then waits in its
    // own loop for this object's timer to answer.
    ModalAnswerer answers;
    // Just one step is queued. A second box would be closed as unexpected but still recorded, and
    // the count of one below would fail.
    answers.run([&icon](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            icon = box->icon();
        w->close();
    });
    // When the exception escapes
    c.raise(*this);
    EXPECT_TRUE(answers.waitDone()) << c.name;
    // Leaves time for a second box to turn up and be recorded; the answerer looks every 10 ms.
    spin(20);
    // Then one error box says it, with the application's title
    ASSERT_EQ(answers.seen().size(), 1) << c.name;
    EXPECT_EQ(answers.seen()[0].text, QString::fromUtf16(c.message)) << c.name;
    EXPECT_EQ(answers.seen()[0].title, Application::instance()->title()) << c.name;
    EXPECT_EQ(icon, QMessageBox::Critical) << c.name;
    // And the program goes on handling events
    refresh->setOnExecute(Action::Handler([this](QObject *) { ++refreshed; }));
    // Removes the handlers that may still throw, or the next idle moment or repaint could raise
    // again and disturb the count of F5 presses.
    refresh->setOnUpdate({});
    grid->onDrawColumnCell.clear();
    refreshed = 0;
    postF5();
    spin(20);
    EXPECT_EQ(refreshed, 1) << c.name;
}

// The sources differ in when they throw: some inside raise(), others only once waitDone() runs the
// event loop. The case that throws 42 carries no std::exception, hence no text of its own, and
// expects the general message.
INSTANTIATE_TEST_SUITE_P(Sources, ErrorReportCaseTest, ::testing::Values(
    RaiseCase{"shortcut_from_the_event_loop",
         [](ErrorReportTest &f) {
             f.refresh->setOnExecute(Action::Handler([](QObject *) { throw DataError("Field 'l_id' not found"); }));
             f.postF5();
         },
         u"Field 'l_id' not found"},
    RaiseCase{"button_click",
         [](ErrorReportTest &f) {
             // The simulated click is delivered at once, so this throws while raise() is still
             // running.
             f.button->onClick = [](QObject *) { throw std::runtime_error("保存失败"); };
             QTest::mouseClick(f.button, Qt::LeftButton);
         },
         u"保存失败"},
    RaiseCase{"timer", [](ErrorReportTest &f) { QTimer::singleShot(0, f.form.get(), [] { throw std::runtime_error("定时任务失败"); }); },
         u"定时任务失败"},
    RaiseCase{"no_message", [](ErrorReportTest &f) { QTimer::singleShot(0, f.form.get(), [] { throw 42; }); }, u"发生未知错误"},
    RaiseCase{"idle_update",
         [](ErrorReportTest &f) {
             // Shared so that every copy of the handler sees the same flag. The exchange gives
             // true on the first update and false afterwards, so it throws once.
             auto once = std::make_shared<bool>(true);
             f.refresh->setOnUpdate(Action::Handler([once](QObject *) {
                 if (std::exchange(*once, false))
                     throw std::runtime_error("更新失败");
             }));
             f.spin(50);
         },
         u"更新失败"},
    RaiseCase{"idle_update_failing_at_every_idle_moment_reports_once",
         [](ErrorReportTest &f) {
             f.refresh->setOnUpdate(Action::Handler([](QObject *) { throw std::runtime_error("更新一直失败"); }));
             // Long enough for many idle moments, each throwing the same error, of which one box
             // may come.
             f.spin(300);
         },
         u"更新一直失败"},
    RaiseCase{"cell_drawing_repeats_once",
         [](ErrorReportTest &f) {
             f.grid->onDrawColumnCell = [](QObject *, const QRect &, int, ColumnEh *, GridDrawState) {
                 throw std::runtime_error("单元格绘制失败");
             };
             // Every cell and every repaint raises it; one report says if.
             f.grid->viewport()->repaint();
             // repaint() paints immediately, where two update() calls could merge into one pass,
             // so the error is raised in two separate paintings.
             f.grid->viewport()->repaint();
         },
         u"单元格绘制失败"}),
    [](const ::testing::TestParamInfo<RaiseCase> &p) { return std::string(p.param.name); });

} // namespace
