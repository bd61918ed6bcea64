// Grid painting against the row count: one full screen over a million rows against the
// same over a hundred, and a jump from the first to the last record (with the paint
// there) over a million rows against a thousand, and the rebuild after a reload (the data
// set's controls enabled again) likewise. Offscreen; --quick runs shorter.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace plat;

namespace {

RecordsetPtr makeRows(int n)
{
    auto rs = Recordset::create({
        FieldInfo{QStringLiteral("l_id"), FieldType::Int32},
        FieldInfo{QStringLiteral("c_select"), FieldType::Boolean},
        FieldInfo{QStringLiteral("vc_zqdm"), FieldType::Text},
        FieldInfo{QStringLiteral("vc_zqjc"), FieldType::Text},
        FieldInfo{QStringLiteral("l_sclb"), FieldType::Int32},
        FieldInfo{QStringLiteral("en_cb"), FieldType::Double},
        FieldInfo{QStringLiteral("en_sl"), FieldType::Double},
        FieldInfo{QStringLiteral("vc_bz"), FieldType::Text},
    });
    rs->reserve(n);
    for (int i = 1; i <= n; ++i)
        rs->appendRow({Variant(i), Variant(i % 3 == 0), Variant(QString::number(600000 + i % 400000)),
                       Variant(QStringLiteral("证券%1").arg(i % 97)), Variant(1 + i % 4), Variant(i * 1.25),
                       Variant(double(i % 10000) * 100), Variant(QStringLiteral("人民币"))});
    rs->moveFirst();
    return rs;
}

// A list window's grid: frozen columns, a check-box column, code captions, the
// frame's row colours from the painted record.
struct Screen {
    explicit Screen(int rows)
    {
        form.resize(1000, 700);
        grid = new DBGridEh(&form);
        grid->setGeometry(0, 0, 1000, 700);
        ds.setRecordset(makeRows(rows));
        ds.fieldByName(QStringLiteral("en_cb"))->setDisplayFormat(QStringLiteral(",##0.00"));
        src.setDataSet(&ds);
        const char *fields[] = {"l_id", "c_select", "vc_zqdm", "vc_zqjc", "l_sclb", "en_cb", "en_sl", "vc_bz"};
        for (const char *f : fields) {
            ColumnEh *c = grid->columns()->add();
            c->setFieldName(QString::fromLatin1(f));
            c->title()->setCaption(QString::fromLatin1(f));
            c->setWidth(110);
        }
        grid->columns()->at(1)->setCheckboxes(true);
        grid->columns()->at(4)->keyList()->setCommaText(QStringLiteral("1,2,3,4"));
        grid->columns()->at(4)->pickList()->setCommaText(QStringLiteral("上交所,深交所,银行间,场外"));
        grid->setFrozenCols(2);
        grid->onGetCellParams = [this](QObject *, ColumnEh *, Font &font, QColor &bg, GridDrawState st) {
            font.setColor(Qt::black);
            bg = (st & gdSelected) ? QColor(223, 232, 246) : (ds.recNo() % 2 == 0 ? QColor(245, 255, 240) : QColor(Qt::white));
        };
        grid->setDataSource(&src);
        form.show();
        QApplication::processEvents();
        image = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
        // Glyph and pixmap caches fill on the first paints; measure what follows.
        for (int i = 0; i < 3; ++i)
            paint();
    }
    void paint()
    {
        QPainter p(&image);
        grid->render(&p);
    }

    Form form;
    DBGridEh *grid;
    DataSet ds;
    DataSource src;
    QImage image;
};

std::map<int, std::unique_ptr<Screen>> &screens()
{
    static std::map<int, std::unique_ptr<Screen>> s;
    return s;
}

Screen &screenFor(int rows)
{
    auto &s = screens()[rows];
    if (!s)
        s = std::make_unique<Screen>(rows);
    return *s;
}

void BM_PaintScreen(benchmark::State &state)
{
    Screen &s = screenFor(int(state.range(0)));
    s.ds.first();
    for (auto _ : state) {
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_PaintScreen)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ScrollToEnd(benchmark::State &state)
{
    Screen &s = screenFor(int(state.range(0)));
    for (auto _ : state) {
        s.ds.first();
        s.paint();
        s.ds.last();
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_ScrollToEnd)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A reload ends with the data set telling its controls that everything changed.
void BM_ReloadNotice(benchmark::State &state)
{
    Screen &s = screenFor(int(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        s.ds.disableControls();
        s.ds.setRecNo(1 + (++step % 10));
        s.ds.enableControls();
        s.paint();
    }
}
BENCHMARK(BM_ReloadNotice)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps the real time per iteration of every run by name.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication app(argc, argv);
    Application platformApp;

    std::vector<char *> args;
    static char quickArg[] = "--benchmark_min_time=0.1";
    bool quick = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            args.push_back(argv[i]);
    }
    if (quick)
        args.push_back(quickArg);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    screens().clear();

    auto ratio = [&](const char *name, const std::string &big, const std::string &small, double limit) {
        const auto b = collector.times.find(big), s = collector.times.find(small);
        if (b == collector.times.end() || s == collector.times.end() || s->second <= 0) {
            std::printf("ratio %s n/a target <= %g\n", name, limit);
            return;
        }
        std::printf("ratio %s %.2f target <= %g\n", name, b->second / s->second, limit);
    };
    ratio("grid_paint_1m_vs_100", "BM_PaintScreen/1000000", "BM_PaintScreen/100", 1.5);
    ratio("grid_scroll_end_1m_vs_1k", "BM_ScrollToEnd/1000000", "BM_ScrollToEnd/1000", 1.5);
    ratio("grid_reload_notice_1m_vs_1k", "BM_ReloadNotice/1000000", "BM_ReloadNotice/1000", 1.5);
    return 0;
}
