// "调出记录" through its real frames over the real services on a SQLite file: listing, a
// title click that sorts, the lines of a transfer, verification by a second user, reversal
// refused after it and allowed once it is cancelled, several transfers verified at once with
// one summary, and agreement with the plug-in's adjustment window.
//
// With JOURNAL_SCREENSHOTS set to a folder, the run saves the window as the operator sees it.

#include "tests/fundhost/FundhostFixture.h"

#include "fundhost/app/ClosingDialog.h"
#include "fundhost/app/JournalRedEntries.h"
#include "fundhost/app/JournalWindow.h"
#include "fundhost/app/MainWindow.h"
#include "fundhost/app/TransferHistoryPanel.h"
#include "fundhost/app/UserSettingsFile.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/combi/Combizzzc.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UserSettings.h"
#include "tests/module/listframe/XlsxReadBack.h"
#include "tests/support/ModalAnswerer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>

using fundhost::app::JournalWindow;

namespace {

void snapshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("JOURNAL_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    plat::Application::instance()->idle();
    QTest::qWait(50);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The message boxes seen, as "caption|text".
QStringList messages(const testsupport::ModalAnswerer &answers)
{
    QStringList out;
    for (const auto &s : answers.seen())
        if (s.className == u"QMessageBox")
            out << s.title + u'|' + s.text;
    return out;
}

// A step for the open chooser: ZH101 of account set 1, OK.
void chooseZH101(QWidget *m)
{
    auto *f = qobject_cast<duredoz::TCombiChooseForm *>(m);
    ASSERT_NE(f, nullptr);
    for (QTreeWidgetItemIterator it(f->tvCombi); *it; ++it)
        if (auto *n = dynamic_cast<duredoz::TqxPortNode *>(*it); n && n->FCode == u"ZH101")
            f->tvCombi->setSelectedNode(n);
    f->btnBtnOk->click();
}

} // namespace

class JournalWindowTest : public FundhostTest {
protected:
    void SetUp() override
    {
        FundhostTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        loginAs(m_svc.get());
    }
    void TearDown() override
    {
        plat::Application::instance()->destroyWindows();
        m_installation.reset();
    }

    void loginAs(fundhost::FundServices *svc)
    {
        m_installation.reset();
        m_installation = std::make_unique<qxfa::ServiceInstallation>(svc);
    }

    // ZH1xx of account set 1 generated for the day and transferred into set 2 at cost.
    qint64 transfer(fundhost::FundServices &by, const QString &combi)
    {
        EXPECT_EQ(call(by, QStringLiteral("CombiCC_record"), recordParam(1, combi, day())).status, 0);
        const CallResult r = call(by, QStringLiteral("CombiCC_ZC"), transferParam(1, combi, 2, 2, day()));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }

    // The journal of the days around the business date, shown.
    JournalWindow *openWindow()
    {
        auto *w = new JournalWindow(plat::Application::instance());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        w->beginDate()->setDate(double(day() - 3));
        w->endDate()->setDate(double(day() + 3));
        return w;
    }

    // The listed rows in their order: "id|状态|组合编码|复核人".
    static QStringList rows(JournalWindow *w)
    {
        QStringList out;
        plat::DataSet *ds = w->journal();
        if (!ds->active())
            return out;
        for (int r = 1; r <= ds->recordCount(); ++r)
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(ds->fieldByName(QStringLiteral("l_id"))->valueAt(r).toString(),
                            ds->fieldByName(QStringLiteral("L_XGBZ"))->valueAt(r).toString(),
                            ds->fieldByName(QStringLiteral("vc_zhbm"))->valueAt(r).toString(),
                            ds->fieldByName(QStringLiteral("VC_FHR"))->valueAt(r).toString());
        return out;
    }

    // Makes the transfer the only selected one, by a click on its row.
    static void select(JournalWindow *w, qint64 id, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        plat::DataSet *ds = w->journal();
        int recNo = -1;
        for (int r = 1; r <= ds->recordCount(); ++r)
            if (ds->fieldByName(QStringLiteral("l_id"))->valueAt(r).toInt64() == id)
                recNo = r;
        ASSERT_GT(recNo, 0) << "transfer " << id << " is not listed";
        plat::DBGridEh *grid = w->journalFrame()->DBGridEh1();
        grid->scrollTo(grid->model()->index(recNo - 1, 0));
        const QRect cell = grid->cellRect({grid->indicatorOffset() + 3, grid->titleOffset() + recNo - 1});
        ASSERT_FALSE(cell.isEmpty());
        QWidget *target = grid->childAt(cell.center());
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, mods, target->mapFrom(grid, cell.center()));
        ASSERT_EQ(ds->fieldByName(QStringLiteral("l_id"))->value().toInt64(), id);
    }

    // Clicks the tool button of the frame's action (as the operator does).
    static void press(JournalWindow *w, plat::Action *a)
    {
        for (plat::ToolButton *b : w->toolBar()->buttons())
            if (b->action() == a) {
                ASSERT_TRUE(b->isVisible());
                a->update();
                ASSERT_TRUE(b->isEnabled()) << a->caption().toStdString() << " is disabled";
                b->click();
                return;
            }
        FAIL() << "no tool button for " << a->caption().toStdString();
    }

    // The opened transfer's history as listed: "操作|用户|新状态".
    static QStringList history(JournalWindow *w)
    {
        QStringList out;
        plat::DataSet *ds = w->history()->events();
        for (int r = 1; ds->active() && r <= ds->recordCount(); ++r)
            out << QStringLiteral("%1|%2|%3")
                       .arg(ds->fieldByName(QStringLiteral("vc_action"))->valueAt(r).toString(),
                            ds->fieldByName(QStringLiteral("VC_USER"))->valueAt(r).toString(),
                            ds->fieldByName(QStringLiteral("vc_to"))->valueAt(r).toString());
        return out;
    }

    // The colour the frame draws the current record's text in.
    static QColor textColour(JournalWindow *w)
    {
        duredoz::TBaseListFrame *f = w->journalFrame();
        plat::Font font;
        QColor background;
        f->DBGridEh1GetCellParams(f->DBGridEh1(), f->FindColumn(QStringLiteral("vc_zhbm"), false), font, background, 0);
        return font.color();
    }
    static bool drawnRed(JournalWindow *w) { return textColour(w) == QColor(255, 0, 0); }

    std::unique_ptr<qxfa::ServiceInstallation> m_installation;
};

TEST_F(JournalWindowTest, ListSortViewVerifyCancelRefusedUndoAndUndo)
{
    const qint64 t101 = transfer(*m_svc, QStringLiteral("ZH101"));
    const qint64 t102 = transfer(*m_svc, QStringLiteral("ZH102"));
    JournalWindow *w = openWindow();

    // Listed in journal order, both awaiting their check and drawn red.
    ASSERT_EQ(rows(w), (QStringList{QStringLiteral("%1|1|ZH101|").arg(t101), QStringLiteral("%1|1|ZH102|").arg(t102)}));
    EXPECT_TRUE(drawnRed(w));
    duredoz::TBaseListFrame *frame = w->journalFrame();
    for (const char *title : {"状态", "制单人", "复核人", "撤销人"})
        EXPECT_TRUE(std::ranges::any_of(frame->DBGridEh1()->visibleColumns(),
                                        [&](plat::ColumnEh *c) { return c->title()->caption() == QString::fromUtf8(title); }))
            << title;

    // A click on the title of 组合编码 sorts by it, a second one the other way round.
    plat::DBGridEh *grid = frame->DBGridEh1();
    plat::ColumnEh *code = frame->FindColumn(QStringLiteral("vc_zhbm"), false);
    auto clickTitle = [&] {
        const int x = grid->indicatorOffset() + int(grid->visibleColumns().indexOf(code));
        const QRect title = grid->cellRect({x, 0});
        ASSERT_FALSE(title.isEmpty());
        QWidget *target = grid->childAt(title.center());
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(grid, title.center()));
    };
    clickTitle();
    clickTitle();
    EXPECT_EQ(rows(w).first().section(u'|', 2, 2), u"ZH102");
    clickTitle();
    EXPECT_EQ(rows(w).first().section(u'|', 2, 2), u"ZH101");

    // Enter on a transfer shows its lines below.
    ASSERT_NO_FATAL_FAILURE(select(w, t101));
    plat::Application::instance()->idle(); // as the event loop does when it has nothing to do
    EXPECT_TRUE(frame->acVerify()->enabled());
    EXPECT_TRUE(frame->acUndo()->enabled());
    EXPECT_FALSE(frame->acUnVerify()->enabled());
    QTest::keyClick(grid, Qt::Key_Return);
    const qint64 lines = scalar(QStringLiteral("SELECT l_lines FROM transfers WHERE l_id = ?"), {t101}).toLongLong();
    EXPECT_EQ(w->openedTransfer().toInt64(), t101);
    ASSERT_TRUE(w->lines()->active());
    EXPECT_EQ(w->lines()->recordCount(), lines);
    EXPECT_TRUE(w->linesCaption()->text().contains(QStringLiteral("调出 %1").arg(t101))) << w->linesCaption()->text().toStdString();
    EXPECT_EQ(history(w), QStringList{QStringLiteral("调出|admin|未复核")});
    snapshot(w, QStringLiteral("journal-lines"));

    // zhangsan verifies it: it is listed verified, black, and cannot be reversed here.
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    loginAs(zhangsan.get());
    press(w, frame->acVerify());
    EXPECT_EQ(rows(w).first(), QStringLiteral("%1|0|ZH101|zhangsan").arg(t101));
    EXPECT_FALSE(drawnRed(w));
    frame->acUndo()->update();
    EXPECT_FALSE(frame->acUndo()->enabled());
    press(w, frame->acUnVerify());
    EXPECT_EQ(rows(w).first(), QStringLiteral("%1|1|ZH101|").arg(t101));

    // Verified again behind this screen, a reversal asked for here is refused by the host,
    // and the books stay as they are.
    ASSERT_EQ(call(*zhangsan, QString::fromUtf16(JournalWindow::VerifyMethod),
                   QStringLiteral("<Param TransferID=\"%1\" />").arg(t101)).status, 0);
    const QString books = fingerprint();
    testsupport::ModalAnswerer answers;
    answers.answerMessage(plat::idYes).answerMessage(plat::idOk);
    press(w, frame->acUndo());
    ASSERT_TRUE(answers.waitDone());
    ASSERT_EQ(messages(answers).size(), 2);
    EXPECT_TRUE(messages(answers)[0].startsWith(QStringLiteral("撤销调出|撤销调出 %1？").arg(t101))) << messages(answers)[0].toStdString();
    EXPECT_TRUE(messages(answers)[1].contains(QStringLiteral("请先取消复核"))) << messages(answers)[1].toStdString();
    EXPECT_EQ(fingerprint(), books);
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(rows(w).first(), QStringLiteral("%1|0|ZH101|zhangsan").arg(t101));

    // Cancelling the verification, then reversing (confirmed) takes it out of the books.
    press(w, frame->acUnVerify());
    answers.answerMessage(plat::idYes);
    press(w, frame->acUndo());
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(rows(w).first(), QStringLiteral("%1|3|ZH101|").arg(t101));
    EXPECT_EQ(textColour(w), QColor(128, 128, 128)) << "reversed: grey, done with";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_transfer = ?"), {t101}).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM transfer_legs WHERE l_transfer = ?"), {t101}).toLongLong(), 0);
    // Its lines are still there to read, and beside them every change it went through.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(w->lines()->recordCount(), lines);
    EXPECT_EQ(history(w), (QStringList{QStringLiteral("调出|admin|未复核"), QStringLiteral("复核|zhangsan|已复核"),
                                       QStringLiteral("取消复核|zhangsan|未复核"), QStringLiteral("复核|zhangsan|已复核"),
                                       QStringLiteral("取消复核|zhangsan|未复核"), QStringLiteral("撤销|zhangsan|已撤销")}));
    snapshot(w, QStringLiteral("journal-reversed"));
}

TEST_F(JournalWindowTest, SeveralSelectedTransfersAreVerifiedEachOnItsOwnWithOneSummary)
{
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    const qint64 a = transfer(*m_svc, QStringLiteral("ZH101"));
    const qint64 b = transfer(*zhangsan, QStringLiteral("ZH102")); // zhangsan's own
    const qint64 c = transfer(*m_svc, QStringLiteral("ZH109"));
    loginAs(zhangsan.get());
    JournalWindow *w = openWindow();
    ASSERT_EQ(rows(w).size(), 3);

    ASSERT_NO_FATAL_FAILURE(select(w, a));
    ASSERT_NO_FATAL_FAILURE(select(w, b, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(select(w, c, Qt::ControlModifier));
    ASSERT_EQ(w->journalFrame()->Selects()->Count(), 3);

    testsupport::ModalAnswerer answers;
    answers.answerMessage(plat::idOk);
    press(w, w->journalFrame()->acVerify());
    ASSERT_TRUE(answers.waitDone());
    const QStringList seen = messages(answers);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("复核|复核 3 笔调出：成功 2 笔，未成功 1 笔"))) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains(QStringLiteral("调出 %1：").arg(b))) << seen[0].toStdString();
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("%1|0|ZH101|zhangsan").arg(a), QStringLiteral("%1|1|ZH102|").arg(b),
                                    QStringLiteral("%1|0|ZH109|zhangsan").arg(c)}));
    snapshot(w, QStringLiteral("journal-verified"));
}

TEST_F(JournalWindowTest, AgreesWithTheAdjustmentWindow)
{
    // The operator transfers ZH101 of set 1 into set 2 in the adjustment window on the day.
    JournalWindow *journal = openWindow();
    ASSERT_TRUE(rows(journal).isEmpty());
    auto *adjust = new duredoz::TCombiAdjustForm(plat::Application::instance());
    adjust->show();
    adjust->cbbZT->SetValue(plat::Variant(QStringLiteral("1")));
    adjust->dtpywrq->setDate(double(day()));
    testsupport::ModalAnswerer answers(15000);
    answers.run(chooseZH101);
    adjust->btnacAdd->click();
    answers.run([](QWidget *m) {
        auto *d = qobject_cast<duredoz::TCombizzzcForm *>(m);
        ASSERT_NE(d, nullptr);
        d->cbHRZT->SetValue(plat::Variant(QStringLiteral("2")));
        d->cbbms->SetValue(plat::Variant(QStringLiteral("2")));
        d->btn1->click();
        d->btn2->click();
    });
    answers.answerMessage(plat::idOk);
    adjust->btnacFind->click();
    ASSERT_TRUE(answers.waitDone());
    auto flags = [&] {
        QString f;
        plat::DataSet *ds = adjust->adodsCombi;
        for (int r = 1; r <= ds->recordCount(); ++r)
            f += ds->fieldByName(QStringLiteral("c_finish"))->valueAt(r).toString();
        return f;
    };
    const QString transferred = flags();
    ASSERT_FALSE(transferred.isEmpty());
    ASSERT_FALSE(transferred.contains(u'0'));

    // The journal shows it on its next reload (F5).
    journal->activateWindow();
    QTest::keyClick(journal->journalFrame()->DBGridEh1(), Qt::Key_F5);
    const qint64 id = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    ASSERT_EQ(rows(journal), QStringList{QStringLiteral("%1|1|ZH101|").arg(id)});

    // Reversed there, the adjustment window lists the day 未调整 again when it lists it next.
    ASSERT_NO_FATAL_FAILURE(select(journal, id));
    answers.answerMessage(plat::idYes);
    press(journal, journal->journalFrame()->acUndo());
    ASSERT_TRUE(answers.waitDone());
    const qsizetype seenBefore = messages(answers).size();
    answers.run(chooseZH101);
    adjust->btnacAdd->click();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers).size(), seenBefore) << messages(answers).join(u'\n').toStdString();
    EXPECT_EQ(flags(), QString(transferred.size(), u'0'));
}

// The list features every list of this host has: totals, export, copying rows, moved
// columns, and columns kept per user in the host's users' settings file.
TEST_F(JournalWindowTest, ListsCountTotalExportAndKeepTheirColumnsPerUser)
{
    QTemporaryDir dir;
    fundhost::app::UserSettingsFile store(dir.filePath(QStringLiteral("fundhost.ini")), QStringLiteral("admin"));
    plat::UserSettingsInstallation installed(&store);
    const qint64 t101 = transfer(*m_svc, QStringLiteral("ZH101"));
    transfer(*m_svc, QStringLiteral("ZH102"));
    JournalWindow *w = openWindow();
    duredoz::TBaseListFrame *journal = w->journalFrame();
    duredoz::TBaseListFrame *lines = w->linesFrame();
    for (duredoz::TBaseListFrame *f : {journal, lines}) {
        EXPECT_TRUE(f->ExportEnabled());
        EXPECT_TRUE(f->CopyRowsEnabled());
        EXPECT_TRUE(f->TotalsEnabled());
        EXPECT_TRUE(f->ColMoveEnabled());
        EXPECT_FALSE(f->LayoutKey().isEmpty());
    }
    EXPECT_TRUE(std::ranges::any_of(w->toolBar()->buttons(), [&](plat::ToolButton *b) { return b->action() == journal->acExport(); }));

    // The journal's count and number of lines; then the lines of ZH101 and their totals.
    qint64 lineCount = 0;
    for (int r = 1; r <= w->journal()->recordCount(); ++r)
        lineCount += w->journal()->fieldByName(QStringLiteral("l_lines"))->valueAt(r).toInt64();
    auto footerOf = [](duredoz::TBaseListFrame *f, const char *field) {
        return f->FindColumn(QString::fromLatin1(field), false)->footerText(0);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return footerOf(journal, "l_lines") == QString::number(lineCount); }, 2000));
    EXPECT_EQ(footerOf(journal, "l_id"), QStringLiteral("共 2 条")) << "under the first column of the journal's own";
    select(w, t101);
    press(w, journal->acOpen());
    plat::Decimal value;
    for (int r = 1; r <= w->lines()->recordCount(); ++r)
        value = value + w->lines()->recordset()->valueAt(r, w->lines()->recordset()->fieldIndex(u"en_value")).toDecimal();
    const QString total = w->lines()->fieldByName(QStringLiteral("en_value"))->format(plat::Variant(value));
    EXPECT_TRUE(QTest::qWaitFor([&] { return footerOf(lines, "en_value") == total; }, 2000)) << total.toStdString();

    // Exported as shown: the titles and the two transfers.
    const QString csv = dir.filePath(QStringLiteral("journal.csv"));
    const duredoz::TExportResult r = journal->ExportToFile(csv, false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 2);

    // A widened column is as wide in the next window, and "恢复默认列" puts it back.
    plat::ColumnEh *code = journal->FindColumn(QStringLiteral("vc_zhbm"), false);
    const int designed = code->width();
    code->setWidth(designed + 100);
    w->close();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("fundhost.users.ini"))));
    JournalWindow *again = openWindow();
    plat::ColumnEh *kept = again->journalFrame()->FindColumn(QStringLiteral("vc_zhbm"), false);
    EXPECT_EQ(kept->width(), designed + 100);
    again->journalFrame()->acDefaultColumns()->execute();
    EXPECT_EQ(kept->width(), designed);
}

// A journal an operator reads: totals that never add across currencies, the lines of the
// current transfer, reversed transfers grey with who reversed them, a dependent pair
// reversed in one go, and the scope in the window's title.
TEST_F(JournalWindowTest, MixedCurrenciesReadAsAJournal)
{
    // ZH401 of set 4 (CNY, HKD and USD) into set 1, and ZH101 of set 1 (CNY) into set 2.
    ASSERT_EQ(call(*m_svc, QStringLiteral("CombiCC_record"), recordParam(4, QStringLiteral("ZH401"), day())).status, 0);
    const CallResult zc = call(*m_svc, QStringLiteral("CombiCC_ZC"), transferParam(4, QStringLiteral("ZH401"), 1, 2, day()));
    ASSERT_EQ(zc.status, 0) << zc.text.toStdString();
    const qint64 mixed = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    const qint64 cny = transfer(*m_svc, QStringLiteral("ZH101"));
    JournalWindow *w = openWindow();
    ASSERT_EQ(rows(w).size(), 2);
    const QString dates = QStringLiteral("%1 至 %2")
                              .arg(plat::fromDayNumber(double(day() - 3)).date().toString(QStringLiteral("yyyy-MM-dd")),
                                   plat::fromDayNumber(double(day() + 3)).date().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(w->caption(), QStringLiteral("调出记录 — 全部账套，%1").arg(dates));

    // 金额合计: a totals line per currency, CNY first; 笔数 and the count on the first.
    duredoz::TBaseListFrame *journal = w->journalFrame();
    auto footer = [](duredoz::TBaseListFrame *f, const char *field, int row) {
        return f->FindColumn(QString::fromLatin1(field), false)->footerText(row);
    };
    // The count, under whichever column has room for it.
    auto count = [](duredoz::TBaseListFrame *f, int row) {
        for (const plat::ColumnEh *c : f->DBGridEh1()->visibleColumns())
            if (c->footerText(row).endsWith(u" 条"))
                return c->footerText(row);
        return QString();
    };
    const QString cnyTotal = scalar(QStringLiteral(
        "SELECT SUM(l.en_value) FROM transfer_lines l JOIN securities s ON s.l_id = l.l_security WHERE s.vc_jsbz = 'CNY'")).toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer(journal, "vc_hj", 0).startsWith(u"CNY "); }, 2000)) << footer(journal, "vc_hj", 0).toStdString();
    EXPECT_EQ(footer(journal, "vc_hj", 0), u"CNY "_qs + plat::formatNumber(plat::Variant(plat::Decimal(cnyTotal.toLongLong(), 4)), u",##0.00"_qs));
    EXPECT_TRUE(footer(journal, "vc_hj", 1).startsWith(u"HKD "));
    EXPECT_TRUE(footer(journal, "vc_hj", 2).startsWith(u"USD "));
    EXPECT_EQ(count(journal, 0), QStringLiteral("共 2 条"));
    EXPECT_FALSE(footer(journal, "l_lines", 0).isEmpty());
    EXPECT_TRUE(footer(journal, "l_lines", 1).isEmpty());

    // The lines follow the current transfer, without Enter; theirs total per currency too.
    ASSERT_NO_FATAL_FAILURE(select(w, mixed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->openedTransfer().toInt64() == mixed; }, 2000));
    duredoz::TBaseListFrame *lines = w->linesFrame();
    EXPECT_EQ(lines->ExportTitle(), QStringLiteral("调出明细：调出 %1（ZH401，%2）").arg(mixed).arg(
                                        plat::fromDayNumber(double(day())).date().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(lines, 2).startsWith(u"USD 共 "); }, 2000)) << count(lines, 0).toStdString();
    EXPECT_TRUE(count(lines, 0).startsWith(u"CNY 共 "));
    EXPECT_TRUE(count(lines, 1).startsWith(u"HKD 共 "));
    lines->FindColumn(QStringLiteral("en_ybcb"), false)->setWidth(40); // too narrow for the cost
    snapshot(w, QStringLiteral("journal-mixed-currencies"));
    lines->FindColumn(QStringLiteral("en_ybcb"), false)->setWidth(100);
    ASSERT_NO_FATAL_FAILURE(select(w, cny));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->openedTransfer().toInt64() == cny; }, 2000));

    // Exported, 金额合计 is a number column per currency, added up under the rows.
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("journal.xlsx"));
    ASSERT_TRUE(journal->ExportToFile(book, false).ok);
    const lftest::XlsxBook read = lftest::readXlsx(book);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    const lftest::XlsxSheet &sheet = read.sheets[0];
    EXPECT_EQ(sheet.cell(u"A1"_qs).text, QStringLiteral("调出记录：全部账套，%1").arg(dates));
    QString cnyColumn;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        if (it.value().text == u"金额合计 CNY")
            cnyColumn = it.key().chopped(1);
    ASSERT_FALSE(cnyColumn.isEmpty());
    const lftest::XlsxCell total = sheet.cell(cnyColumn + u"5"_qs); // titles, two rows, totals
    EXPECT_EQ(total.type, lftest::XlsxCell::Number);
    EXPECT_EQ(plat::Decimal::fromString(total.text)->rescaled(4).units(), cnyTotal.toLongLong());
    EXPECT_TRUE(total.bold);

    // ZH101 on from set 2 into set 3: both ticked and reversed latest first, in one go.
    ASSERT_EQ(call(*m_svc, QStringLiteral("CombiCC_record"), recordParam(2, QStringLiteral("ZH101"), day())).status, 0);
    ASSERT_EQ(call(*m_svc, QStringLiteral("CombiCC_ZC"), transferParam(2, QStringLiteral("ZH101"), 3, 2, day())).status, 0);
    const qint64 onward = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    QTest::keyClick(journal->DBGridEh1(), Qt::Key_F5);
    ASSERT_NO_FATAL_FAILURE(select(w, cny));
    ASSERT_NO_FATAL_FAILURE(select(w, onward, Qt::ControlModifier));
    testsupport::ModalAnswerer answers;
    answers.answerMessage(plat::idYes).answerMessage(plat::idOk);
    press(w, journal->acUndo());
    ASSERT_TRUE(answers.waitDone());
    ASSERT_EQ(messages(answers).size(), 2);
    EXPECT_TRUE(messages(answers)[1].contains(QStringLiteral("成功 2 笔"))) << messages(answers)[1].toStdString();
    const QStringList listed = rows(w);
    EXPECT_TRUE(listed.contains(QStringLiteral("%1|3|ZH101|").arg(cny))) << listed.join(u' ').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("%1|3|ZH101|").arg(onward))) << listed.join(u' ').toStdString();

    // Grey, and 撤销人 by name as 复核人 is.
    ASSERT_NO_FATAL_FAILURE(select(w, cny));
    EXPECT_EQ(textColour(w), QColor(128, 128, 128));
    EXPECT_EQ(journal->FindColumn(QStringLiteral("VC_CXR"), false)->displayText(), m_svc->userName());
}

TEST_F(JournalWindowTest, TheHostsShortcutsWorkFromAnyOfItsWindowsAndTheTitleNamesTheUser)
{
    fundhost::app::StatusInfo status;
    status.userCode = QStringLiteral("zhangsan");
    status.userName = QStringLiteral("张三");
    auto *main = new fundhost::app::MainWindow(nullptr, status);
    plat::Application::instance()->adopt(main);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("基金核算 — 参考主机 — 张三"));

    // Ctrl+J from an adjustment window opens the journal; from the journal it stays one.
    auto *adjust = new duredoz::TCombiAdjustForm(plat::Application::instance());
    adjust->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(adjust));
    QTest::keyClick(adjust->CombiBlFrame->DBGridEh1(), Qt::Key_J, Qt::ControlModifier);
    auto *journal = qobject_cast<JournalWindow *>(main->lastOpened());
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->isVisible());
    QTest::keyClick(journal->journalFrame()->DBGridEh1(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(main->lastOpened(), journal);
    const int journals = int(std::ranges::count_if(plat::Application::instance()->ownedWindows(),
                                                   [](QWidget *x) { return qobject_cast<JournalWindow *>(x) != nullptr; }));
    EXPECT_EQ(journals, 1);
}

TEST_F(JournalWindowTest, ARedEntryAskedForItsDayListsInRedInkLinkedToTheOriginal)
{
    // Given a verified transfer of a day closed since,
    const qint64 t = transfer(*m_svc, QStringLiteral("ZH101"));
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, QString::fromUtf16(JournalWindow::VerifyMethod), entryParam(t)).status, 0);
    ASSERT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(day())).status, 0);
    JournalWindow *w = openWindow();
    ASSERT_NO_FATAL_FAILURE(select(w, t));
    fundhost::app::JournalRedEntries *red = w->redEntries();
    plat::Application::instance()->idle();
    EXPECT_FALSE(w->journalFrame()->acUndo()->enabled());

    // when the operator asks for its red entry on a day after the listed ones, with a reason,
    testsupport::ModalAnswerer answers;
    QString asked;
    answers.run([&](QWidget *m) {
        asked = m->findChild<QLabel *>()->text();
        m->findChild<plat::DateTimePicker *>(QStringLiteral("dtpRedDay"))->setDate(double(day() + 5));
        m->findChild<QLineEdit *>(QStringLiteral("edtReason"))->setText(QStringLiteral("数量有误"));
        snapshot(m, QStringLiteral("red-entry-dialog"));
        for (QPushButton *b : m->findChildren<QPushButton *>())
            if (b->text() == u"冲销")
                b->click();
    });
    answers.answerMessage(plat::idOk);
    press(w, red->reverseAction());
    ASSERT_TRUE(answers.waitDone());
    EXPECT_TRUE(asked.contains(QStringLiteral("调出 %1（组合“ZH101”，2026-12-21）").arg(t))) << asked.toStdString();
    ASSERT_EQ(messages(answers).size(), 1);
    EXPECT_TRUE(messages(answers)[0].startsWith(QStringLiteral("红字冲销|已红字冲销调出 %1：").arg(t))) << messages(answers)[0].toStdString();

    // then the dates listed widen to its day and it is the current transfer, awaiting its
    // check, its amounts negative and in red ink, while the original reads 已冲销 and links to it;
    const qint64 r = scalar(QStringLiteral("SELECT l_reversed_by FROM transfers WHERE l_id = ?"), {t}).toLongLong();
    ASSERT_NE(r, 0);
    EXPECT_EQ(qint64(w->endDate()->date()), day() + 5);
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("%1|0|ZH101|zhangsan").arg(t), QStringLiteral("%1|1|ZH101|").arg(r)}));
    EXPECT_EQ(w->journal()->fieldByName(QStringLiteral("l_id"))->value().toInt64(), r);
    const auto colourOf = [](duredoz::TBaseListFrame *f, const char *field) {
        plat::ColCellParamsEh params;
        f->FindColumn(QLatin1String(field), false)->getColCellParams(false, params);
        return params.font.color();
    };
    const QColor redInk(0xC0, 0x00, 0x00);
    EXPECT_EQ(colourOf(w->journalFrame(), "vc_hj"), redInk);
    EXPECT_TRUE(w->journalFrame()->FindColumn(QStringLiteral("vc_hj"), false)->displayText().startsWith(u'-'));
    EXPECT_EQ(w->journalFrame()->FindColumn(QStringLiteral("vc_cx"), false)->displayText(), QStringLiteral("红字冲销调出 %1").arg(t));
    ASSERT_NO_FATAL_FAILURE(select(w, r));
    QTest::keyClick(w->journalFrame()->DBGridEh1(), Qt::Key_Return);
    ASSERT_TRUE(w->lines()->active());
    EXPECT_LT(w->lines()->fieldByName(QStringLiteral("EN_QUANTITY"))->asFloat(), 0);
    EXPECT_EQ(colourOf(w->linesFrame(), "EN_QUANTITY"), redInk);
    EXPECT_EQ(history(w), QStringList{QStringLiteral("红字冲销|admin|未复核")});
    snapshot(w, QStringLiteral("journal-red-entry"));

    // and 转到冲销对应的调出 moves between the two.
    plat::Application::instance()->idle();
    ASSERT_TRUE(red->followAction()->execute());
    EXPECT_EQ(w->journal()->fieldByName(QStringLiteral("l_id"))->value().toInt64(), t);
    EXPECT_EQ(w->journal()->fieldByName(QStringLiteral("vc_zt"))->asString(), QStringLiteral("已冲销"));
    EXPECT_EQ(w->journalFrame()->FindColumn(QStringLiteral("vc_cx"), false)->displayText(), QStringLiteral("已由调出 %1 红字冲销").arg(r));
    EXPECT_NE(colourOf(w->journalFrame(), "vc_hj"), redInk);
    red->reverseAction()->update();
    EXPECT_FALSE(red->reverseAction()->enabled()) << "taken back once";
    ASSERT_TRUE(red->followAction()->execute());
    EXPECT_EQ(w->journal()->fieldByName(QStringLiteral("l_id"))->value().toInt64(), r);
}

TEST_F(JournalWindowTest, ClosingFromTheMainWindowAsksNamingTheSetAndTheDay)
{
    const qint64 t = transfer(*m_svc, QStringLiteral("ZH101"));
    fundhost::app::StatusInfo status;
    status.userCode = QStringLiteral("admin");
    auto *main = new fundhost::app::MainWindow(nullptr, status);
    plat::Application::instance()->adopt(main);
    auto zhangsan = openService(QStringLiteral("zhangsan"));

    // The operator chooses set 1 and the business day and closes: refused while the day's
    // transfer awaits its check, closed once it is verified, each time asked first.
    testsupport::ModalAnswerer answers(15000);
    QStringList states;
    const auto dialogOf = [](QWidget *m) { return qobject_cast<fundhost::app::ClosingDialog *>(m); };
    answers.run([&](QWidget *m) {
        auto *d = dialogOf(m);
        ASSERT_NE(d, nullptr);
        d->accountSets()->setCurrentIndex(d->accountSets()->findData(1));
        states << d->state()->text();
        d->day()->setDate(double(day()));
        d->closeButton()->click();
    });
    answers.answerMessage(plat::idYes).answerMessage(plat::idOk);
    answers.run([&](QWidget *m) {
        ASSERT_EQ(call(*zhangsan, QString::fromUtf16(JournalWindow::VerifyMethod), entryParam(t)).status, 0);
        dialogOf(m)->closeButton()->click();
    });
    answers.answerMessage(plat::idYes).answerMessage(plat::idOk);
    answers.run([&](QWidget *m) {
        auto *d = dialogOf(m);
        states << d->state()->text();
        EXPECT_TRUE(d->reopenButton()->isEnabled());
        snapshot(d, QStringLiteral("closing-dialog"));
        d->reject();
    });
    ASSERT_NE(main->openClosing(), nullptr);
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(states, (QStringList{QStringLiteral("未结账"), QStringLiteral("已结账至 2026-12-21")}));
    const QString question = QStringLiteral("结账|将账套 1_稳健增长证券投资基金 结账至 2026-12-21？");
    const QStringList seen = messages(answers);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_TRUE(seen[0].startsWith(question)) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].contains(QStringLiteral("有未复核的调出，不能结账：调出 %1").arg(t))) << seen[1].toStdString();
    EXPECT_TRUE(seen[2].startsWith(question)) << seen[2].toStdString();
    EXPECT_EQ(seen[3], QStringLiteral("结账|账套 1_稳健增长证券投资基金 已结账至 2026-12-21"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT l_closed_through FROM account_sets WHERE l_id = 1")).toLongLong(), day());

    // zhangsan sees the closing but has no right to change it.
    loginAs(zhangsan.get());
    answers.run([&](QWidget *m) {
        auto *d = dialogOf(m);
        d->accountSets()->setCurrentIndex(d->accountSets()->findData(1));
        states << d->state()->text();
        EXPECT_FALSE(d->closeButton()->isEnabled());
        EXPECT_FALSE(d->reopenButton()->isEnabled());
        d->reject();
    });
    ASSERT_NE(main->openClosing(), nullptr);
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(states.last(), QStringLiteral("已结账至 2026-12-21（您没有该账套的结账权限）"));
}

TEST_F(JournalWindowTest, TheAdjustmentWindowShowsAClosedDaysRefusalsAsItShowsEveryOther)
{
    // Given ZH101's holdings of the day generated, and set 1 closed through the day,
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day())).status, 0);
    ASSERT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(day())).status, 0);
    const QString books = fingerprint();
    auto *adjust = new duredoz::TCombiAdjustForm(plat::Application::instance());
    adjust->show();
    adjust->cbbZT->SetValue(plat::Variant(QStringLiteral("1")));
    adjust->dtpywrq->setDate(double(day()));

    // the day lists as it was generated, and its transfer is refused with the closing named;
    testsupport::ModalAnswerer answers(15000);
    answers.run(chooseZH101);
    adjust->btnacAdd->click();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_TRUE(messages(answers).isEmpty()) << messages(answers).join(u'\n').toStdString();
    EXPECT_GT(adjust->adodsCombi->recordCount(), 0);
    answers.run([](QWidget *m) {
        auto *d = qobject_cast<duredoz::TCombizzzcForm *>(m);
        ASSERT_NE(d, nullptr);
        d->cbHRZT->SetValue(plat::Variant(QStringLiteral("2")));
        d->cbbms->SetValue(plat::Variant(QStringLiteral("2")));
        d->btn1->click();
        d->btn2->click();
    });
    answers.answerMessage(plat::idOk);
    adjust->btnacFind->click();
    ASSERT_TRUE(answers.waitDone());
    ASSERT_EQ(messages(answers).size(), 1);
    EXPECT_TRUE(messages(answers)[0].contains(QStringLiteral("账套 1_稳健增长证券投资基金 已结账至 2026-12-21，不能调出 2026-12-21 的持仓")))
        << messages(answers)[0].toStdString();

    // a closed day never generated is refused when chosen; nothing is written either way.
    adjust->dtpywrq->setDate(double(day() - 1));
    answers.run(chooseZH101).answerMessage(plat::idOk);
    adjust->btnacAdd->click();
    ASSERT_TRUE(answers.waitDone());
    ASSERT_EQ(messages(answers).size(), 2);
    EXPECT_TRUE(messages(answers)[1].contains(QStringLiteral("不能生成组合“ZH101”2026-12-20 的持仓（该日的持仓尚未生成）")))
        << messages(answers)[1].toStdString();
    EXPECT_EQ(fingerprint(), books);
}
