// The list frame's export against our own record-set XML writer, on the same rows and to
// a file each (the work an operator waits for: the list on disk):
// - "导出…" to XLSX and to CSV of a shown list of a million rows (ten columns: codes and
//   names, a pick list, a date, amounts in their display format), through the frame's
//   export exactly as the action runs it, without the dialogs;
// - the rowset XML of the same record set, written and saved.
// Also the heap the export takes while it runs, against the memory of the list itself: the
// writers keep one row at a time (the XLSX's sheet goes to its zip entry as it comes), so
// all that grows with the rows is the snapshot's row order, four bytes a row.
// Prints one "ratio" line per target at the end; --quick uses 100,000 rows.

#include "bench/common/BenchSupport.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/RowsetXml.h"
#include "platform/data/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int g_rows = 1000000;
QTemporaryDir *g_dir = nullptr;

using plat::Decimal;
using plat::FieldInfo;
using plat::FieldType;
using plat::Variant;

// Transfer lines as a journal lists them; deterministic, so that runs compare.
plat::RecordsetPtr makeRows(int rows)
{
    static const char16_t *const names[] = {u"浦发银行", u"平安银行", u"万科Ａ", u"招商银行", u"中国平安",
                                            u"贵州茅台", u"五粮液",   u"格力电器", u"国债2401", u"宁德时代"};
    auto amount = [](const char16_t *name) { return FieldInfo{QString::fromUtf16(name), FieldType::Decimal, 18, 4}; };
    plat::RecordsetPtr rs = plat::Recordset::create({
        {u"l_id"_qs, FieldType::Int32},
        {u"d_ywrq"_qs, FieldType::DateTime},
        {u"vc_zhbm"_qs, FieldType::Text},
        {u"vc_zqdm"_qs, FieldType::Text},
        {u"vc_zqjc"_qs, FieldType::Text},
        {u"l_sclb"_qs, FieldType::Int32},
        amount(u"EN_QUANTITY"),
        amount(u"en_ybcb"),
        amount(u"en_yblx"),
        {u"vc_jsbz"_qs, FieldType::Text},
    });
    rs->reserve(rows);
    std::mt19937 rng(20240102);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    auto money = [&rng](qint64 maxWhole) {
        return Variant(Decimal(qint64(rng() % quint64(maxWhole)) * 10000 + qint64(rng() % 10000), 4));
    };
    const double firstDay = plat::toDayNumber(QDate(2023, 1, 3));
    for (int i = 0; i < rows; ++i) {
        const int security = pick(5000);
        rs->appendRow({i + 1, Variant::dateTime(firstDay + pick(250)), QStringLiteral("ZH%1").arg(1 + pick(500), 4, 10, QLatin1Char('0')),
                       QStringLiteral("%1").arg(600000 + security, 6, 10, QLatin1Char('0')),
                       QString::fromUtf16(names[security % 10]) + QString::number(security / 10), 1 + pick(4),
                       money(10000000), money(100000000), pick(4) == 0 ? Variant::null() : money(100000),
                       pick(10) == 0 ? u"USD"_qs : u"CNY"_qs});
    }
    rs->moveFirst();
    return rs;
}

// A list frame over the rows with the columns a journal window gives it.
struct ListScreen {
    explicit ListScreen(int rows) : data(makeRows(rows))
    {
        frame.resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        frame.SetLookField(u"l_id"_qs);
        set.setRecordset(data);
        frame.dsData()->setDataSet(&set);
        plat::DBGridEh *grid = frame.DBGridEh1();
        grid->columns()->clear();
        const std::pair<const char16_t *, const char16_t *> columns[] = {
            {u"d_ywrq", u"业务日期"}, {u"vc_zhbm", u"组合编码"}, {u"vc_zqdm", u"证券代码"}, {u"vc_zqjc", u"证券名称"},
            {u"l_sclb", u"市场"},     {u"EN_QUANTITY", u"数量"}, {u"en_ybcb", u"成本"},      {u"en_yblx", u"应收利息"},
            {u"vc_jsbz", u"币种"},    {u"l_id", u"编号"},
        };
        for (const auto &[field, title] : columns) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(QString::fromUtf16(field));
            c->title()->setCaption(QString::fromUtf16(title));
        }
        frame.FindColumn(u"l_sclb"_qs, false)->keyList()->setCommaText(u"1,2,3,4"_qs);
        frame.FindColumn(u"l_sclb"_qs, false)->pickList()->setCommaText(u"上海,深圳,银行间,场外"_qs);
        for (const char16_t *f : {u"EN_QUANTITY", u"en_ybcb", u"en_yblx"})
            set.fieldByName(QString::fromUtf16(f))->setDisplayFormat(u",##0.00"_qs);
        set.setSort(u"vc_zqdm ASC"_qs); // the operator's sort: the export follows it
        frame.show();
        QApplication::processEvents();
    }
    plat::RecordsetPtr data;
    plat::DataSet set;
    duredoz::TBaseListFrame frame;
};

std::unique_ptr<ListScreen> g_list;

std::size_t heapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#else
    return 0;
#endif
}

// The largest heap growth seen while an export ran, in bytes, per format.
std::size_t g_peak[2] = {};

void BM_XmlWrite(benchmark::State &state)
{
    const QString path = g_dir->filePath(u"list.xml"_qs);
    for (auto _ : state) {
        const QByteArray xml = plat::writeRowsetXml(*g_list->data);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
            state.SkipWithError("the XML was not saved");
    }
}

void exportList(benchmark::State &state, ListScreen &list, const QString &name, int format)
{
    const QString path = g_dir->filePath(name);
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        std::size_t peak = 0;
        const duredoz::TExportResult r = list.frame.ExportToFile(path, false, [&](int, int) {
            peak = std::max(peak, heapInUse() > before ? heapInUse() - before : 0);
            return true;
        });
        if (!r.ok || r.rows != list.set.recordCount())
            state.SkipWithError(("the export failed: " + r.error.toStdString()).c_str());
        g_peak[format] = std::max(g_peak[format], peak);
    }
}

void BM_ExportXlsx(benchmark::State &state) { exportList(state, *g_list, u"list.xlsx"_qs, 0); }
void BM_ExportCsv(benchmark::State &state) { exportList(state, *g_list, u"list.csv"_qs, 1); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication app(argc, argv);
    plat::Application platformApp;

    const bool quick = bench::initialize(argc, argv, {}, {});
    if (quick)
        g_rows = 100000;
    QTemporaryDir dir;
    g_dir = &dir;
    g_list = std::make_unique<ListScreen>(g_rows);
    const std::size_t listBytes = g_list->data->memoryUsage();
    std::printf("rows %d, the list's record set %zu kB\n", g_rows, listBytes / 1024);

    // Each export is long: a few single runs, the best one counts.
    const int repetitions = quick ? 2 : 3;
    for (auto [name, fn] : {std::pair("BM_XmlWrite", &BM_XmlWrite), std::pair("BM_ExportCsv", &BM_ExportCsv),
                            std::pair("BM_ExportXlsx", &BM_ExportXlsx)})
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_list.reset();
    platformApp.destroyWindows();

    std::printf("\n");
    std::printf("best ms: xml_write %.0f, export_csv %.0f, export_xlsx %.0f\n", reporter.seconds("BM_XmlWrite") * 1e3,
                reporter.seconds("BM_ExportCsv") * 1e3, reporter.seconds("BM_ExportXlsx") * 1e3);
    std::printf("export heap growth: xlsx %zu kB, csv %zu kB\n", g_peak[0] / 1024, g_peak[1] / 1024);
    bench::printRatio("export_xlsx_1m_vs_xml_write", reporter.ratio("BM_ExportXlsx", "BM_XmlWrite"), "<=", 5);
    bench::printRatio("export_csv_1m_vs_xml_write", reporter.ratio("BM_ExportCsv", "BM_XmlWrite"), "<=", 1.5);
    // No target from the issue: a writer that kept the rows would need as much as the list.
    bench::printRatio("export_xlsx_heap_vs_list", double(g_peak[0]) / double(listBytes), "<=", 0.1);
    bench::printRatio("export_csv_heap_vs_list", double(g_peak[1]) / double(listBytes), "<=", 0.1);
    return 0;
}
