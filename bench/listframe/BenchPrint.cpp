// A list printed to PDF against the same list exported to XLSX, the other file an operator
// files a list as: 10,000 rows of a holdings valuation table (fifteen columns: codes,
// names, captions of codes, amounts and shares in their display formats) in a list frame,
// the XLSX through the frame's "导出…", the PDF through its "导出 PDF…" (A4 landscape, the
// frozen columns repeated), both as the operator runs them but for the file dialog.
// Also the heap a 100,000-row PDF takes at its peak against a 10,000-row one, every
// allocation counted: the renderer keeps a page of rows at a time, so it should not grow
// with the rows.
// Prints one "ratio" line per target at the end; --quick runs fewer repetitions.

#include "bench/common/BenchSupport.h"
#include "bench/listframe/HeapPeak.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "module/listframe/features/PrintFeature.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using plat::Decimal;
using plat::FieldInfo;
using plat::FieldType;
using plat::Variant;

QTemporaryDir *g_dir = nullptr;

struct ColumnDef {
    const char16_t *field, *title;
    double width; // points on paper; the grid's pixels at 96 dots per inch are a third more
    const char16_t *format = nullptr;
};
const ColumnDef kColumns[] = {
    {u"vc_zhbm", u"组合编码", 44},   {u"vc_zqdm", u"证券代码", 48},  {u"vc_zqjc", u"证券名称", 70},
    {u"l_sclb", u"市场", 38},        {u"l_tzlx", u"投资类型", 76},   {u"EN_QUANTITY", u"数量", 64, u",##0.00"},
    {u"en_dwcb", u"单位成本", 54, u",##0.0000"}, {u"en_ybcb", u"成本", 78, u",##0.00"}, {u"en_sj", u"市价", 54, u",##0.0000"},
    {u"en_sz", u"市值", 78, u",##0.00"},        {u"en_gzzz", u"估值增值", 70, u",##0.00"}, {u"en_cbzb", u"成本占比", 44, u"0.00"},
    {u"en_szzb", u"市值占比", 44, u"0.00"},     {u"vc_jsbz", u"币种", 30},    {u"vc_tpxx", u"停牌信息", 44},
};

plat::RecordsetPtr makeRows(int rows)
{
    static const char16_t *const names[] = {u"浦发银行", u"平安银行", u"万科Ａ", u"招商银行", u"中国平安",
                                            u"贵州茅台", u"五粮液",   u"格力电器", u"国债2401", u"宁德时代"};
    auto dec = [](const char16_t *name, int scale) { return FieldInfo{QString::fromUtf16(name), FieldType::Decimal, 19, scale}; };
    plat::RecordsetPtr rs = plat::Recordset::create({
        {u"vc_zhbm"_qs, FieldType::Text}, {u"vc_zqdm"_qs, FieldType::Text}, {u"vc_zqjc"_qs, FieldType::Text},
        {u"l_sclb"_qs, FieldType::Int32}, {u"l_tzlx"_qs, FieldType::Int32}, dec(u"EN_QUANTITY", 4), dec(u"en_dwcb", 4),
        dec(u"en_ybcb", 4), dec(u"en_sj", 4), dec(u"en_sz", 4), dec(u"en_gzzz", 4), dec(u"en_cbzb", 2),
        dec(u"en_szzb", 2), {u"vc_jsbz"_qs, FieldType::Text}, {u"vc_tpxx"_qs, FieldType::Text},
    });
    rs->reserve(rows);
    std::mt19937 rng(20261221);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int i = 0; i < rows; ++i) {
        const int security = pick(5000);
        const qint64 quantity = (1 + pick(100000)) * 100 * 10000LL;
        const qint64 cost = quantity / 10000 * (50000 + pick(500000));
        const bool priced = pick(50) != 0;
        const qint64 price = 50000 + pick(600000);
        const qint64 value = priced ? quantity / 10000 * price : cost;
        rs->appendRow({QStringLiteral("ZH%1").arg(101 + i % 9), QStringLiteral("%1").arg(600000 + security),
                       QString::fromUtf16(names[security % 10]) + QString::number(security / 10), 1 + pick(4),
                       1 + pick(4), Variant(Decimal(quantity, 4)), Variant(Decimal(cost * 10000 / quantity, 4)),
                       Variant(Decimal(cost, 4)), priced ? Variant(Decimal(price, 4)) : Variant::null(),
                       Variant(Decimal(value, 4)), Variant(Decimal(value - cost, 4)), Variant(Decimal(pick(10000), 2)),
                       Variant(Decimal(pick(10000), 2)), pick(10) == 0 ? u"HKD"_qs : u"CNY"_qs,
                       priced ? Variant::null() : Variant(u"无行情"_qs)});
    }
    rs->moveFirst();
    return rs;
}

const QStringList kMarkets = {u"上海"_qs, u"深圳"_qs, u"银行间"_qs, u"场外"_qs};
const QStringList kTypes = {u"交易性金融资产"_qs, u"可供出售金融资产"_qs, u"持有至到期投资"_qs, u"应收款项类投资"_qs};

// The list as a window shows it, for the export.
struct ListScreen {
    explicit ListScreen(plat::RecordsetPtr rows) : data(std::move(rows))
    {
        frame.resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        set.setRecordset(data);
        frame.dsData()->setDataSet(&set);
        plat::DBGridEh *grid = frame.DBGridEh1();
        grid->columns()->clear();
        for (const ColumnDef &c : kColumns) {
            plat::ColumnEh *col = grid->columns()->add();
            col->setFieldName(QString::fromUtf16(c.field));
            col->setWidth(plat::Screen::scaled(int(c.width * 96 / 72)));
            col->title()->setCaption(QString::fromUtf16(c.title));
            if (c.format)
                set.fieldByName(QString::fromUtf16(c.field))->setDisplayFormat(QString::fromUtf16(c.format));
        }
        for (auto [field, captions] : {std::pair(u"l_sclb"_qs, kMarkets), std::pair(u"l_tzlx"_qs, kTypes)}) {
            plat::ColumnEh *col = frame.FindColumn(field, false);
            col->keyList()->setCommaText(u"1,2,3,4"_qs);
            col->pickList()->assign(captions);
        }
        grid->setFrozenCols(3);
        // 打印… as the valuation window has it, with a title block of its size.
        auto *printing = frame.Feature<duredoz::listframe::TPrintFeature>();
        printing->setEnabled(true);
        printing->setTitle(u"持仓估值表"_qs);
        printing->setDetails({u"账套：1_稳健增长证券投资基金"_qs, u"组合：全部"_qs, u"估值日期：2026-12-21"_qs});
        frame.show();
        QApplication::processEvents();
    }
    plat::RecordsetPtr data;
    plat::DataSet set;
    duredoz::TBaseListFrame frame;
};

std::unique_ptr<ListScreen> g_list, g_list100k;
std::size_t g_heap[2] = {};

void BM_Xlsx10k(benchmark::State &state)
{
    const QString path = g_dir->filePath(u"list.xlsx"_qs);
    for (auto _ : state) {
        const duredoz::TExportResult r = g_list->frame.ExportToFile(path, false);
        if (!r.ok || r.rows != 10000)
            state.SkipWithError("the export failed");
    }
}

void printPdf(benchmark::State &state, ListScreen &list, std::size_t &peakGrowth)
{
    const QString path = g_dir->filePath(u"list.pdf"_qs);
    auto *printing = list.frame.Feature<duredoz::listframe::TPrintFeature>();
    for (auto _ : state) {
        bench::resetHeapPeak();
        const plat::PrintResult r = printing->writePdf(path);
        if (!r.ok)
            state.SkipWithError(("the PDF failed: " + r.error.toStdString()).c_str());
        peakGrowth = std::max(peakGrowth, bench::heapPeakGrowth());
        state.counters["pages"] = r.pages;
    }
}

void BM_Pdf10k(benchmark::State &state) { printPdf(state, *g_list, g_heap[0]); }
void BM_Pdf100k(benchmark::State &state) { printPdf(state, *g_list100k, g_heap[1]); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication app(argc, argv);
    plat::Application platformApp;

    const bool quick = bench::initialize(argc, argv, {}, {});
    QTemporaryDir dir;
    g_dir = &dir;
    const plat::RecordsetPtr rows10k = makeRows(10000);
    g_list = std::make_unique<ListScreen>(rows10k);
    g_list100k = std::make_unique<ListScreen>(makeRows(100000));

    const int repetitions = quick ? 2 : 5;
    benchmark::RegisterBenchmark("BM_Xlsx10k", &BM_Xlsx10k)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Pdf10k", &BM_Pdf10k)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Pdf100k", &BM_Pdf100k)->Iterations(1)->Repetitions(quick ? 1 : 2)->Unit(benchmark::kMillisecond);

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_list.reset();
    g_list100k.reset();
    platformApp.destroyWindows();

    std::printf("\n");
    std::printf("best ms: xlsx_10k %.0f, pdf_10k %.0f, pdf_100k %.0f\n", reporter.seconds("BM_Xlsx10k") * 1e3,
                reporter.seconds("BM_Pdf10k") * 1e3, reporter.seconds("BM_Pdf100k") * 1e3);
    std::printf("pdf heap growth: 10k %zu kB, 100k %zu kB\n", g_heap[0] / 1024, g_heap[1] / 1024);
    bench::printRatio("pdf_10k_vs_xlsx_10k", reporter.ratio("BM_Pdf10k", "BM_Xlsx10k"), "<=", 10);
    bench::printRatio("pdf_heap_100k_vs_10k", double(g_heap[1]) / double(std::max<std::size_t>(g_heap[0], 1)), "<=", 1.5);
    return 0;
}
