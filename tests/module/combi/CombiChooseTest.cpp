// The portfolio chooser and the add handler that runs it.

#include "tests/module/combi/CombiTestSupport.h"

#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QTest>

using namespace combitest;
using duredoz::TCombiChooseForm;
using duredoz::TqxPortNode;

namespace {

// Drives the chooser dialog and the window button that opens it against a scripted service, then
// checks the node returned, the requests sent and the message boxes shown. Each service method
// gets its answer under its name, and the steps for the dialogs are queued on a ModalAnswerer
// before the call that opens them, because that call returns only once the dialog has closed. The
// chooser tests call ChoosePortfolio directly. The add tests click btnacAdd and follow the chosen
// node through generation (kRecord) and listing (kList) into the window's own state.
const QString kAccounts = QStringLiteral("Account_List_User1");
const QString kRecord = QStringLiteral("CombiCC_record");
const QString kList = QStringLiteral("CombiCC_List");

// Two account sets with their portfolios; B01 has no type, A02 no name.
QString accountTree()
{
    // The row of A02 comes after account set 2, so it lands under set 1 only if the tree is built
    // from VC_SJCODE and not from the row order. Changing a row here changes the expected lines of
    // the depth-first test.
    return rowset({"VC_CODE", "VC_SJCODE", "VC_NAME", "VC_ZTLX"},
                  {{text("1"), null(), text("稳健增长"), text("1")},
                   {text("A01"), text("1"), text("股票组合"), text("3")},
                   {text("2"), null(), text("优选蓝筹"), text("2")},
                   {text("A02"), text("1"), null(), text("259")},
                   {text("B01"), text("2"), text("无类型组合"), null()}});
}

QString minimalHoldings()
{
    // A single row, so a record count of 1 shows that the list was loaded.
    return rowset({"l_id:int", "vc_zqdm", "EN_QUANTITY:numeric"}, {{num(1), text("600000"), num(100)}});
}

// Depth first: "depth|type|parent code|code|name|text" per node.
QStringList treeLines(const TCombiChooseForm *f)
{
    QStringList out;
    // The lambda calls itself, so it needs a named std::function captured by reference; auto could
    // not be used inside its own initializer.
    std::function<void(plat::TreeNode *, int)> walk = [&](plat::TreeNode *n, int depth) {
        // A node of another class yields -1 and question marks, so the comparison fails with a
        // readable line instead of a null dereference.
        auto *p = dynamic_cast<TqxPortNode *>(n);
        // The four strings go into one arg call, which fills %3 to %6 in a single pass, so a
        // percent sequence inside a name is not replaced again. A01 gives "1|3|1|A01|股票组合|股票组合".
        out.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(depth)
                       .arg(p ? int(p->FNodeType) : -1)
                       .arg(p ? p->FParentCode : QStringLiteral("?"), p ? p->FCode : QStringLiteral("?"),
                            p ? p->FNodeName : QStringLiteral("?"), n->text()));
        for (int i = 0; i < n->count(); ++i)
            walk(n->item(i), depth + 1);
    };
    for (int i = 0; i < f->tvCombi->topLevelCount(); ++i)
        walk(f->tvCombi->topLevelNode(i), 0);
    return out;
}

testsupport::ModalAnswerer::Step pressCancel()
{
    // ASSERT_NE leaves only this lambda, so on a window of another class the step ends before the
    // click, and the test itself goes on.
    return [](QWidget *w) {
        auto *f = qobject_cast<TCombiChooseForm *>(w);
        ASSERT_NE(f, nullptr);
        f->btnClose->click();
    };
}

} // namespace

class CombiChooseTest : public CombiFixture {
protected:
    void SetUp() override
    {
        CombiFixture::SetUp();
        // The default for both fixtures; a test that needs a failing list calls answer again for
        // the same method before opening the chooser.
        service.answer(kAccounts, {0, accountTree(), {}});
    }
};

TEST_F(CombiChooseTest, TreeMirrorsTheAnswerDepthFirst)
{
    QStringList lines;
    testsupport::ModalAnswerer answers;
    // The tree is read while the dialog is open, before the selection and OK. The lambda fills a
    // local by reference, which works because the dialog closes before this test body ends.
    answers.run([&](QWidget *w) {
        lines = treeLines(qobject_cast<TCombiChooseForm *>(w));
        // chooseAndOk only builds a step; the second pair of parentheses runs it at once on this
        // window.
        chooseAndOk(QStringLiteral("A01"))(w);
    });
    TqxPortNode *chosen = duredoz::ChoosePortfolio(0);
    EXPECT_TRUE(answers.waitDone());
    // A02 is expected before account set 2 although its row follows it. Its type 259 is 256 + 3,
    // so it shows as 3.
    EXPECT_EQ(lines, (QStringList{"0|1||1|稳健增长|稳健增长", "1|3|1|A01|股票组合|股票组合",
                                  // 259 keeps its low 8 bits; a Null name shows an empty caption.
                                  "1|3|1|A02||", "0|2||2|优选蓝筹|优选蓝筹",
                                  // A Null type leaves the node at type 0.
                                  "1|0|2|B01|无类型组合|无类型组合"}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->FCode, u"A01");
    EXPECT_EQ(chosen->FParentCode, u"1");
    ASSERT_TRUE(chosen->FTreeData);
    // The answer has five rows; the node must give the name from its own row, A01.
    EXPECT_EQ(chosen->FTreeData->FieldValue(QStringLiteral("VC_NAME")).toString(), u"股票组合");
    EXPECT_EQ(duredoz::ChosenPortNode, chosen);

    // The module information went out with FundID 0 for all account sets.
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].method, kAccounts);
    EXPECT_TRUE(service.calls[0].param.contains(u"FundID=\"0\"")) << service.calls[0].param.toStdString();
    EXPECT_TRUE(service.calls[0].param.contains(u"UserCode=\"tester\""));

    // The chooser stays, hidden and owned by the application, and so does the node.
    const auto windows = plat::Application::instance()->ownedWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_FALSE(windows[0]->isVisible());
}

TEST_F(CombiChooseTest, EveryCallBuildsAFreshTreeAndEarlierNodesStayReadable)
{
    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01")));
    TqxPortNode *first = duredoz::ChoosePortfolio(0);
    // Queued only after the first chooser has returned, so each step meets its own dialog.
    answers.run(chooseAndOk(QStringLiteral("A02")));
    TqxPortNode *second = duredoz::ChoosePortfolio(1);
    EXPECT_TRUE(answers.waitDone());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Read after the second chooser was built: a caller may hold on to an earlier node, which must
    // not be reused or freed by a later call.
    EXPECT_EQ(first->FCode, u"A01");
    EXPECT_EQ(second->FCode, u"A02");
    EXPECT_EQ(service.callsOf(kAccounts).size(), 2);
    // One hidden chooser stays behind per call, which is what keeps both nodes alive.
    EXPECT_EQ(plat::Application::instance()->ownedWindows().size(), 2);
}

TEST_F(CombiChooseTest, OkWithoutAPortfolioSaysSoAndStaysOpen)
{
    // All seven answers are used up within one ChoosePortfolio call: three times a selection with
    // OK followed by its message box, then the cancel that finally closes the dialog.
    testsupport::ModalAnswerer answers;
    // No node, an account set, a portfolio without type: each refused.
    for (const QString &code : {QString(), QStringLiteral("1"), QStringLiteral("B01")})
        answers.run(chooseAndOk(code)).answerMessage(plat::idOk);
    answers.run(pressCancel());
    TqxPortNode *chosen = duredoz::ChoosePortfolio(2);
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(chosen, nullptr);
    // messages() joins caption and text with a bar, so the application title stands here as the
    // caption of the box.
    const QString refusal = plat::Application::instance()->title() + QStringLiteral("|请选择投资组合！");
    EXPECT_EQ(messages(answers), (QStringList{refusal, refusal, refusal}));
    EXPECT_EQ(duredoz::ChosenPortNode, nullptr);
    EXPECT_TRUE(service.calls[0].param.contains(u"FundID=\"2\""));
}

TEST_F(CombiChooseTest, EnterInTheTreePressesNothingEnterOnTheFocusedOkChooses)
{
    testsupport::ModalAnswerer answers;
    bool openAfterTreeEnter = false;
    answers.run([&](QWidget *w) {
        auto *f = qobject_cast<TCombiChooseForm *>(w);
        ASSERT_NE(f, nullptr);
        f->tvCombi->setSelectedNode(findNode(f, QStringLiteral("A01")));
        f->tvCombi->setFocus();
        QTest::keyClick(f->tvCombi, Qt::Key_Return);
        // Still visible after Enter in the tree means that the key did not trigger OK, even with a
        // valid portfolio selected.
        openAfterTreeEnter = f->isVisible();
        QTest::keyClick(f->tvCombi, Qt::Key_Tab);
        // Fixes the tab order: one Tab from the tree must reach the OK button.
        ASSERT_EQ(QApplication::focusWidget(), f->btnBtnOk);
        QTest::keyClick(f->btnBtnOk, Qt::Key_Return);
    });
    TqxPortNode *chosen = duredoz::ChoosePortfolio(1);
    EXPECT_TRUE(answers.waitDone());
    EXPECT_TRUE(openAfterTreeEnter);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->FCode, u"A01");
}

TEST_F(CombiChooseTest, FailedAccountListOpensAnEmptyTree)
{
    for (const QString &errorText : {QStringLiteral("没有权限"), QString()}) {
        SCOPED_TRACE(errorText.toStdString());
        service.answer(kAccounts, {-1, {}, errorText});
        // Starts at -1 so that a 0 afterwards proves the step ran and counted an empty tree.
        int nodes = -1;
        testsupport::ModalAnswerer answers;
        // The box appears before the chooser, so its answer is queued first. With an empty error
        // text no box comes, and an answer queued for it would be left unused.
        if (!errorText.isEmpty())
            answers.answerMessage(plat::idOk);
        answers.run([&](QWidget *w) {
            nodes = qobject_cast<TCombiChooseForm *>(w)->tvCombi->nodeCount();
            pressCancel()(w);
        });
        EXPECT_EQ(duredoz::ChoosePortfolio(0), nullptr);
        EXPECT_TRUE(answers.waitDone());
        EXPECT_EQ(nodes, 0);
        EXPECT_EQ(messages(answers), errorText.isEmpty() ? QStringList() : QStringList{"获取账套信息|没有权限"});
    }
}

TEST_F(CombiChooseTest, UnusableModuleInformationIsReportedAndTheTreeStaysEmpty)
{
    service.info.clear();
    int nodes = -1;
    testsupport::ModalAnswerer answers;
    answers.answerMessage(plat::idOk).run([&](QWidget *w) {
        nodes = qobject_cast<TCombiChooseForm *>(w)->tvCombi->nodeCount();
        pressCancel()(w);
    });
    EXPECT_EQ(duredoz::ChoosePortfolio(0), nullptr);
    EXPECT_TRUE(answers.waitDone());
    // seen() counts the chooser as well as the message box, hence 2; the box was queued first and
    // is entry 0.
    ASSERT_EQ(answers.seen().size(), 2);
    EXPECT_EQ(answers.seen()[0].title, plat::Application::instance()->title());
    EXPECT_FALSE(answers.seen()[0].text.isEmpty());
    EXPECT_EQ(nodes, 0);
    // The module information is needed to build the request, so without it the account list is not
    // asked for at all.
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(CombiChooseTest, AssignCopiesTypeCodeAndName)
{
    TqxPortNode source, target;
    source.FNodeType = 3;
    source.FCode = QStringLiteral("A01");
    source.FNodeName = QStringLiteral("股票组合");
    // Set so that the last check means something: Assign leaves the parent code out, and the
    // target's stays empty.
    source.FParentCode = QStringLiteral("1");
    source.setText(QStringLiteral("股票组合"));
    target.Assign(source);
    EXPECT_EQ(target.FNodeType, 3);
    EXPECT_EQ(target.FCode, u"A01");
    EXPECT_EQ(target.FNodeName, u"股票组合");
    EXPECT_EQ(target.text(), u"股票组合");
    EXPECT_TRUE(target.FParentCode.isEmpty());
}

// --- AddPortfolio through the window's tool button ---------------------------------------------

class CombiAddPortfolioTest : public CombiChooseTest {};

TEST_F(CombiAddPortfolioTest, ChoosingGeneratesAndListsTheHoldings)
{
    service.answer(kRecord, {0, {}, {}});
    service.answer(kList, {0, minimalHoldings(), {}});
    duredoz::TCombiAdjustForm *w = newAdjustForm();
    // Sets a time of day too, so the parameters below also show that it is dropped.
    w->dtpywrq->setDateTime(march25At18());
    w->cbbZT->SetItemIndex(1); // account set 1

    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01")));
    w->btnacAdd->click();
    EXPECT_TRUE(answers.waitDone());

    ASSERT_NE(w->CurrentPortfolio(), nullptr);
    EXPECT_EQ(w->CurrentPortfolio()->FCode, u"A01");
    // The order matters: the holdings are generated before they are listed.
    EXPECT_EQ(service.methods(), (QStringList{kAccounts, kRecord, kList}));
    EXPECT_TRUE(service.calls[0].param.contains(u"FundID=\"1\""));
    // The same day travels in two forms: generation gets the day number 39532, listing gets the
    // text 2008-03-25.
    EXPECT_EQ(service.calls[1].param, u"<Param FundID=\"1\" CombiID=\"A01\" ywrq=\"39532\" />");
    EXPECT_EQ(service.calls[2].param, u"<Param FundID=\"1\" CombiID=\"A01\" YWRQ=\"2008-03-25\" />");
    EXPECT_EQ(w->adodsCombi->recordCount(), 1);
    EXPECT_TRUE(messages(answers).isEmpty());
}

TEST_F(CombiAddPortfolioTest, FailedGenerationShowsEvenAnEmptyText)
{
    service.answer(kRecord, {-1, {}, {}});
    duredoz::TCombiAdjustForm *w = newAdjustForm();
    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01"))).answerMessage(plat::idOk);
    w->btnacAdd->click();
    EXPECT_TRUE(answers.waitDone());
    // Unlike the account list, where a failure with an empty text stays silent, a failed
    // generation shows its box anyway.
    EXPECT_EQ(messages(answers), QStringList{"生成组合持仓数据|"});
    // The new node is current; the list was not reloaded.
    ASSERT_NE(w->CurrentPortfolio(), nullptr);
    EXPECT_EQ(w->CurrentPortfolio()->FCode, u"A01");
    EXPECT_EQ(service.methods(), (QStringList{kAccounts, kRecord}));
    EXPECT_FALSE(w->adodsCombi->active());
}

TEST_F(CombiAddPortfolioTest, CancellingForgetsThePortfolioButKeepsTheRows)
{
    service.answer(kRecord, {0, {}, {}});
    service.answer(kList, {0, minimalHoldings(), {}});
    duredoz::TCombiAdjustForm *w = newAdjustForm();
    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01")));
    w->btnacAdd->click();
    // The second click reopens the chooser; cancelling it clears the current portfolio but does
    // not touch the data set, so the row from the first choice remains.
    answers.run(pressCancel());
    w->btnacAdd->click();
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(w->CurrentPortfolio(), nullptr);
    EXPECT_EQ(w->adodsCombi->recordCount(), 1);

    // The transfer button now asks for a portfolio and reloads nothing.
    const int callsBefore = int(service.calls.size());
    answers.answerMessage(plat::idOk);
    w->btnacFind->click();
    EXPECT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers), QStringList{"请选择转出组合信息|请选择转出组合信息!"});
    EXPECT_EQ(service.calls.size(), callsBefore);
}

TEST_F(CombiAddPortfolioTest, ChoosingInOneWindowLeavesTheOtherAlone)
{
    service.answer(kRecord, {0, {}, {}});
    service.answer(kList, {0, minimalHoldings(), {}});
    duredoz::TCombiAdjustForm *first = newAdjustForm();
    duredoz::TCombiAdjustForm *second = newAdjustForm();
    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01")));
    first->btnacAdd->click();
    EXPECT_TRUE(answers.waitDone());
    ASSERT_NE(first->CurrentPortfolio(), nullptr);
    EXPECT_EQ(second->CurrentPortfolio(), nullptr);
    // Drops the first window's requests, so anything recorded from here on comes from the second
    // window.
    service.calls.clear();
    // Without a portfolio of its own the window returns before calling the service, even though
    // another window has just chosen one.
    second->LoadHoldings();
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_FALSE(second->adodsCombi->active());
}

TEST_F(CombiAddPortfolioTest, FailedGenerationKeepsOfferingTheListedRows)
{
    // Given A01 listed, then A02 chosen with its generation failing: A01's rows stay.
    service.scripts[kRecord] = {{0, {}, {}}, {-1, {}, QStringLiteral("生成失败")}};
    service.answer(kList, {0, minimalHoldings(), {}});
    // The transfer dialog asks for this list when it opens, as the call order at the end shows.
    service.answer(QStringLiteral("Get_HrZtList1"), {0, rowset({"L_ID:int", "VC_NAME"}, {{num(7), text("七号")}}), {}});
    duredoz::TCombiAdjustForm *w = newAdjustForm();
    w->cbbZT->SetItemIndex(1);
    testsupport::ModalAnswerer answers;
    answers.run(chooseAndOk(QStringLiteral("A01")));
    w->btnacAdd->click();
    answers.run(chooseAndOk(QStringLiteral("A02"))).answerMessage(plat::idOk);
    w->btnacAdd->click();
    ASSERT_TRUE(answers.waitDone());
    // The premise of the test: the current portfolio is A02 while the rows still belong to A01.
    ASSERT_EQ(w->CurrentPortfolio()->FCode, u"A02");

    // When 持仓调出 is pressed, the dialog offers what the list shows, and that is reloaded.
    QString offered;
    answers.run([&offered](QWidget *m) {
        auto *d = qobject_cast<duredoz::TCombizzzcForm *>(m);
        ASSERT_NE(d, nullptr);
        // Read before btn2 closes the dialog; btn1, which would transfer, is not pressed.
        offered = d->cbbzhbm->currentText();
        d->btn2->click();
    });
    // Cleared so that the indexes below count from the press of the transfer button.
    service.calls.clear();
    w->btnacFind->click();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(offered, u"A01");
    ASSERT_EQ(service.methods(), (QStringList{QStringLiteral("Get_HrZtList1"), kList}));
    // The reload follows the listed rows, not CurrentPortfolio, which would have sent A02.
    EXPECT_TRUE(service.calls[1].param.contains(u"CombiID=\"A01\""));
}
