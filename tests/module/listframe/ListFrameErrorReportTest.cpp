// An error in a frame's handler, raised by a key the operator presses, reaches the
// platform's default error report: an error box with its message, and the frame goes on.
#include "tests/module/listframe/ListFrameFixture.h"

#include "platform/ui/Application.h"
#include "tests/support/ModalAnswerer.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

using namespace lftest;
using duredoz::TBaseListFrame;
using testsupport::ModalAnswerer;

namespace {

struct HandlerCase {
    const char *name;
    std::function<void(TBaseListFrame *)> arm;
    Qt::Key key;
    const char16_t *message;
};

class ListFrameErrorReportTest : public ShownFrameTest, public ::testing::WithParamInterface<HandlerCase> {
protected:
    // A key press posted to the grid, as the operator's key arrives: through the event loop.
    void postKey(Qt::Key key)
    {
        QCoreApplication::postEvent(frame->DBGridEh1(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    }
    void spin(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_P(ListFrameErrorReportTest, HandlerErrorIsShownAndTheFrameGoesOn)
{
    const HandlerCase &c = GetParam();
    c.arm(frame);
    frame->DBGridEh1()->setFocus();
    ModalAnswerer answers;
    answers.answerMessage(plat::idOk);
    // When the operator presses the key
    postKey(c.key);
    EXPECT_TRUE(answers.waitDone());
    spin(20);
    // Then one error box carries the handler's message
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_TRUE(answers.seen()[0].expected);
    EXPECT_EQ(answers.seen()[0].text, QString::fromUtf16(c.message));
    // And the frame still answers the next key
    frame->SetLookField(u"l_id"_qs);
    int refreshes = 0;
    frame->SetOnRefresh(duredoz::TRefreshEvent([&refreshes](plat::DataSet *&) { ++refreshes; }));
    postKey(Qt::Key_F5);
    spin(20);
    EXPECT_EQ(refreshes, 1);
}

INSTANTIATE_TEST_SUITE_P(Handlers, ListFrameErrorReportTest, ::testing::Values(
    HandlerCase{"refresh_on_f5",
                [](TBaseListFrame *f) {
                    f->SetOnRefresh(duredoz::TRefreshEvent([](plat::DataSet *&) { throw plat::DataError("数据库连接已断开"); }));
                },
                Qt::Key_F5, u"数据库连接已断开"},
    HandlerCase{"look_field_names_a_missing_field",
                [](TBaseListFrame *f) {
                    f->SetLookField(u"l_missing"_qs);
                    f->SetOnOpenNode(duredoz::TEditNodeEvent([](const plat::Variant &) { return false; }));
                },
                Qt::Key_Return, u"Field 'l_missing' not found"},
    HandlerCase{"node_event_throws",
                [](TBaseListFrame *f) {
                    f->SetOnAddNode(duredoz::TAddNodeEvent([](plat::Variant &) -> bool { throw std::runtime_error("新增失败"); }));
                },
                Qt::Key_Insert, u"新增失败"}),
    [](const ::testing::TestParamInfo<HandlerCase> &p) { return std::string(p.param.name); });

} // namespace
