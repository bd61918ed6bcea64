// The operator's whole job against the reference host's services over a fresh SQLite demo
// database: choose a portfolio, see its holdings, transfer them at cost into another
// account set, and find that account set's ledger holding exactly what was listed; with
// several windows open, each transfers exactly the portfolio and day it lists.
//
// With COMBI_SCREENSHOTS set to a folder, the run also saves what the operator sees: the
// chooser with its tree, the holdings list, the transfer dialog and (on a display server
// wide enough) two windows side by side.

#include "tests/module/combi/CombiTestSupport.h"

#include "fundhost/Database.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ToolBar.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace combitest;

namespace {

// Saves the window's picture (the whole screen for none) when screenshots were asked for.
void snapshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("COMBI_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QPixmap picture = w ? w->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
    picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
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

// The real services, with every business call written down on its way through.
class RecordingService : public qxfa::BusinessService {
public:
    explicit RecordingService(qxfa::BusinessService *real) : m_real(real) {}
    int call(const QString &method, const QString &paramText, plat::Variant &result, QString &errorText) override
    {
        calls.append({method, paramText});
        return m_real->call(method, paramText, result, errorText);
    }
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override
    {
        return m_real->dictionary(name, codes, captions);
    }
    double databaseDate() override { return m_real->databaseDate(); }
    QString moduleInfo() override { return m_real->moduleInfo(); }

    QStringList paramsOf(const QString &method) const
    {
        QStringList out;
        for (const auto &c : calls)
            if (c.first == method)
                out.append(c.second);
        return out;
    }
    QList<QPair<QString, QString>> calls;

private:
    qxfa::BusinessService *m_real;
};

const QString kTransfer = QStringLiteral("CombiCC_ZC");

// The processing flags of the listed rows, as one text ("0011").
QString finishFlags(duredoz::TCombiAdjustForm *w)
{
    QString out;
    if (!w->adodsCombi->active())
        return out;
    plat::Field *finish = w->adodsCombi->fieldByName(QStringLiteral("c_finish"));
    for (int r = 1; r <= w->adodsCombi->recordCount(); ++r)
        out += finish->valueAt(r).toString();
    return out;
}

// The portfolio codes of the listed rows, each once.
QStringList listedCodes(duredoz::TCombiAdjustForm *w)
{
    QStringList out;
    if (!w->adodsCombi->active())
        return out;
    plat::Field *code = w->adodsCombi->fieldByName(QStringLiteral("vc_zhbm"));
    for (int r = 1; r <= w->adodsCombi->recordCount(); ++r)
        if (!out.contains(code->valueAt(r).toString()))
            out.append(code->valueAt(r).toString());
    return out;
}

// What the transfer dialog offered: its portfolio code and its business date's day number.
struct Offered {
    QString code;
    int day = 0;
};

} // namespace

class CombiEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        auto db = fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(dir.filePath(QStringLiteral("books.db"))),
                                           &error, fundhost::Database::Create::IfMissing);
        ASSERT_TRUE(db) << error.toStdString();
        fundhost::generateDemoData(*db);
        services = std::make_unique<fundhost::FundServices>(std::move(db), QStringLiteral("admin"));
        recording = std::make_unique<RecordingService>(services.get());
        installation = std::make_unique<qxfa::ServiceInstallation>(recording.get());
    }
    void TearDown() override
    {
        plat::Application::instance()->destroyWindows();
        installation.reset();
        recording.reset();
        services.reset();
    }

    // A shown adjustment window with account set 1 selected.
    duredoz::TCombiAdjustForm *openWindow()
    {
        auto *w = new duredoz::TCombiAdjustForm(plat::Application::instance());
        w->resize(967, 670);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        w->cbbZT->SetValue(plat::Variant(QStringLiteral("1")));
        return w;
    }

    // Chooses the portfolio through the window's tool button: generated and listed.
    void choose(duredoz::TCombiAdjustForm *w, const QString &code)
    {
        testsupport::ModalAnswerer answers(15000);
        answers.run(chooseAndOk(code));
        w->btnacAdd->click();
        ASSERT_TRUE(answers.waitDone());
        ASSERT_TRUE(messages(answers).isEmpty()) << messages(answers).join(u'\n').toStdString();
        ASSERT_EQ(listedCodes(w), QStringList{code});
    }

    // Presses 持仓调出, transfers at cost into account set 2 and closes the dialog. Returns
    // what the dialog offered; seen gets the message boxes.
    Offered transferAtCost(duredoz::TCombiAdjustForm *w, QStringList &seen)
    {
        Offered offered;
        testsupport::ModalAnswerer answers(15000);
        answers.run([&offered](QWidget *m) {
            auto *d = qobject_cast<duredoz::TCombizzzcForm *>(m);
            ASSERT_NE(d, nullptr) << m->metaObject()->className();
            offered.code = d->cbbzhbm->currentText();
            offered.day = qxfa::Trunc(d->dtpYWRQ->dateTime());
            d->cbHRZT->SetValue(plat::Variant(QStringLiteral("2")));
            d->cbbms->SetValue(plat::Variant(QStringLiteral("2")));
            d->btn1->click();
            d->btn2->click();
        });
        answers.answerMessage(plat::idOk);
        w->btnacFind->click();
        EXPECT_TRUE(answers.waitDone());
        seen = messages(answers);
        return offered;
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
    std::unique_ptr<RecordingService> recording;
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
    ASSERT_NE(w->CurrentPortfolio(), nullptr);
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
        d->btn1->click();
        d->btn2->click();
    });
    answers.answerMessage(plat::idOk);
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

TEST_F(CombiEndToEndTest, EachWindowTransfersWhatItLists)
{
    // Given three windows listing ZH101, ZH102 and ZH101 again on the business date.
    duredoz::TCombiAdjustForm *w1 = openWindow();
    ASSERT_NO_FATAL_FAILURE(choose(w1, QStringLiteral("ZH101")));
    duredoz::TCombiAdjustForm *w2 = openWindow();
    ASSERT_NO_FATAL_FAILURE(choose(w2, QStringLiteral("ZH102")));
    duredoz::TCombiAdjustForm *w3 = openWindow();
    ASSERT_NO_FATAL_FAILURE(choose(w3, QStringLiteral("ZH101")));
    const int day = qxfa::Trunc(w1->dtpywrq->dateTime());
    const QString untouched101 = finishFlags(w1);
    const QString untouched102 = finishFlags(w2);
    ASSERT_FALSE(untouched102.contains(u'1'));

    // When window 1 transfers, it offers and books ZH101 on that day, and nothing of ZH102.
    QStringList seen;
    const Offered first = transferAtCost(w1, seen);
    EXPECT_EQ(first.code, u"ZH101");
    EXPECT_EQ(first.day, day);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(u"获取资金划出列表|已调出")) << seen[0].toStdString();
    EXPECT_FALSE(ledger(2, QStringLiteral("ZH101"), day).isEmpty());
    EXPECT_TRUE(ledger(2, QStringLiteral("ZH102"), day).isEmpty());

    // Then both windows listing ZH101 show it transferred at once; window 2 still lists its
    // own portfolio as it was.
    const QString transferred101(untouched101.size(), u'1');
    EXPECT_EQ(finishFlags(w1), transferred101);
    EXPECT_EQ(finishFlags(w3), transferred101);
    EXPECT_EQ(listedCodes(w2), QStringList{QStringLiteral("ZH102")});
    EXPECT_EQ(finishFlags(w2), untouched102);

    if (!qEnvironmentVariableIsEmpty("COMBI_SCREENSHOTS")) {
        // Side by side, as an operator has them on a wide screen.
        w3->hide();
        w1->move(0, 0);
        w2->move(w1->frameGeometry().width() + 8, 0);
        // The far end, where the processing flags differ.
        for (duredoz::TCombiAdjustForm *w : {w1, w2}) {
            QScrollBar *across = w->CombiBlFrame->DBGridEh1()->horizontalScrollBar();
            across->setValue(across->maximum());
        }
        QTest::qWait(200);
        snapshot(nullptr, QStringLiteral("combi-two-windows"));
        w3->show();
    }

    // When window 2 transfers, it books ZH102, its own.
    const Offered second = transferAtCost(w2, seen);
    EXPECT_EQ(second.code, u"ZH102");
    EXPECT_EQ(second.day, day);
    EXPECT_FALSE(ledger(2, QStringLiteral("ZH102"), day).isEmpty());
    EXPECT_EQ(finishFlags(w2), QString(untouched102.size(), u'1'));
    EXPECT_EQ(listedCodes(w1), QStringList{QStringLiteral("ZH101")});

    const QStringList sent = recording->paramsOf(kTransfer);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].contains(u"CombiID=\"ZH101\"")) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].contains(u"CombiID=\"ZH102\"")) << sent[1].toStdString();
}

TEST_F(CombiEndToEndTest, WindowListingNothingTransfersNothing)
{
    // Given one window listing ZH101 and a second that never had a portfolio chosen.
    duredoz::TCombiAdjustForm *listing = openWindow();
    ASSERT_NO_FATAL_FAILURE(choose(listing, QStringLiteral("ZH101")));
    duredoz::TCombiAdjustForm *empty = openWindow();
    const int callsBefore = int(recording->calls.size());

    // When the empty one's 持仓调出 is pressed, it says so and offers nothing.
    testsupport::ModalAnswerer answers;
    answers.answerMessage(plat::idOk);
    empty->btnacFind->click();
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(messages(answers), QStringList{QStringLiteral("请选择转出组合信息|请选择转出组合信息!")});
    EXPECT_EQ(recording->calls.size(), callsBefore);
    EXPECT_FALSE(empty->adodsCombi->active());
    EXPECT_FALSE(finishFlags(listing).contains(u'1'));
}

TEST_F(CombiEndToEndTest, DateChangedAfterListingTransfersTheListedDay)
{
    // Given ZH101 listed for the business date, and the picker then moved a day back, to a
    // day that has holdings of its own.
    duredoz::TCombiAdjustForm *w = openWindow();
    ASSERT_NO_FATAL_FAILURE(choose(w, QStringLiteral("ZH101")));
    const int day = qxfa::Trunc(w->dtpywrq->dateTime());
    QMap<QString, Holding> listed;
    plat::Field *code = w->adodsCombi->fieldByName(QStringLiteral("vc_zqdm"));
    plat::Field *quantity = w->adodsCombi->fieldByName(QStringLiteral("EN_QUANTITY"));
    plat::Field *cost = w->adodsCombi->fieldByName(QStringLiteral("en_ybcb"));
    for (int r = 1; r <= w->adodsCombi->recordCount(); ++r)
        listed.insert(code->valueAt(r).toString(), {units(quantity->valueAt(r)), units(cost->valueAt(r))});
    w->dtpywrq->setDateTime(day - 1);

    // When the operator transfers, the dialog offers the listed day, and that day is booked.
    QStringList seen;
    const Offered offered = transferAtCost(w, seen);
    EXPECT_EQ(offered.code, u"ZH101");
    EXPECT_EQ(offered.day, day);
    const QStringList sent = recording->paramsOf(kTransfer);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].endsWith(QStringLiteral("ywrq=\"%1\" />").arg(day))) << sent[0].toStdString();
    EXPECT_EQ(ledger(2, QStringLiteral("ZH101"), day), listed);
    EXPECT_TRUE(ledger(2, QStringLiteral("ZH101"), day - 1).isEmpty());

    // Then the list shows the listed day's rows, transferred; the picker keeps its day.
    EXPECT_EQ(finishFlags(w), QString(listed.size(), u'1'));
    EXPECT_EQ(recording->paramsOf(QStringLiteral("CombiCC_List")).last(),
              QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" YWRQ=\"%1\" />").arg(qxDateToStr(day)));
    EXPECT_EQ(qxfa::Trunc(w->dtpywrq->dateTime()), day - 1);
}
