// "持仓估值表" through its real frame over the real services on a SQLite file: what it lists
// for the chosen set, portfolios and day, sums in bold and holdings without a price marked,
// totals per currency that agree with the service's own, sorting that keeps the subtotals
// under their holdings, and the host's menu opening it.

#include "tests/fundhost/FundhostFixture.h"

#include "fundhost/app/MainWindow.h"
#include "fundhost/app/ValuationWindow.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "module/listframe/features/PrintFeature.h"
#include "module/listframe/features/PrintedList.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/ModalAnswerer.h"

#include <QDir>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

using fundhost::app::ValuationWindow;

namespace {

// The tests drive the valuation window over the real services and compare the grid with the
// service's own answer or with the fixture's data. A typical test opens a window through
// openWindow, which chooses set, portfolio and day, then reads rows through the holdings data set
// and styles or totals through the frame. Rows are told apart by l_hjlx: 0 is a holding, 3 a total
// per currency, and the values between are subtotals. The services must be installed before a
// window exists and must outlive it, which SetUp and TearDown take care of. Record numbers start
// at 1.
QString field(plat::DataSet *ds, int recNo, const char *name)
{
    return ds->fieldByName(QString::fromLatin1(name))->valueAt(recNo).toString();
}

} // namespace

class ValuationWindowTest : public FundhostTest {
protected:
    void SetUp() override
    {
        // A fatal failure or skip in the base SetUp does not leave this method by itself, so it is
        // checked here before m_svc is used. GoogleTest still runs TearDown afterwards, where
        // resetting an empty m_installation does nothing.
        FundhostTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_installation = std::make_unique<qxfa::ServiceInstallation>(m_svc.get());
    }
    void TearDown() override
    {
        // Windows go first: they were opened over the installed service, so the installation may
        // end only when none of them is left.
        plat::Application::instance()->destroyWindows();
        m_installation.reset();
    }

    // An empty combi means all portfolios of the set. The window is created with the application
    // as its owner and no test deletes it. A failed choose is reported but does not stop the test,
    // so callers assert that the data set is active.
    ValuationWindow *openWindow(int fund, const QString &combi = QString())
    {
        auto *w = new ValuationWindow(plat::Application::instance());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QString error;
        EXPECT_TRUE(w->choose(fund, combi, double(day()), &error)) << error.toStdString();
        plat::Application::instance()->idle();
        return w;
    }

    // The texts of the totals row's lines under a column (under the one with the count for
    // none).
    static QStringList footer(ValuationWindow *w, const char *fieldName)
    {
        duredoz::TBaseListFrame *f = w->frame();
        f->UpdateTotals();
        QCoreApplication::processEvents(); // the footer grows to a line per currency
        f->UpdateTotals();
        // With no field name c stays null, and the loop below takes the first visible column whose
        // first footer line contains 共. Once c is set, no later column replaces it.
        plat::ColumnEh *c = fieldName ? f->FindColumn(QString::fromLatin1(fieldName), false) : nullptr;
        for (plat::ColumnEh *shown : f->DBGridEh1()->visibleColumns())
            if (!c && shown->footer(0)->text().contains(u'共'))
                c = shown;
        if (!c)
            return {};
        // One text per footer line, top to bottom, so the result's size is the number of
        // currencies shown.
        QStringList out;
        for (int row = 0; row < f->DBGridEh1()->footerRowCount(); ++row)
            out << c->footer(row)->text();
        return out;
    }

    std::unique_ptr<qxfa::ServiceInstallation> m_installation;
};

TEST_F(ValuationWindowTest, ListsHoldingsWithTheirSubtotalsAndTotalsPerCurrencyAsTheServiceSumsThem)
{
    // Given account set 1 with securities settled in three currencies,
    execSql(QStringLiteral("UPDATE securities SET vc_jsbz = 'HKD' WHERE l_id % 7 = 1"));
    // Runs after the HKD update and wins where both conditions hold: id 57 leaves 1 when divided
    // by 7 and 2 when divided by 11, so it ends as USD. Both updates must come before the service
    // is called and the window opened, or the two would list different data.
    execSql(QStringLiteral("UPDATE securities SET vc_jsbz = 'USD' WHERE l_id % 11 = 2"));
    // The reference answer comes straight from the service, by the same method name the window
    // declares. The empty CombiID asks for all portfolios, as openWindow(1) does.
    const CallResult answer = call(QString::fromUtf16(ValuationWindow::ListMethod),
                                   QStringLiteral("<Param FundID=\"1\" CombiID=\"\" ywrq=\"%1\" />").arg(day()));
    ASSERT_EQ(answer.status, 0) << answer.text.toStdString();
    const QStringList served = rowsOf(answer.rs, {QStringLiteral("vc_key"), QStringLiteral("l_hjlx")});
    // Cutting two characters drops the row type: "3|CNY|1000|1200|200" is kept as
    // "CNY|1000|1200|200".
    QStringList totals; // "CNY|cost|value|gain" of the service's 合计 rows
    for (const QString &line : rowsOf(answer.rs, {QStringLiteral("l_hjlx"), QStringLiteral("vc_jsbz"),
                                                  QStringLiteral("en_ybcb"), QStringLiteral("en_sz"),
                                                  QStringLiteral("en_gzzz")}))
        if (line.startsWith(u"3|"))
            totals << line.mid(2);
    // Guards the rest of the test: the comparison below cuts exactly three rows off the answer,
    // and the count loop reads totals[0] to totals[2].
    ASSERT_EQ(totals.size(), 3);

    // when the window lists it,
    ValuationWindow *w = openWindow(1);
    plat::DataSet *ds = w->holdings();
    ASSERT_TRUE(ds->active());

    // it shows every row of the answer but the totals, in the answer's order,
    QStringList listed;
    int holdings = 0;
    for (int r = 1; r <= ds->recordCount(); ++r) {
        listed << field(ds, r, "vc_key") + u'|' + field(ds, r, "l_hjlx");
        // Adds 1 for a holding and 0 for a subtotal; the sum is compared with the footer's counts
        // further down.
        holdings += field(ds, r, "l_hjlx") == u"0";
    }
    // Relies on the service putting its three totals last. Comparing whole lists checks the order
    // as well as the content.
    EXPECT_EQ(listed, served.mid(0, served.size() - 3));
    EXPECT_TRUE(w->caption().contains(QStringLiteral("全部组合，估值日期 2026-12-21"))) << w->caption().toStdString();

    // and the totals row has a line per currency, CNY first, with the holdings' count and
    // the service's totals (its subtotal rows are not added again).
    auto amount = [](const QString &v) { return plat::formatNumber(plat::Variant(v).toDecimal(), QStringLiteral(",##0.00")); };
    QStringList expectedCost, expectedValue, expectedGain;
    for (const QString &t : totals) {
        // p[0] is the currency, p[1] to p[3] are cost, value and gain. An amount of 1000 becomes
        // "1,000.00", the form the footer shows.
        const QStringList p = t.split(u'|');
        expectedCost << amount(p[1]);
        expectedValue << amount(p[2]);
        expectedGain << amount(p[3]);
    }
    // The expected lists follow the order of the service's totals, so a footer with the right sums
    // on the wrong currency's line fails too.
    EXPECT_EQ(footer(w, "en_ybcb"), expectedCost);
    EXPECT_EQ(footer(w, "en_sz"), expectedValue);
    EXPECT_EQ(footer(w, "en_gzzz"), expectedGain);
    const QStringList counts = footer(w, nullptr);
    ASSERT_EQ(counts.size(), 3);
    qint64 counted = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(counts[i].startsWith(totals[i].section(u'|', 0, 0))) << counts[i].toStdString();
        // The number is the third word of the line, so "CNY 共 1,234" gives 1234 once the comma is
        // removed. A text that does not parse counts as 0 and shows up as a wrong sum.
        counted += counts[i].section(u' ', 2, 2).remove(u',').toLongLong();
    }
    EXPECT_EQ(counted, holdings);

    // Sums are drawn bold, holdings plain.
    duredoz::TBaseListFrame *f = w->frame();
    for (int r = 1; r <= ds->recordCount(); ++r) {
        // The style is asked from the frame for a record, so rows scrolled out of view are checked
        // as well.
        const duredoz::TRowStyle style = f->RowStyleAt(*ds->recordset(), r);
        EXPECT_EQ(style.Bold, field(ds, r, "l_hjlx") != u"0") << r;
    }
}

TEST_F(ValuationWindowTest, AHoldingWithoutAPriceIsMarkedAndOnePortfolioCanBeChosen)
{
    ValuationWindow *w = openWindow(3, QStringLiteral("ZH302"));
    plat::DataSet *ds = w->holdings();
    ASSERT_TRUE(ds->active());
    int marked = 0;
    for (int r = 1; r <= ds->recordCount(); ++r) {
        EXPECT_EQ(field(ds, r, "vc_zhbm"), u"ZH302");
        const duredoz::TRowStyle style = w->frame()->RowStyleAt(*ds->recordset(), r);
        // The mark must appear exactly on the rows with 无行情: a missing background and a
        // superfluous one both fail.
        const bool unpriced = field(ds, r, "vc_tpxx") == u"无行情";
        EXPECT_EQ(style.Background.isValid(), unpriced) << r;
        if (unpriced) {
            ++marked;
            EXPECT_EQ(field(ds, r, "en_sz"), field(ds, r, "en_ybcb")) << "carried at cost";
        }
    }
    // Without this count the loop would also pass on a list with no unpriced holding at all. The
    // three come from the fixture's data for this portfolio.
    EXPECT_EQ(marked, 3);
    EXPECT_EQ(w->portfolios()->Value().toString(), u"ZH302");
    EXPECT_TRUE(w->caption().contains(QStringLiteral("ZH302"))) << w->caption().toStdString();

    // Back to all portfolios of the set: the box lists them, and the list follows.
    w->portfolios()->SetItemIndex(0);
    // Collects each code once, in order of first appearance. The comparison therefore also demands
    // that ZH301's rows start first and that no row, subtotals included, carries another code or
    // none.
    QStringList combis;
    for (int r = 1; r <= ds->recordCount(); ++r)
        if (!combis.contains(field(ds, r, "vc_zhbm")))
            combis << field(ds, r, "vc_zhbm");
    EXPECT_EQ(combis, (QStringList{QStringLiteral("ZH301"), QStringLiteral("ZH302")}));

    // A set the user may not use, or a portfolio the set does not have, changes nothing.
    const int before = ds->recordCount();
    QString error;
    EXPECT_FALSE(w->choose(5, QString(), double(day()), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无权使用"))) << error.toStdString();
    // ZH101 is refused for set 3 although the set itself is allowed: the portfolio is checked
    // against the chosen set.
    EXPECT_FALSE(w->choose(3, QStringLiteral("ZH101"), double(day()), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ZH101"))) << error.toStdString();
    EXPECT_EQ(ds->recordCount(), before);
    // The box must still show the set in use, otherwise it would disagree with the list after a
    // refusal.
    EXPECT_EQ(w->accountSets()->Value().toString(), u"3");
}

TEST_F(ValuationWindowTest, SortingByAColumnKeepsEachGroupAboveItsSubtotals)
{
    ValuationWindow *w = openWindow(1);
    duredoz::TBaseListFrame *f = w->frame();
    plat::DataSet *ds = w->holdings();
    const int rows = ds->recordCount();
    // Sorting goes through the title click handler, as a user's click would. The first click sorts
    // ascending, the second on the same column turns it round.
    f->GridTitleBtnClick(f->DBGridEh1(), 0, f->FindColumn(QStringLiteral("en_sz"), false));
    f->GridTitleBtnClick(f->DBGridEh1(), 0, f->FindColumn(QStringLiteral("en_sz"), false)); // descending
    ASSERT_EQ(ds->recordCount(), rows);
    // State carried from row to row: the group and row type last seen, and the last holding's
    // value within the group. Values 500, 300, subtotal, then 900 in the next group pass, because
    // a new group resets kind and first before 900 is compared with anything.
    int group = 0, kind = 0;
    plat::Decimal last;
    bool first = true;
    for (int r = 1; r <= rows; ++r) {
        const int g = field(ds, r, "l_zbh").toInt(), k = field(ds, r, "l_hjlx").toInt();
        ASSERT_GE(g, group) << "row " << r << " left its group";
        if (g != group) {
            kind = 0;
            first = true;
        }
        // Within a group the type may only stay or rise: 0, 0, 1 is accepted, 0, 1, 0 is not.
        ASSERT_GE(k, kind) << "row " << r << ": a holding below its group's subtotal";
        const plat::Decimal value = ds->fieldByName(QStringLiteral("en_sz"))->valueAt(r).toDecimal();
        // Only holdings are compared with each other; a subtotal is usually larger than the
        // holding above it. Equal neighbours pass, since only a rise is refused.
        if (k == 0 && !first) {
            EXPECT_FALSE(last < value) << "row " << r;
        }
        if (k == 0) {
            last = value;
            first = false;
        }
        group = g;
        kind = k;
    }
    EXPECT_EQ(f->FindColumn(QStringLiteral("en_sz"), false)->title()->sortMarker(), plat::SortMarker::Down);
}

TEST_F(ValuationWindowTest, TheHostsMenuOpensItOnceAndBringsItToTheFront)
{
    fundhost::app::StatusInfo info;
    info.userCode = QStringLiteral("admin");
    auto *main = new fundhost::app::MainWindow(nullptr, info);
    plat::Application::instance()->adopt(main);
    main->show();
    // Searches the items directly below each top-level menu. Matching the start of the text allows
    // for anything that follows the name.
    QAction *open = nullptr;
    for (QAction *a : main->menuBar()->actions())
        if (a->menu())
            for (QAction *item : a->menu()->actions())
                if (item->text().startsWith(QStringLiteral("持仓估值表")))
                    open = item;
    ASSERT_NE(open, nullptr) << "no 持仓估值表 in the menus";
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    open->trigger();
    QWidget *first = main->lastOpened();
    ASSERT_TRUE(qobject_cast<ValuationWindow *>(first));
    open->trigger();
    // The same pointer after the second trigger shows that the existing window was reused.
    EXPECT_EQ(main->lastOpened(), first);
}

// With VALUATION_SCREENSHOTS set to a folder, the preview is saved as the operator sees it.
TEST_F(ValuationWindowTest, ThePrintPreviewFromTheToolBarShowsTheTablesPages)
{
    ValuationWindow *w = openWindow(3);
    auto *printing = w->frame()->Feature<duredoz::listframe::TPrintFeature>();
    ASSERT_TRUE(printing->enabled());
    plat::ToolButton *button = nullptr;
    for (plat::ToolButton *b : w->toolBar()->buttons())
        if (b->action() == printing->previewAction())
            button = b;
    ASSERT_NE(button, nullptr) << "no 打印预览 on the tool bar";
    // Brings the action's enabled state up to date before the button is checked; a click on a
    // disabled button would open no preview to answer.
    printing->previewAction()->update();
    ASSERT_TRUE(button->isEnabled());

    QPrinter a4;
    a4.setPageLayout(plat::defaultPageLayout());
    // The expected page count is worked out apart from the dialog, from the same frame, title and
    // details on the default page layout.
    const duredoz::listframe::TPrintedList list(*w->frame(), QStringLiteral("持仓估值表"), printing->details());
    const int expected = plat::TablePrinter(list.table()).pageCount(&a4);
    int shown = -1;
    testsupport::ModalAnswerer answers(30000);
    // The handler has to be in place before the click, because the modal preview holds up
    // button->click() until it is closed. The -1 in shown remains if no page count was ever read.
    answers.run([&](QWidget *modal) {
        auto *view = modal->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(view);
        modal->resize(1200, 860);
        // The preview is rebuilt for the new size and given time to settle before its pages are
        // counted.
        view->updatePreview();
        view->fitInView();
        QTest::qWait(200);
        shown = view->pageCount();
        if (const QString folder = qEnvironmentVariable("VALUATION_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            modal->grab().save(QDir(folder).filePath(QStringLiteral("valuation-preview.png")));
        }
        modal->close();
    });
    button->click();
    ASSERT_TRUE(answers.waitDone());
    // Demands a list longer than one page, so that the comparison below really tests the page
    // breaks.
    EXPECT_GE(expected, 2);
    EXPECT_EQ(shown, expected);
}
