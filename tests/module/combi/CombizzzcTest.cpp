// The transfer-out dialog and the adjustment window's transfer button.

#include "tests/module/combi/CombiTestSupport.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace combitest;
using duredoz::TCombizzzcForm;

namespace {

// Drives the modal transfer-out dialog with scripted steps against a service whose replies are
// preset, then checks the requests sent, the messages shown and what the dialog displayed. The
// steps are queued on a ModalAnswerer before TransferHoldings is called, because that call comes
// back after the dialog has closed. Values needed later are therefore copied out inside a step.
// CombizzzcTest presets a successful receiver list and transfer, and a test that needs another
// reply sets it again before opening the dialog. These three names select the service's reply and
// pick the recorded calls.
const QString kReceivers = QStringLiteral("Get_HrZtList1");
const QString kTransfer = QStringLiteral("CombiCC_ZC");
const QString kList = QStringLiteral("CombiCC_List");

// Two receiving account sets, the second with a Null name. The first is the preselected one, so
// its id 7 is what turns up as FundID_ZR in the transfer requests.
QString receivers()
{
    return rowset({"L_ID:int", "VC_NAME"}, {{num(7), text("七号账套")}, {num(8), null()}});
}

using Step = testsupport::ModalAnswerer::Step;

// Runs code on the open dialog.
Step onDialog(std::function<void(TCombizzzcForm *)> f)
{
    // The function is captured by value because the step runs later, when onDialog has long
    // returned.
    return [f](QWidget *w) {
        auto *d = qobject_cast<TCombizzzcForm *>(w);
        // The cast gives null when another window is in front, for instance a message box the
        // script did not expect. The assertion leaves just this step, and the class name tells
        // which window it was.
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        f(d);
    };
}

// Index 0 is sent as a_l_jgtype="1" and index 1 as "2". Index -1 leaves the price mode unchosen,
// which makes OK refuse.
Step priceModeAndOk(int index)
{
    return onDialog([index](TCombizzzcForm *d) {
        d->cbbms->SetItemIndex(index);
        d->btn1->click();
    });
}

// OK leaves the dialog open, so a script has to end with this step or its own click on btn2 for
// TransferHoldings to return.
Step cancel()
{
    return onDialog([](TCombizzzcForm *d) { d->btn2->click(); });
}

} // namespace

class CombizzzcTest : public CombiFixture {
protected:
    void SetUp() override
    {
        // The base part runs first, since the lines below fill the service and build the node on
        // top of it.
        CombiFixture::SetUp();
        // Two parallel lists, codes and names. Code 5 pairs with the second name and is shown as
        // "5_集合理财"; a code missing here, such as 9, cannot be selected as the giving set.
        service.dictionaries[QStringLiteral("用户账套")] = {{"1", "5"}, {"稳健增长", "集合理财"}};
        // A reply is a status, a rowset and a message text. A later answer() for the same method
        // replaces this one.
        service.answer(kReceivers, {0, receivers(), {}});
        service.answer(kTransfer, {0, {}, {}});
        // The giving account set is 5 and the portfolio A01. Tests change FParentCode or FCode on
        // this node before they open the dialog.
        node = portfolio(QStringLiteral("5"), QStringLiteral("A01"));
    }
    duredoz::TqxPortNode *node = nullptr;
};

TEST_F(CombizzzcTest, DialogShowsSourceReceiversAndNoPriceMode)
{
    // The start values of the index and the enabled flags are the opposite of what is expected, so
    // a step that never ran cannot pass the checks.
    struct Seen {
        QString title, caption, giving, code, receiving, firstModule;
        QStringList receivingList, modes;
        int modeIndex = 0;
        double date = 0;
        bool givingEnabled = true, codeEnabled = true, dateEnabled = true;
        QList<QWidget *> tabOrder, expectedTabOrder;
    } seen;
    testsupport::ModalAnswerer answers;
    answers.run(onDialog([&](TCombizzzcForm *d) {
        seen.title = d->caption();
        seen.caption = d->lbl_Caption->text();
        seen.giving = d->cbbZT->currentText();
        seen.code = d->cbbzhbm->currentText();
        seen.receiving = d->cbHRZT->currentText();
        seen.receivingList = d->cbHRZT->Items().items();
        seen.modes = d->cbbms->Items().items();
        seen.modeIndex = d->cbbms->ItemIndex();
        seen.date = d->dtpYWRQ->dateTime();
        seen.givingEnabled = d->cbbZT->isEnabled();
        seen.codeEnabled = d->cbbzhbm->isEnabled();
        seen.dateEnabled = d->dtpYWRQ->isEnabled();
        // Listed in the expected tab order, starting from btn1. The walk below begins at the same
        // button, so the two lists can be compared directly.
        const QList<QWidget *> fields = {d->btn1, d->btn2, d->cbbZT, d->dtpYWRQ, d->cbHRZT, d->cbbzhbm, d->cbbms};
        QWidget *x = d->btn1;
        // The focus chain is a ring that also holds widgets outside the list, such as inner parts
        // of the combo boxes. Those are skipped, and the limit of 100 steps ends the walk if a
        // field is not in the ring.
        for (int i = 0; i < 100 && seen.tabOrder.size() < 7; ++i, x = x->nextInFocusChain())
            if (fields.contains(x) && !seen.tabOrder.contains(x))
                seen.tabOrder.append(x);
        // These pointers outlive the dialog and are compared as addresses, never followed.
        seen.expectedTabOrder = fields;
        d->btn2->click();
    }));
    EXPECT_FALSE(duredoz::TransferHoldings(node, march25At18()));
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(seen.title, u"选择组合资产转入账套");
    EXPECT_EQ(seen.caption, u"选择组合资产转入账套");
    EXPECT_EQ(seen.giving, u"5_集合理财");
    EXPECT_EQ(seen.code, u"A01");
    EXPECT_EQ(seen.date, march25At18());
    // The host's names unchanged; a Null name gives an empty caption. The first preselected.
    EXPECT_EQ(seen.receivingList, (QStringList{"七号账套", ""}));
    EXPECT_EQ(seen.receiving, u"七号账套");
    EXPECT_EQ(seen.modes, (QStringList{"按市值", "按成本"}));
    // No price mode is preselected, so the operator has to choose one before OK sends anything.
    EXPECT_EQ(seen.modeIndex, -1);
    EXPECT_FALSE(seen.givingEnabled);
    EXPECT_FALSE(seen.codeEnabled);
    EXPECT_FALSE(seen.dateEnabled);
    EXPECT_EQ(seen.tabOrder, seen.expectedTabOrder);
    EXPECT_TRUE(messages(answers).isEmpty());
    // The receivers were asked for with the giving account set in the module information.
    ASSERT_EQ(service.methods(), QStringList{kReceivers});
    EXPECT_TRUE(service.calls[0].param.contains(u"FundID=\"5\""));
    // The node and date passed in are still held in these globals after the dialog was cancelled.
    EXPECT_EQ(duredoz::TransferPortNode, node);
    EXPECT_EQ(duredoz::TransferDate, march25At18());
}

TEST_F(CombizzzcTest, OkSendsTheTransferAndStaysOpen)
{
    testsupport::ModalAnswerer answers;
    bool openAfterOk = false;
    // The second step finds the same dialog still visible after OK. It clicks again without
    // choosing a mode, so the equal second request also shows that the fields kept their values.
    answers.run(priceModeAndOk(1)).run(onDialog([&](TCombizzzcForm *d) {
        openAfterOk = d->isVisible();
        d->btn1->click(); // the same transfer again
    }));
    answers.run(cancel());
    EXPECT_FALSE(duredoz::TransferHoldings(node, march25At18()));
    EXPECT_TRUE(answers.waitDone());
    EXPECT_TRUE(openAfterOk);
    // The double space before CombiID is part of the text compared. Price mode index 1 becomes
    // "2", and the date is the whole day number: 25 March 2008 at 18:00 is 39532.75 and is sent as
    // 39532, cut and not rounded up.
    const QString expected = QStringLiteral(
        "<Param FundID_ZC=\"5\"  CombiID=\"A01\" FundID_ZR=\"7\" a_l_jgtype=\"2\" ywrq=\"39532\" />");
    const auto transfers = service.callsOf(kTransfer);
    ASSERT_EQ(transfers.size(), 2);
    EXPECT_EQ(transfers[0].param, expected);
    EXPECT_EQ(transfers[1].param, expected);
    EXPECT_TRUE(messages(answers).isEmpty());
    // The dialog is gone once closed.
    EXPECT_TRUE(plat::Application::instance()->ownedWindows().isEmpty());
}

// Two refused clicks in a row must give two messages. The last step then reads the focus, which OK
// has to put on the price mode field after the message.
TEST_F(CombizzzcTest, OkWithoutPriceModeAsksForOneEveryTime)
{
    testsupport::ModalAnswerer answers;
    QWidget *focused = nullptr;
    QWidget *priceMode = nullptr; // the dialog is gone when the checks run
    for (int i = 0; i < 2; ++i)
        answers.run(priceModeAndOk(-1)).answerMessage(plat::idOk);
    answers.run(onDialog([&](TCombizzzcForm *d) {
        priceMode = d->cbbms;
        focused = d->focusWidget();
        d->btn2->click();
    }));
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers), (QStringList{"提示|请选择价格模式", "提示|请选择价格模式"}));
    EXPECT_TRUE(service.callsOf(kTransfer).isEmpty());
    ASSERT_NE(priceMode, nullptr);
    EXPECT_EQ(focused, priceMode);
}

// One reply of the service to the transfer and the messages it must lead to, written as
// "title|text". An empty expected list stands for no message box.
struct TransferAnswerCase {
    const char *name;
    int status;
    QString errorText;
    QStringList expected;
};

class CombizzzcAnswerTest : public CombizzzcTest, public ::testing::WithParamInterface<TransferAnswerCase> {};

TEST_P(CombizzzcAnswerTest, HostAnswerIsReported)
{
    const TransferAnswerCase &c = GetParam();
    service.answer(kTransfer, {c.status, {}, c.errorText});
    testsupport::ModalAnswerer answers;
    answers.run(priceModeAndOk(0));
    // The answer is queued only if a message is due. Otherwise it would wait for a box that never
    // comes and hold up the cancel step behind it.
    if (!c.expected.isEmpty())
        answers.answerMessage(plat::idOk);
    answers.run(cancel());
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers), c.expected);
    ASSERT_EQ(service.callsOf(kTransfer).size(), 1);
    EXPECT_TRUE(service.callsOf(kTransfer)[0].param.contains(u"a_l_jgtype=\"1\""));
}

// A negative status is reported even with an empty text, under the title for a failure. Status 0
// with a text gives an information message under another title, and status 1 without a text stays
// silent, so it counts as success too.
INSTANTIATE_TEST_SUITE_P(
    Answers, CombizzzcAnswerTest,
    ::testing::Values(TransferAnswerCase{"FailureWithText", -1, "持仓已调出", {"生成组合持仓数据|持仓已调出"}},
                      TransferAnswerCase{"FailureWithoutText", -1, {}, {"生成组合持仓数据|"}},
                      TransferAnswerCase{"SuccessWithMessage", 0, "已调出 3 条持仓", {"获取资金划出列表|已调出 3 条持仓"}},
                      TransferAnswerCase{"SuccessWithoutMessage", 1, {}, {}}),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CombizzzcTest, FailedReceiverListLeavesItEmpty)
{
    service.answer(kReceivers, {-1, {}, QStringLiteral("划出账套无权限")});
    testsupport::ModalAnswerer answers;
    int receivers = -1, index = 0;
    // The failure message comes up before the dialog, hence the answer in front of the dialog
    // step. The price mode is set there so that the second message can only concern the missing
    // receiver.
    answers.answerMessage(plat::idOk).run(onDialog([&](TCombizzzcForm *d) {
        receivers = d->cbHRZT->count();
        index = d->cbHRZT->ItemIndex();
        d->cbbms->SetItemIndex(1);
        d->btn1->click();
    }));
    answers.answerMessage(plat::idOk).run(cancel());
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(receivers, 0);
    EXPECT_EQ(index, -1);
    const QStringList seen = messages(answers);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], u"获取划入帐套|划出账套无权限");
    // No receiving account set: OK says so and sends nothing.
    EXPECT_TRUE(seen[1].startsWith(u"提示|"));
    EXPECT_TRUE(service.callsOf(kTransfer).isEmpty());
}

TEST_F(CombizzzcTest, GivingAccountSetOutsideTheUsersSetsIsNeverSent)
{
    // 9 is not among the user's codes 1 and 5, so the giving field ends at index -1. The receivers
    // are then not requested at all, and OK stops with one message although a price mode is set.
    node->FParentCode = QStringLiteral("9");
    testsupport::ModalAnswerer answers;
    int givingIndex = 0;
    answers.run(onDialog([&](TCombizzzcForm *d) {
        givingIndex = d->cbbZT->ItemIndex();
        d->cbbms->SetItemIndex(0);
        d->btn1->click();
    }));
    answers.answerMessage(plat::idOk).run(cancel());
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(givingIndex, -1);
    ASSERT_EQ(messages(answers).size(), 1);
    EXPECT_TRUE(messages(answers)[0].startsWith(u"提示|"));
    // Neither the receivers nor the transfer went out with a made-up account set.
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(CombizzzcTest, ClosingTheDialogReloadsTheList)
{
    service.answer(kList, {0, rowset({"l_id:int", "vc_zqdm"}, {{num(1), text("600000")}}), {}});
    duredoz::TCombiAdjustForm *w = newAdjustForm();
    w->dtpywrq->setDateTime(march25At18());
    w->SetCurrentPortfolio(node);
    w->LoadHoldings();
    // LoadHoldings has already sent a list request. Clearing the calls leaves those caused by the
    // button, so the list call at index 2 is the reload after closing.
    service.calls.clear();
    testsupport::ModalAnswerer answers;
    answers.run(priceModeAndOk(1)).run(cancel());
    w->btnacFind->click();
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(service.methods(), (QStringList{kReceivers, kTransfer, kList}));
    // This request carries the date as text, unlike the transfer, which sends the day number.
    EXPECT_EQ(service.calls[2].param, u"<Param FundID=\"5\" CombiID=\"A01\" YWRQ=\"2008-03-25\" />");
    EXPECT_EQ(w->adodsCombi->recordCount(), 1);
}

TEST_F(CombizzzcTest, TransferEscapesThePortfolioCode)
{
    // A quote would end the attribute, and < and & are not allowed in it as they are. The code
    // A"<& must arrive as A&quot;&lt;&amp;, each character escaped once.
    node->FCode = QStringLiteral("A\"<&");
    testsupport::ModalAnswerer answers;
    answers.run(priceModeAndOk(0)).run(cancel());
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    ASSERT_EQ(service.callsOf(kTransfer).size(), 1);
    EXPECT_EQ(service.callsOf(kTransfer)[0].param,
              u"<Param FundID_ZC=\"5\"  CombiID=\"A&quot;&lt;&amp;\" FundID_ZR=\"7\" a_l_jgtype=\"1\" ywrq=\"39532\" />");
}

TEST_F(CombizzzcTest, NoReceiversLeaveTheListEmptyWithoutMessage)
{
    // A successful reply with columns but no rows. Unlike a failed one it brings no message, so
    // the dialog is the first window the script meets.
    service.answer(kReceivers, {0, rowset({"L_ID:int", "VC_NAME"}, {}), {}});
    testsupport::ModalAnswerer answers;
    int receivers = -1, index = 0;
    answers.run(onDialog([&](TCombizzzcForm *d) {
        receivers = d->cbHRZT->count();
        index = d->cbHRZT->ItemIndex();
        d->btn2->click();
    }));
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(receivers, 0);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(messages(answers).isEmpty());
}

TEST_F(CombizzzcTest, UnusableModuleInformationIsReportedAndTheDialogStillOpens)
{
    // Without module information the receiver request cannot be built. One message box appears,
    // nothing is sent, and the dialog follows with an empty receiver list.
    service.info.clear();
    testsupport::ModalAnswerer answers;
    int receivers = -1;
    answers.answerMessage(plat::idOk).run(onDialog([&](TCombizzzcForm *d) {
        receivers = d->cbHRZT->count();
        d->btn2->click();
    }));
    duredoz::TransferHoldings(node, march25At18());
    EXPECT_TRUE(answers.waitDone());
    ASSERT_EQ(answers.seen().size(), 2);
    EXPECT_EQ(answers.seen()[0].className, u"QMessageBox");
    EXPECT_EQ(answers.seen()[0].title, plat::Application::instance()->title());
    EXPECT_FALSE(answers.seen()[0].text.isEmpty());
    EXPECT_EQ(receivers, 0);
    EXPECT_TRUE(service.calls.isEmpty());
}

// The operator's keys: Enter in a combo box presses no button (the dialog has no default
// one); Tab onto "确定" and Enter sends the transfer; Enter on the focused "取消" closes.
TEST_F(CombizzzcTest, EnterPressesTheFocusedButtonOnly)
{
    testsupport::ModalAnswerer answers;
    int sentByComboEnter = -1, sentByButtonEnter = -1;
    answers.run(onDialog([&](TCombizzzcForm *d) {
        d->cbbms->SetItemIndex(1);
        d->cbbms->setFocus();
        QTest::keyClick(d->cbbms, Qt::Key_Return);
        sentByComboEnter = int(service.callsOf(kTransfer).size());
        // The key goes to the widget that really has the focus, which may be a part inside the
        // combo box. The price mode is last in the tab order, so Tab wraps round to btn1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from the last field round to 确定
        ASSERT_EQ(QApplication::focusWidget(), d->btn1);
        // This is the Enter key of the number pad, which Qt reports as a different key from
        // Return. The other two presses in this test use Return.
        QTest::keyClick(d->btn1, Qt::Key_Enter, Qt::KeypadModifier);
        sentByButtonEnter = int(service.callsOf(kTransfer).size());
        d->btn2->setFocus();
        QTest::keyClick(d->btn2, Qt::Key_Return);
    }));
    EXPECT_FALSE(duredoz::TransferHoldings(node, march25At18()));
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(sentByComboEnter, 0);
    EXPECT_EQ(sentByButtonEnter, 1);
    EXPECT_TRUE(plat::Application::instance()->ownedWindows().isEmpty()) << "取消 closed it";
}
