// The operator's whole job against the reference host's services over a fresh SQLite demo
// database: choose a portfolio, see its holdings, transfer them at cost into another
// account set, and find that account set's ledger holding exactly what was listed.
//
// With COMBI_SCREENSHOTS set to a folder, the run also saves what the operator sees: the
// chooser with its tree, the holdings list and the transfer dialog.

#include "tests/module/combi/CombiTestSupport.h"

#include "fundhost/Database.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ToolBar.h"

#include <QDir>
#include <QScrollBar>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace combitest;

namespace {

// Saves the window's picture when screenshots were asked for.
void snapshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("COMBI_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

struct Holding {
    qint64 quantity = 0; // ten-thousandths
    qint64 cost = 0;
    bool operator==(const Holding &) const = default;
};

qint64 units(const plat::Variant &v)
{
    return qint64(v.toDecimal().rescaled(4).units());
}

} // namespace

class CombiEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(dir.filePath(QStringLiteral("books.db"))),
                                           &error);
        ASSERT_TRUE(db) << error.toStdString();
        fundhost::generateDemoData(*db);
        services = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
        installation = std::make_unique<qxfa::ServiceInstallation>(services.get());
    }
    void TearDown() override
    {
        plat::Application::instance()->destroyWindows();
        installation.reset();
        services.reset();
    }

    // The receiving account set's ledger of the portfolio on the day, by security code.
    QMap<QString, Holding> ledger(int fundId, const QString &combi, int day)
    {
        QSqlQuery q = services->database().prepare(QStringLiteral(
            "SELECT s.vc_code, p.en_quantity, p.en_cost FROM positions p"
            " JOIN portfolios c ON c.l_id = p.l_combi JOIN securities s ON s.l_id = p.l_security"
            " WHERE c.l_fund = ? AND c.vc_code = ? AND p.l_date = ?"));
        fundhost::Database::exec(q, {fundId, combi, day});
        QMap<QString, Holding> out;
        while (q.next())
            out.insert(q.value(0).toString(), {q.value(1).toLongLong(), q.value(2).toLongLong()});
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<fundhost::FundServices> services;
    std::unique_ptr<qxfa::ServiceInstallation> installation;
};

TEST_F(CombiEndToEndTest, ChooseListAndTransferAtCost)
{
    auto *w = new duredoz::TCombiAdjustForm(plat::Application::instance());
    w->resize(967, 670);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->cbbZT->SetValue(plat::Variant(QStringLiteral("1")));
    ASSERT_EQ(w->cbbZT->currentText().left(2), u"1_");
    const int day = qxfa::Trunc(w->dtpywrq->dateTime());

    // Choose ZH101 of account set 1: the host generates its holdings and the list shows them.
    testsupport::ModalAnswerer answers(15000);
    answers.run([](QWidget *m) {
        auto *f = qobject_cast<duredoz::TCombiChooseForm *>(m);
        ASSERT_NE(f, nullptr);
        f->tvCombi->expandAll();
        f->tvCombi->setSelectedNode(findNode(f, QStringLiteral("ZH101")));
        snapshot(f, QStringLiteral("combi-chooser"));
        chooseAndOk(QStringLiteral("ZH101"))(m);
    });
    w->btnacAdd->click();
    ASSERT_TRUE(answers.waitDone());
    ASSERT_TRUE(messages(answers).isEmpty()) << messages(answers).join(u'\n').toStdString();
    ASSERT_NE(duredoz::CurrentPortfolio, nullptr);
    ASSERT_TRUE(w->adodsCombi->active());
    const int rows = w->adodsCombi->recordCount();
    ASSERT_GT(rows, 0);

    QMap<QString, Holding> listed;
    plat::Field *code = w->adodsCombi->fieldByName(QStringLiteral("vc_zqdm"));
    plat::Field *quantity = w->adodsCombi->fieldByName(QStringLiteral("EN_QUANTITY"));
    plat::Field *cost = w->adodsCombi->fieldByName(QStringLiteral("en_ybcb"));
    plat::Field *finish = w->adodsCombi->fieldByName(QStringLiteral("c_finish"));
    for (int r = 1; r <= rows; ++r) {
        listed.insert(code->valueAt(r).toString(), {units(quantity->valueAt(r)), units(cost->valueAt(r))});
        EXPECT_EQ(finish->valueAt(r).toString(), u"0");
    }
    // Listed in security-code order.
    for (int r = 2; r <= rows; ++r)
        EXPECT_LE(code->valueAt(r - 1).toString(), code->valueAt(r).toString());
    QTest::qWait(50);
    snapshot(w, QStringLiteral("combi-holdings"));
    EXPECT_TRUE(ledger(2, QStringLiteral("ZH101"), day).isEmpty());

    // Transfer at cost into account set 2; the host reports what it booked.
    answers.run([](QWidget *m) {
        auto *d = qobject_cast<duredoz::TCombizzzcForm *>(m);
        ASSERT_NE(d, nullptr);
        d->cbHRZT->SetValue(plat::Variant(QStringLiteral("2")));
        ASSERT_GE(d->cbHRZT->ItemIndex(), 0);
        d->cbbms->SetValue(plat::Variant(QStringLiteral("2")));
        snapshot(d, QStringLiteral("combi-transfer"));
        clickLater(d->btn1);
    });
    answers.answerMessage(plat::idOk);
    answers.run([](QWidget *m) { qobject_cast<duredoz::TCombizzzcForm *>(m)->btn2->click(); });
    w->btnacFind->click();
    ASSERT_TRUE(answers.waitDone());
    const QStringList seen = messages(answers);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(u"获取资金划出列表|已调出")) << seen[0].toStdString();

    // The receiving ledger holds exactly what was listed.
    EXPECT_EQ(ledger(2, QStringLiteral("ZH101"), day), listed);

    // The list was reloaded: every holding is now marked as transferred.
    ASSERT_EQ(w->adodsCombi->recordCount(), rows);
    finish = w->adodsCombi->fieldByName(QStringLiteral("c_finish"));
    for (int r = 1; r <= rows; ++r)
        EXPECT_EQ(finish->valueAt(r).toString(), u"1");
    // The far end of the list, with the processing flags.
    QScrollBar *across = w->CombiBlFrame->DBGridEh1()->horizontalScrollBar();
    across->setValue(across->maximum());
    QTest::qWait(50);
    snapshot(w, QStringLiteral("combi-holdings-after"));
}
