// Grid painting against the row count: one full screen over a million rows against the
// same over a hundred, and a jump from the first to the last record (with the paint
// there) over a million rows against a thousand, and the rebuild after a reload (the data
// set's controls enabled again) likewise. Offscreen; --quick runs shorter.

#include "bench/common/BenchSupport.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/GuiApplication.h"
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
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    GuiApplication app(argc, argv);
    Application platformApp;

    bench::initialize(argc, argv, {}, {"--benchmark_min_time=0.1"});
    bench::BestTimeReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    screens().clear();

    bench::printRatio("grid_paint_1m_vs_100", reporter.ratio("BM_PaintScreen/1000000", "BM_PaintScreen/100"), "<=", 1.5);
    bench::printRatio("grid_scroll_end_1m_vs_1k", reporter.ratio("BM_ScrollToEnd/1000000", "BM_ScrollToEnd/1000"), "<=", 1.5);
    bench::printRatio("grid_reload_notice_1m_vs_1k", reporter.ratio("BM_ReloadNotice/1000000", "BM_ReloadNotice/1000"),
                      "<=", 1.5);
    return 0;
}
