// The holdings list against the bare answer loading (XmlToRecordSet), all on the same
// answer text in the same run:
// - the adjustment window's LoadHoldings of the whole answer up to the grid's first
//   painted screen, in a window already shown; the host's call is answered at once with
//   the prepared text, so only the plug-in's work counts; for rows in random order and for
//   the same rows in code order, as the reference host sends them;
// - the list frame's RefreshData returning to a key near the end, its refresh handler
//   reopening the data set on the same rows (no parsing), so relocation is what counts;
//   the same with every row selected, so that pruning the selection counts.
// At a million rows (the big list):
// - the find dialog's search over every column of the adjustment window for a text that
//   no row shows, against QStringView::indexOf over the same display texts end to end; and
//   the same for a run of digits, which every number's text could hold as far as its
//   characters go;
// - one painted screen at the end of the list with every row selected, against none;
// - one painted screen of a list whose key column is hidden, against a list of 100 rows;
// - a tick on one row with every row selected and the totals row on (a figure, no target).
// And the answer into a bare grid of ours up to its painted screen, against what a Qt
// developer would write for it: QXmlStreamReader into a column-vector table model shown in
// a QTableView.
// Prints one "ratio" line per target at the end; --quick uses 10,000 rows for both sizes.

#include "bench/common/BenchSupport.h"
#include "bench/common/HoldingsAnswer.h"
#include "bench/module/QtTableModelPeer.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int g_rows = 100000;
int g_bigRows = 1000000;
QString g_answer; // the holdings answer as the host hands it over, rows in the order drawn
QString g_codeOrderAnswer; // the same rows by security code, as the reference host lists them
QString g_bigAnswer;
const QString *g_served = &g_answer; // what "CombiCC_List" answers

// Answers "CombiCC_List" with the prepared text and the window's dictionaries at once.
class HoldingsService : public qxfa::BusinessService {
public:
    int call(const QString &method, const QString &, plat::Variant &result, QString &errorText) override
    {
        if (method != u"CombiCC_List") {
            errorText = QStringLiteral("no such method here: ") + method;
            return -1;
        }
        result = plat::Variant(*g_served);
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

// Lets the event loop lay out and paint once (scroll bars, widened columns, then the
// paint), and paints at once when it did not: a repaint forced before the layout settles
// would paint twice. False when no paint reached the widget.
bool paintedOnce(QWidget *viewport, PaintCounter &counter)
{
    QApplication::processEvents();
    if (counter.paints == 0)
        viewport->repaint();
    return counter.paints > 0;
}

// Argument 0: the answer in the order drawn; 1: in code order.
const QString &holdingsAnswer(const benchmark::State &state) { return state.range(0) == 0 ? g_answer : g_codeOrderAnswer; }

void BM_XmlToRecordSet(benchmark::State &state)
{
    const QString &answer = holdingsAnswer(state);
    bench::FreshPages pages;
    plat::RecordsetPtr rs;
    for (auto _ : state) {
        // Freeing the rows is no part of loading them.
        state.PauseTiming();
        rs.reset();
        bench::coldHeap();
        pages.start();
        state.ResumeTiming();

        if (!qxfa::XmlToRecordSet(answer, rs) || !rs || rs->recordCount() != g_rows)
            state.SkipWithError("the answer did not load");
        benchmark::DoNotOptimize(rs.get());

        state.PauseTiming();
        pages.stop();
        state.ResumeTiming();
    }
    pages.report(state);
}

// Argument 0: the answer in the order drawn; 1: in code order.
void BM_LoadHoldingsPainted(benchmark::State &state)
{
    g_served = &holdingsAnswer(state);
    duredoz::TqxPortNode portfolio;
    portfolio.FNodeType = duredoz::TqxPortNode::PortfolioType;
    portfolio.FParentCode = u"5"_qs;
    portfolio.FCode = u"A01"_qs;
    portfolio.FNodeName = u"A01"_qs;
    portfolio.setText(portfolio.FNodeName);

    bench::FreshPages pages;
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
        bench::coldHeap();
        pages.start();
        state.ResumeTiming();

        w->LoadHoldings();
        const bool painted = paintedOnce(viewport, counter);

        state.PauseTiming();
        pages.stop();
        viewport->removeEventFilter(&counter);
        if (w->adodsCombi->recordCount() != g_rows)
            state.SkipWithError("the holdings did not load");
        else if (!painted)
            state.SkipWithError("the grid was not painted");
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    pages.report(state);
    g_served = &g_answer;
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

void BM_RefreshAllSelected(benchmark::State &state)
{
    RefreshScreen s;
    if (!s.rows) {
        state.SkipWithError("the answer did not load");
        return;
    }
    s.frame.SetMultiSelect(true);
    const plat::ColumnEh *select = s.frame.FindColumn(u"_Select"_qs, false);
    while (s.frame.Selects()->Count() != g_rows) // the first click clears the seeded key
        s.frame.SelectTitleClick(nullptr, const_cast<plat::ColumnEh *>(select));
    const int key = g_rows - 1;
    for (auto _ : state) {
        s.frame.RefreshData(plat::Variant(key));

        state.PauseTiming();
        if (s.frame.Selects()->Count() != g_rows || s.data.fieldByName(u"l_id"_qs)->asInteger() != key)
            state.SkipWithError("the reload lost the selection or the key");
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// --- The big list ----------------------------------------------------------------------

plat::RecordsetPtr bigRows()
{
    static plat::RecordsetPtr rows;
    if (!rows && !qxfa::XmlToRecordSet(g_bigAnswer, rows))
        rows.reset();
    return rows;
}

// Rows with a hidden key column, as a host may give its list.
plat::RecordsetPtr hiddenKeyRows(int count)
{
    static std::map<int, plat::RecordsetPtr> made;
    plat::RecordsetPtr &rows = made[count];
    if (rows)
        return rows;
    plat::FieldInfo key{u"l_id"_qs, plat::FieldType::Int32};
    key.hidden = true;
    rows = plat::Recordset::create({key, {u"vc_zqdm"_qs, plat::FieldType::Text}, {u"vc_zqjc"_qs, plat::FieldType::Text},
                                    {u"en_ybcb"_qs, plat::FieldType::Decimal, 18, 4}});
    rows->reserve(count);
    for (int i = 1; i <= count; ++i)
        rows->appendRow({i, QStringLiteral("%1").arg(600000 + i % 5000, 6, 10, QLatin1Char('0')),
                         QStringLiteral("证券%1").arg(i % 5000), plat::Decimal(qint64(i) * 12345, 4)});
    return rows;
}

// A shown frame with multi-selection over a copy of rows, a column per visible field, at
// its last record; paints the grid into an image as a screen update would.
struct SelectScreen {
    explicit SelectScreen(const plat::RecordsetPtr &rows)
    {
        frame.resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        frame.SetLookField(u"l_id"_qs);
        for (const plat::FieldInfo &f : rows->fields()) {
            if (f.hidden)
                continue;
            plat::ColumnEh *c = frame.DBGridEh1()->columns()->add();
            c->setFieldName(f.name);
            c->title()->setCaption(f.name);
        }
        data.setRecordset(rows->clone());
        frame.dsData()->setDataSet(&data);
        frame.SetOnRefresh(duredoz::TRefreshEvent([](plat::DataSet *&) {}));
        frame.RefreshData(plat::Variant::null()); // as a window's first load: the key's reading path
        frame.SetMultiSelect(true);
        frame.show();
        data.last();
        QApplication::processEvents();
        image = QImage(frame.DBGridEh1()->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 3; ++i) // glyph and pixmap caches fill on the first paints
            paint();
    }
    void selectAll(bool all)
    {
        plat::ColumnEh *select = frame.FindColumn(u"_Select"_qs, false);
        if (frame.Selects()->Count() > 0)
            frame.SelectTitleClick(nullptr, select);
        if (all)
            frame.SelectTitleClick(nullptr, select);
    }
    void paint()
    {
        QPainter p(&image);
        frame.DBGridEh1()->render(&p);
    }
    duredoz::TBaseListFrame frame;
    plat::DataSet data;
    QImage image;
};

void BM_PaintBigSelected(benchmark::State &state)
{
    const plat::RecordsetPtr rows = bigRows();
    if (!rows) {
        state.SkipWithError("the big answer did not load");
        return;
    }
    SelectScreen s(rows);
    s.selectAll(state.range(0) != 0);
    if (s.frame.Selects()->Count() != (state.range(0) != 0 ? g_bigRows : 0))
        state.SkipWithError("the selection is not what was asked");
    for (auto _ : state) {
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}

// A tick on the check box of one row of the big list with every row selected and the
// totals row on, up to the painted screen: the selected rows' totals follow the one row.
void BM_TickBigSelected(benchmark::State &state)
{
    const plat::RecordsetPtr rows = bigRows();
    if (!rows) {
        state.SkipWithError("the big answer did not load");
        return;
    }
    SelectScreen s(rows);
    s.frame.SetTotalFields(u"en_ybcb,en_yblx"_qs);
    s.frame.SetTotalsEnabled(true);
    QApplication::processEvents(); // the footer's second row
    s.selectAll(true);
    s.paint();
    plat::DBGridEh *grid = s.frame.DBGridEh1();
    const QRect cell = grid->cellRect({grid->indicatorOffset(), grid->titleOffset() + s.data.recNo() - 3}); // on screen
    QWidget *target = grid->childAt(cell.center());
    if (cell.isEmpty() || !target) {
        state.SkipWithError("no check box to tick");
        return;
    }
    const QPoint at = target->mapFrom(grid, cell.center());
    auto press = [target, at](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    auto selectedText = [grid] {
        for (const plat::ColumnEh *c : grid->visibleColumns())
            if (c->footerText(1).startsWith(u"选中"))
                return c->footerText(1);
        return QString();
    };
    for (auto _ : state) {
        press(QEvent::MouseButtonPress, Qt::LeftButton);
        press(QEvent::MouseButtonRelease, Qt::NoButton);
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
    // Every tick was followed by the footer: an even number of ticks leaves all selected.
    const int expected = state.iterations() % 2 == 0 ? g_bigRows : g_bigRows - 1;
    if (s.frame.Selects()->Count() != expected || selectedText() != u"选中 %L1 条"_qs.arg(expected))
        state.SkipWithError("the tick or the footer did not follow");
}

void BM_PaintHiddenKey(benchmark::State &state)
{
    SelectScreen s(hiddenKeyRows(int(state.range(0))));
    if (s.frame.Selects()->Count() != 1) // the current record, seeded when multi-selection came on
        state.SkipWithError("the hidden key was not read");
    for (auto _ : state) {
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}

const QString AbsentText = u"查无此券"_qs;

// The adjustment window with the big list loaded, its find scope all columns.
struct FindScreen {
    FindScreen()
    {
        portfolio.FNodeType = duredoz::TqxPortNode::PortfolioType;
        portfolio.FParentCode = u"5"_qs;
        portfolio.FCode = u"A01"_qs;
        portfolio.FNodeName = u"A01"_qs;
        g_served = &g_bigAnswer;
        window = new duredoz::TCombiAdjustForm(plat::Application::instance());
        window->SetCurrentPortfolio(&portfolio);
        window->show();
        window->LoadHoldings();
        QApplication::processEvents();
        g_served = &g_answer;
        frame = window->CombiBlFrame;
        dialog.AddScope(u"All"_qs, u"<全部>"_qs);
        dialog.SetScope(u"All"_qs);
        dialog.SetFindText(AbsentText);
    }
    ~FindScreen() { delete window; }
    bool loaded() const { return window->adodsCombi->recordCount() == g_bigRows; }

    duredoz::TqxPortNode portfolio;
    duredoz::TCombiAdjustForm *window = nullptr;
    duredoz::TBaseListFrame *frame = nullptr;
    duredoz::TqxFindDialog dialog;
};

std::unique_ptr<FindScreen> g_findScreen; // dropped before the application's windows go

FindScreen &findScreen()
{
    if (!g_findScreen)
        g_findScreen = std::make_unique<FindScreen>();
    return *g_findScreen;
}

// A run of digits that no row shows, of any character a number shows.
const QString AbsentDigits = u"9876543210"_qs;

// Argument 0: the absent text; 1: the absent digits.
void BM_FindAllColumns(benchmark::State &state)
{
    FindScreen &s = findScreen();
    if (!s.loaded()) {
        state.SkipWithError("the big list did not load");
        return;
    }
    s.dialog.SetFindText(state.range(0) == 0 ? AbsentText : AbsentDigits);
    plat::DataSet *ds = s.window->adodsCombi;
    ds->setRecNo(g_bigRows / 2);
    for (auto _ : state) {
        s.frame->DoFind(&s.dialog);
        if (ds->recNo() != g_bigRows / 2)
            state.SkipWithError("the absent text was found");
    }
}

// The display texts of the searched columns, every row's laid end to end.
void BM_IndexOfDisplayTexts(benchmark::State &state)
{
    FindScreen &s = findScreen();
    static QString texts;
    const QString &needle = state.range(0) == 0 ? AbsentText : AbsentDigits;
    if (texts.isEmpty()) {
        QList<const plat::ColumnEh *> searched;
        for (const plat::ColumnEh *c : s.frame->DBGridEh1()->columns()->list()) {
            if (c->visible() && c->fieldName().compare(u"_Select"_qs, Qt::CaseInsensitive) != 0
                && c->fieldName().compare(u"L_XGBZ"_qs, Qt::CaseInsensitive) != 0)
                searched.append(c);
        }
        for (int r = 1; r <= g_bigRows; ++r) {
            for (const plat::ColumnEh *c : searched)
                texts += c->displayTextAt(r);
        }
    }
    for (auto _ : state) {
        const qsizetype at = QStringView(texts).indexOf(needle);
        if (at >= 0)
            state.SkipWithError("the absent text was found");
        benchmark::DoNotOptimize(at);
    }
}

// --- The answer into a grid, ours and Qt's ----------------------------------------------

// The amount fields of the holdings, shown as the window shows them.
const char16_t *const kAmountFields[] = {u"EN_QUANTITY", u"en_ybzyj", u"en_ybgzzz", u"en_ybcb", u"en_yblx"};
constexpr int kScreenWidth = 1000;
constexpr int kScreenHeight = 700;

// A shown grid of ours with a column per field of the holdings, without rows yet.
struct GridScreen {
    GridScreen()
    {
        form.resize(kScreenWidth, kScreenHeight);
        grid = new plat::DBGridEh(&form);
        grid->setGeometry(0, 0, kScreenWidth, kScreenHeight);
        for (const plat::FieldInfo &f : bench::holdingsFields()) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(f.name);
            c->title()->setCaption(f.name);
        }
        src.setDataSet(&ds);
        grid->setDataSource(&src);
        form.show();
        QApplication::processEvents();
    }
    plat::Form form;
    plat::DBGridEh *grid;
    plat::DataSet ds;
    plat::DataSource src;
};

// Both lists load the answer and show it with the same texts, so that the two sides of
// the ratio do the same work; the first rows are compared cell by cell. An amount may
// differ by a cent: the table model rounds a double, ours the exact decimal.
bool sameDisplayTexts(const QSet<QString> &amounts, bench::QtTableModelPeer::Reader reader)
{
    GridScreen ours;
    plat::RecordsetPtr rs;
    if (!qxfa::XmlToRecordSet(g_answer, rs) || !rs)
        return false;
    ours.ds.setRecordset(rs);
    for (const QString &name : amounts)
        ours.ds.fieldByName(name)->setDisplayFormat(QStringLiteral(",##0.00"));
    bench::QtTableModelPeer peer(reader);
    peer.setAmountFields(amounts);
    if (!peer.load(g_answer) || peer.columnCount() != ours.grid->columns()->count())
        return false;
    for (int r = 0; r < std::min(100, g_rows); ++r) {
        for (int c = 0; c < peer.columnCount(); ++c) {
            const QString mine = ours.grid->columns()->at(c)->displayTextAt(r + 1);
            const QString theirs = peer.data(peer.index(r, c), Qt::DisplayRole).toString();
            const bool amount = amounts.contains(peer.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            const QLocale english(QLocale::English, QLocale::UnitedStates);
            const bool same = mine == theirs
                || (amount && std::abs(english.toDouble(mine) - english.toDouble(theirs)) < 0.0101);
            if (!same) {
                std::fprintf(stderr, "row %d column %d: ours \"%s\", the table model's \"%s\"\n", r + 1, c,
                             qPrintable(mine), qPrintable(theirs));
                return false;
            }
        }
    }
    return true;
}

QSet<QString> amountFields()
{
    QSet<QString> amounts;
    for (const char16_t *name : kAmountFields)
        amounts.insert(QString::fromUtf16(name));
    return amounts;
}

void BM_XmlGridPainted(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<GridScreen>();
        QWidget *viewport = s->grid->viewport();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        bench::coldHeap();
        state.ResumeTiming();

        plat::RecordsetPtr rs;
        if (!qxfa::XmlToRecordSet(g_answer, rs) || !rs)
            state.SkipWithError("the answer did not load");
        s->ds.setRecordset(rs);
        for (const char16_t *name : kAmountFields)
            s->ds.fieldByName(QString::fromUtf16(name))->setDisplayFormat(QStringLiteral(",##0.00"));
        const bool painted = paintedOnce(viewport, counter);

        state.PauseTiming();
        viewport->removeEventFilter(&counter);
        if (s->ds.recordCount() != g_rows)
            state.SkipWithError("the rows did not load");
        else if (!painted)
            state.SkipWithError("the grid was not painted");
        rs.reset();
        s.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Argument 0: the model over QXmlStreamReader; 1: over pugixml.
void BM_QtTableModelPainted(benchmark::State &state)
{
    using Reader = bench::QtTableModelPeer::Reader;
    const Reader reader = state.range(0) == 0 ? Reader::QXmlStream : Reader::Pugixml;
    const QSet<QString> amounts = amountFields();
    static std::map<Reader, bool> same; // checked once, not per repetition
    if (!same.contains(reader))
        same[reader] = sameDisplayTexts(amounts, reader);
    if (!same[reader]) {
        state.SkipWithError("the two lists show different texts");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<bench::QtTableModelPeer>(reader);
        model->setAmountFields(amounts);
        auto view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->resize(kScreenWidth, kScreenHeight);
        view->show();
        QApplication::processEvents();
        QWidget *viewport = view->viewport();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        bench::coldHeap();
        state.ResumeTiming();

        if (!model->load(g_answer))
            state.SkipWithError("the answer did not load");
        const bool painted = paintedOnce(viewport, counter);

        state.PauseTiming();
        viewport->removeEventFilter(&counter);
        if (model->rowCount() != g_rows)
            state.SkipWithError("the rows did not load");
        else if (!painted)
            state.SkipWithError("the view was not painted");
        view.reset();
        model.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_XmlToRecordSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHoldingsPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshRelocate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAllSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBigSelected)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickBigSelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAllColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOfDisplayTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlGridPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtTableModelPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    g_previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    plat::Application platformApp;

    // Repetitions interleaved: the two sides of a ratio then share the machine's busy and
    // quiet moments instead of each having its own.
    if (bench::initialize(argc, argv,
                          {"--benchmark_min_time=0.3", "--benchmark_repetitions=9",
                           "--benchmark_enable_random_interleaving=true"},
                          {"--benchmark_min_time=0.1", "--benchmark_repetitions=5"}))
        g_rows = g_bigRows = 10000;
    benchmark::RegisterBenchmark("BM_PaintHiddenKey", BM_PaintHiddenKey)
        ->Arg(100)
        ->Arg(g_bigRows)
        ->Unit(benchmark::kMicrosecond);

    g_answer = QString::fromUtf8(bench::makeHoldingsAnswer(g_rows));
    g_codeOrderAnswer = QString::fromUtf8(bench::makeHoldingsAnswer(g_rows, 20240102, bench::RowOrder::ByCode));
    g_bigAnswer = g_bigRows == g_rows ? g_answer : QString::fromUtf8(bench::makeHoldingsAnswer(g_bigRows));
    std::printf("rows %d, big list %d, answer %lld characters\n", g_rows, g_bigRows, qint64(g_answer.size()));

    HoldingsService service;
    qxfa::ServiceInstallation installation(&service);
    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_findScreen.reset();
    platformApp.destroyWindows();

    std::printf("best ms: xml_load %.2f, load_holdings_painted %.2f, xml_load_code_order %.2f, "
                "load_holdings_painted_code_order %.2f, refresh_relocate %.2f\n",
                reporter.seconds("BM_XmlToRecordSet/0") * 1e3, reporter.seconds("BM_LoadHoldingsPainted/0") * 1e3,
                reporter.seconds("BM_XmlToRecordSet/1") * 1e3, reporter.seconds("BM_LoadHoldingsPainted/1") * 1e3,
                reporter.seconds("BM_RefreshRelocate") * 1e3);
    bench::printRatio("load_holdings_painted_vs_xml_load",
                      reporter.ratio("BM_LoadHoldingsPainted/0", "BM_XmlToRecordSet/0"), "<=", 1.4);
    bench::printRatio("load_holdings_painted_vs_xml_load_code_order",
                      reporter.ratio("BM_LoadHoldingsPainted/1", "BM_XmlToRecordSet/1"), "<=", 1.4);
    // No target from the issue for the relocation: it should stay well below reading the list.
    bench::printRatio("refresh_relocate_vs_xml_load", reporter.ratio("BM_RefreshRelocate", "BM_XmlToRecordSet/0"), "<=", 0.5);
    std::printf("best ms: xml_grid_painted %.2f, qt_table_model_painted %.2f, pugixml_table_model_painted %.2f\n",
                reporter.seconds("BM_XmlGridPainted") * 1e3, reporter.seconds("BM_QtTableModelPainted/0") * 1e3,
                reporter.seconds("BM_QtTableModelPainted/1") * 1e3);
    bench::printRatio("load_vs_qt_table_model", reporter.ratio("BM_XmlGridPainted", "BM_QtTableModelPainted/0"), "<=", 0.33);
    bench::printRatio("load_vs_pugixml_table_model", reporter.ratio("BM_XmlGridPainted", "BM_QtTableModelPainted/1"), "<=", 0.5);
    const std::string big = std::to_string(g_bigRows);
    std::printf("best ms: refresh_all_selected %.2f, find_all_columns %.2f, indexof_display_texts %.2f, "
                "find_digits_all_columns %.2f, indexof_digits %.2f\n",
                reporter.seconds("BM_RefreshAllSelected") * 1e3, reporter.seconds("BM_FindAllColumns/0") * 1e3,
                reporter.seconds("BM_IndexOfDisplayTexts/0") * 1e3, reporter.seconds("BM_FindAllColumns/1") * 1e3,
                reporter.seconds("BM_IndexOfDisplayTexts/1") * 1e3);
    std::printf("best us: paint_none_selected %.1f, paint_all_selected %.1f, paint_hidden_key_100 %.1f, "
                "paint_hidden_key_big %.1f\n",
                reporter.seconds("BM_PaintBigSelected/0") * 1e6, reporter.seconds("BM_PaintBigSelected/1") * 1e6,
                reporter.seconds("BM_PaintHiddenKey/100") * 1e6, reporter.seconds("BM_PaintHiddenKey/" + big) * 1e6);
    // No target: a figure to watch, the tick and the painted screen with the totals row.
    std::printf("best us: tick_all_selected_with_totals %.1f\n", reporter.seconds("BM_TickBigSelected") * 1e6);
    bench::printRatio("refresh_100k_selected_vs_xml_load",
                      reporter.ratio("BM_RefreshAllSelected", "BM_XmlToRecordSet/0"), "<=", 0.5);
    bench::printRatio("find_all_columns_vs_indexof",
                      reporter.ratio("BM_FindAllColumns/0", "BM_IndexOfDisplayTexts/0"), "<=", 5);
    bench::printRatio("find_digits_all_columns_vs_indexof",
                      reporter.ratio("BM_FindAllColumns/1", "BM_IndexOfDisplayTexts/1"), "<=", 5);
    bench::printRatio("paint_all_selected_vs_none_1m",
                      reporter.ratio("BM_PaintBigSelected/1", "BM_PaintBigSelected/0"), "<=", 1.5);
    bench::printRatio("paint_hidden_key_1m_vs_100",
                      reporter.ratio("BM_PaintHiddenKey/" + big, "BM_PaintHiddenKey/100"), "<=", 1.5);
    return 0;
}
