// The holdings list against the bare answer loading (XmlToRecordSet), all on the same
// answer text in the same run:
// - the adjustment window's LoadHoldings of the whole answer up to the grid's first
//   painted screen, in a window already shown; the host's call is answered at once with
//   the prepared text, so only the plug-in's work counts;
// - the list frame's RefreshData returning to a key near the end, its refresh handler
//   reopening the data set on the same rows (no parsing), so relocation is what counts.
// Prints one "ratio" line per target at the end; --quick uses 10,000 rows.

#include "bench/common/BenchSupport.h"
#include "bench/common/HoldingsAnswer.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int g_rows = 100000;
QString g_answer; // the holdings answer as the host hands it over

// Answers "CombiCC_List" with the prepared text and the window's dictionaries at once.
class HoldingsService : public qxfa::BusinessService {
public:
    int call(const QString &method, const QString &, plat::Variant &result, QString &errorText) override
    {
        if (method != u"CombiCC_List") {
            errorText = QStringLiteral("no such method here: ") + method;
            return -1;
        }
        result = plat::Variant(g_answer);
        errorText.clear();
        return 0;
    }
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override
    {
        if (name == u"交易市场") {
            codes = {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs};
            captions = {u"上海"_qs, u"深圳"_qs, u"银行间"_qs, u"场外"_qs};
        } else if (name == u"投资类型") {
            codes = {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs};
            captions = {u"交易性"_qs, u"可供出售"_qs, u"持有至到期"_qs, u"贷款及应收款项"_qs};
        } else if (name == u"基金账套" || name == u"用户账套") {
            codes = {u"1"_qs, u"5"_qs};
            captions = {u"稳健增长"_qs, u"集合理财"_qs};
        } else {
            return false;
        }
        return true;
    }
    double databaseDate() override { return plat::toDayNumber(QDateTime(QDate(2024, 1, 2), QTime(9, 0))); }
    QString moduleInfo() override { return u"<ModuleInfo UserCode=\"bench\" Module=\"duRedoz\"/>"_qs; }
};

// The offscreen platform's note on size hints, once per shown window, says nothing here.
QtMessageHandler g_previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"propagateSizeHints"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_XmlToRecordSet(benchmark::State &state)
{
    for (auto _ : state) {
        plat::RecordsetPtr rs;
        if (!qxfa::XmlToRecordSet(g_answer, rs) || !rs || rs->recordCount() != g_rows)
            state.SkipWithError("the answer did not load");
        benchmark::DoNotOptimize(rs.get());
        // Freeing the rows is no part of loading them.
        state.PauseTiming();
        rs.reset();
        state.ResumeTiming();
    }
}

void BM_LoadHoldingsPainted(benchmark::State &state)
{
    duredoz::TqxPortNode portfolio;
    portfolio.FNodeType = duredoz::TqxPortNode::PortfolioType;
    portfolio.FParentCode = u"5"_qs;
    portfolio.FCode = u"A01"_qs;
    portfolio.FNodeName = u"A01"_qs;
    portfolio.setText(portfolio.FNodeName);

    for (auto _ : state) {
        // An open, painted window without holdings, as the operator has it before choosing.
        state.PauseTiming();
        auto *w = new duredoz::TCombiAdjustForm(plat::Application::instance());
        w->SetCurrentPortfolio(&portfolio);
        w->show();
        QApplication::processEvents();
        QWidget *viewport = w->CombiBlFrame->DBGridEh1()->viewport();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        state.ResumeTiming();

        w->LoadHoldings();
        // The load's layout (scroll bars, widened columns) and its paint, once: a repaint
        // forced before the layout settles would paint the grid twice.
        QApplication::processEvents();
        if (counter.paints == 0)
            viewport->repaint();

        state.PauseTiming();
        viewport->removeEventFilter(&counter);
        if (w->adodsCombi->recordCount() != g_rows)
            state.SkipWithError("the holdings did not load");
        else if (counter.paints == 0)
            state.SkipWithError("the grid was not painted");
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A shown list frame over the loaded answer with a column per field, keyed by "l_id"; its
// refresh handler reopens the data set on a clone of the same rows.
struct RefreshScreen {
    RefreshScreen()
    {
        if (!qxfa::XmlToRecordSet(g_answer, rows) || !rows)
            return;
        frame.resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        frame.SetLookField(u"l_id"_qs);
        // Designed columns, as a window gives its frame: a reopening keeps them.
        for (const plat::FieldInfo &f : bench::holdingsFields()) {
            plat::ColumnEh *c = frame.DBGridEh1()->columns()->add();
            c->setFieldName(f.name);
            c->title()->setCaption(f.name);
        }
        data.setRecordset(rows->clone());
        frame.dsData()->setDataSet(&data);
        frame.SetOnRefresh(duredoz::TRefreshEvent([this](plat::DataSet *&ds) { ds->setRecordset(rows->clone()); }));
        frame.show();
        QApplication::processEvents();
    }
    duredoz::TBaseListFrame frame;
    plat::DataSet data;
    plat::RecordsetPtr rows;
};

void BM_RefreshRelocate(benchmark::State &state)
{
    RefreshScreen s;
    if (!s.rows) {
        state.SkipWithError("the answer did not load");
        return;
    }
    // "l_id" counts the rows from 1: a key near the end.
    const int key = g_rows - 1;
    for (auto _ : state) {
        state.PauseTiming();
        s.data.first();
        QApplication::processEvents();
        state.ResumeTiming();

        s.frame.RefreshData(plat::Variant(key));

        state.PauseTiming();
        if (s.frame.dsData()->dataSet() != &s.data || s.data.fieldByName(u"l_id"_qs)->asInteger() != key)
            state.SkipWithError("the frame did not return to the key");
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Keeps each benchmark's best time per iteration for the ratio lines.
} // namespace

BENCHMARK(BM_XmlToRecordSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHoldingsPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshRelocate)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::fixHeapThresholds();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    g_previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    plat::Application platformApp;

    if (bench::initialize(argc, argv, {"--benchmark_min_time=0.5", "--benchmark_repetitions=5"},
                          {"--benchmark_min_time=0.1", "--benchmark_repetitions=5"}))
        g_rows = 10000;

    g_answer = QString::fromUtf8(bench::makeHoldingsAnswer(g_rows));
    std::printf("rows %d, answer %lld characters\n", g_rows, qint64(g_answer.size()));

    HoldingsService service;
    qxfa::ServiceInstallation installation(&service);
    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    platformApp.destroyWindows();

    std::printf("\n"); // after the console reporter's last colour code
    std::printf("best ms: xml_load %.2f, load_holdings_painted %.2f, refresh_relocate %.2f\n",
                reporter.seconds("BM_XmlToRecordSet") * 1e3, reporter.seconds("BM_LoadHoldingsPainted") * 1e3,
                reporter.seconds("BM_RefreshRelocate") * 1e3);
    bench::printRatio("load_holdings_painted_vs_xml_load",
                      reporter.ratio("BM_LoadHoldingsPainted", "BM_XmlToRecordSet"), "<=", 1.5);
    // No target from the issue for the relocation: it should stay well below reading the list.
    bench::printRatio("refresh_relocate_vs_xml_load", reporter.ratio("BM_RefreshRelocate", "BM_XmlToRecordSet"), "<=", 0.5);
    return 0;
}
