/*
 * Lists the valuation of a chosen account set, portfolio and day in a list frame. A change in one
 * of the boxes ends in reload; the frame's refresh then calls back loadHoldings, which reads the
 * boxes, asks the service and hands m_holdings to the frame, and rowStyle decides how a row looks.
 * While m_filling is set, the box handlers do nothing, so a choice made in several steps costs one
 * listing. Portfolio codes belong to one account set, so the second box must be refilled after the
 * set changes and before the listing.
 */
#include "fundhost/app/ValuationWindow.h"

#include "fundhost/app/FilterBar.h"
#include "fundhost/app/HostCall.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "module/host/HostHelpers.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/features/PrintFeature.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolBar.h"

#include <QVBoxLayout>

namespace fundhost::app {

namespace {

// The format does double duty: buildFrame aligns a column right when it has one, and loadHoldings
// gives it to the field. A number left with a null format would stand on the left like a text.
struct ColumnDef {
    const char16_t *field;
    const char16_t *spec;     // a column description for the frame
    const char16_t *format;   // numbers: the display format; null for a text
};

// The first three entries are the ones kFrozenColumns keeps in view; an entry put before them
// needs that count changed too.
const ColumnDef kColumns[] = {
    {u"vc_zhbm", u"Width=64;Title=组合编码", nullptr},
    {u"vc_zqdm", u"Width=70;Title=证券代码", nullptr},
    {u"vc_zqjc", u"Width=100;Title=证券名称", nullptr},
    {u"l_sclb", u"Width=60;Title=市场", nullptr},
    {u"l_tzlx", u"Width=110;Title=投资类型", nullptr},
    {u"EN_QUANTITY", u"Width=96;Title=数量", u",##0.00"},
    {u"en_dwcb", u"Width=76;Title=单位成本", u",##0.0000"},
    {u"en_ybcb", u"Width=110;Title=成本", u",##0.00"},
    {u"en_sj", u"Width=76;Title=市价", u",##0.0000"},
    {u"en_sz", u"Width=110;Title=市值", u",##0.00"},
    {u"en_gzzz", u"Width=100;Title=估值增值", u",##0.00"},
    {u"en_cbzb", u"Width=80;Title=成本占比(%)", u"0.00"},
    {u"en_szzb", u"Width=80;Title=市值占比(%)", u"0.00"},
    {u"vc_jsbz", u"Width=48;Title=币种", nullptr},
    {u"vc_tpxx", u"Width=100;Title=停牌信息", nullptr},
};
// 组合编码, 证券代码 and 证券名称 stay in view while the amounts scroll.
constexpr int kFrozenColumns = 3;

// The answer's kinds of rows (l_hjlx).
enum RowKind { Holding = 0, Total = 3 };
// Three places depend on this field: loadHoldings drops the Total rows at the end by it, the
// totals row skips the sums by it, and rowStyle makes bold whatever is not Holding, so other kinds
// of sums need no name in RowKind.
const QString kKindField = QStringLiteral("l_hjlx");
const QString kNoteField = QStringLiteral("vc_tpxx");
// Compared as a whole with the row's note, so it must match the service's text exactly; a note
// with anything added would not be marked.
const QString kNoPrice = QStringLiteral("无行情");
// Holdings without a price that day: carried at cost, to be looked at.
const QColor kNoPriceBackground(0xff, 0xf2, 0xc0);

QString dayText(double day)
{
    return plat::fromDayNumber(day).date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ValuationWindow::ValuationWindow(QObject *owner, bool listNow) : plat::Form(owner)
{
    setObjectName(QStringLiteral("ValuationWindow"));
    setCaption(QString::fromUtf16(Caption));
    setFormFont(plat::makeFont(QStringLiteral("宋体"), 12));
    setClientSize(plat::Screen::scaled(1180), plat::Screen::scaled(680));

    m_holdings = new plat::DataSet(this);
    m_holdings->setObjectName(QStringLiteral("adodsHoldings"));
    m_frame = new duredoz::TBaseListFrame(this);
    m_frame->setObjectName(QStringLiteral("HoldingsFrame"));
    m_frame->SetExportEnabled(true);
    m_frame->SetCopyRowsEnabled(true);
    auto *printing = m_frame->Feature<duredoz::listframe::TPrintFeature>();
    printing->setEnabled(true);
    printing->setTitle(QString::fromUtf16(Caption));

    m_toolBar = new plat::ToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setImages(m_frame->ImageList());
    for (plat::Action *a : {m_frame->acRefresh(), m_frame->acFind(), m_frame->acExport(), printing->printAction(),
                            printing->previewAction(), printing->pdfAction()})
        m_toolBar->addButton(QString(), a);
    m_toolBar->addSeparator(8);
    m_toolBar->addButton(QString(), m_frame->acClose());

    auto *filter = new FilterBar(this);
    m_accountSets = filter->addChoice(QStringLiteral("帐套选择："), QStringLiteral("cbbZT"), 200);
    m_portfolios = filter->addChoice(QStringLiteral("投资组合："), QStringLiteral("cbbZH"), 160);
    m_date = filter->addDate(QStringLiteral("估值日期："), QStringLiteral("dtpGzrq"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolBar);
    column->addWidget(filter);
    column->addWidget(m_frame, 1);

    // Must come before the first reload: it binds m_holdings and loadHoldings to the frame,
    // without which a refresh would have nothing to call.
    buildFrame();

    m_filling = true;
    duredoz::FillDictionary(QStringLiteral("用户账套"), m_accountSets->Values(), m_accountSets->Items());
    // Without account sets nothing is selected (-1), since index 0 would point into an empty list.
    m_accountSets->SetItemIndex(m_accountSets->Items().isEmpty() ? -1 : 0);
    m_date->setDate(duredoz::GetWorkDate());
    fillPortfolios();
    m_filling = false;

    if (listNow)
        reload();
    m_frame->bringToFront();
    // Connected only after the first filling and listing, so that the constructor lists at most
    // once, and not at all when listNow is false.
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        // Refilling the portfolios changes the second box's selection; its handler would list a
        // first time, and the reload below a second time.
        m_filling = true;
        fillPortfolios();
        m_filling = false;
        reload();
    });
    connect(m_portfolios, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            reload();
    });
    connect(m_date, &plat::DateTimePicker::changed, this, [this] {
        if (!m_filling)
            reload();
    });
}

ValuationWindow::~ValuationWindow() = default;

void ValuationWindow::buildFrame()
{
    duredoz::TBaseListFrame *f = m_frame;
    f->dsData()->setDataSet(m_holdings);
    f->SetLookField(QStringLiteral("vc_key"));
    f->SetSortEnabled(true);
    // A title click sorts the holdings within their portfolio and investment type: each
    // group's subtotals stay under it.
    f->SetSortGroupFields(QStringLiteral("l_zbh,l_hjlx"));
    f->SetColVisibility(true);
    f->SetFindEnabled(true);
    for (plat::Action *a : {f->acAdd(), f->acEdit(), f->acDel()})
        a->setVisible(false);
    for (const ColumnDef &c : kColumns) {
        plat::ColumnEh *column = f->FindColumn(QString::fromUtf16(c.field), true);
        f->ApplyColumnSpec(column, QString::fromUtf16(c.spec));
        column->setAlignment((c.format ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // The rows hold codes for these two columns; the dictionary's codes go to keyList and its
    // texts to pickList, in the same order of arguments as for the account sets. The column is
    // used unchecked because both fields stand in kColumns and were handled by the loop above.
    for (auto [field, dictionary] : {std::pair(u"l_sclb", u"交易市场"), std::pair(u"l_tzlx", u"投资类型")}) {
        plat::ColumnEh *c = f->FindColumn(QString::fromUtf16(field), false);
        duredoz::FillDictionary(QString::fromUtf16(dictionary), *c->keyList(), *c->pickList());
    }
    f->DBGridEh1()->setFrozenCols(kFrozenColumns);
    f->SetOnRowStyle(duredoz::TRowStyleEvent(this, &ValuationWindow::rowStyle));
    f->SetOnRefresh(duredoz::TRefreshEvent(this, &ValuationWindow::loadHoldings));
    // Totals of the holdings per currency; the subtotal rows are sums already.
    f->SetTotalFields(QStringLiteral("en_ybcb,en_sz,en_gzzz"));
    f->SetTotalCurrencyField(QStringLiteral("vc_jsbz"));
    // Holdings of 100 and 200 with their subtotal row of 300 would otherwise add up to 600.
    f->SetTotalSkipField(kKindField);
    f->SetTotalsEnabled(true);
    f->SetColMoveEnabled(true);
    // A kept column layout is found by this key; another text here would leave the users' layouts
    // unused.
    f->SetLayoutKey(QStringLiteral("ValuationWindow/Holdings"));
}

// Changes the selection of the portfolios box, so each caller sets m_filling around it to keep the
// box's handler from listing.
void ValuationWindow::fillPortfolios()
{
    m_portfolios->Items().clear();
    m_portfolios->Values().clear();
    // Items and Values run in parallel: entry 0 is "<全部>" with an empty code, and every later
    // entry must be added to both, or a selected text would stand for another portfolio's code.
    m_portfolios->Items().add(QStringLiteral("<全部>"));
    m_portfolios->Values().add(QString());
    // Text that is not a number gives 0; the service is then not asked and "<全部>" remains the only
    // entry.
    const int fundId = m_accountSets->Value().toString().toInt();
    if (fundId > 0) {
        const plat::RecordsetPtr rs = callForRows(QString::fromUtf16(PortfoliosMethod),
                                                  QStringLiteral("<Param FundID=\"%1\" />").arg(fundId),
                                                  QString::fromUtf16(Caption));
        if (rs) {
            const int type = rs->fieldIndex(u"VC_ZTLX"), code = rs->fieldIndex(u"VC_CODE"),
                      name = rs->fieldIndex(u"VC_NAME");
            // Record positions count from 1, unlike the boxes' indexes, which count from 0.
            for (int p = 1; p <= rs->recordCount(); ++p) {
                if (rs->valueAt(p, type).toInt64() != 3) // portfolios only, not the set itself
                    continue;
                const QString c = rs->valueAt(p, code).toString();
                m_portfolios->Items().add(QStringLiteral("%1 %2").arg(c, rs->valueAt(p, name).toString()));
                m_portfolios->Values().add(c);
            }
        }
    }
    m_portfolios->SetItemIndex(0);
}

bool ValuationWindow::choose(int fundId, const QString &combi, double day, QString *error)
{
    // The box keeps the ids as text, so 12 is looked up as "12". An unknown id gives -1 and is
    // refused before anything is touched.
    const int set = int(m_accountSets->Values().indexOf(QString::number(fundId)));
    if (set < 0) {
        *error = QStringLiteral("账套 %1 不存在，或当前用户无权使用").arg(fundId);
        return false;
    }
    m_filling = true;
    // The codes of a set are known only once its portfolios are in the box, so the set has to be
    // switched before combi can be checked; the old index is kept for a refusal.
    const int before = m_accountSets->ItemIndex();
    m_accountSets->SetItemIndex(set);
    fillPortfolios();
    // An empty code means entry 0, "<全部>"; a code the set does not have gives -1.
    const int portfolio = combi.isEmpty() ? 0 : int(m_portfolios->Values().indexOf(combi));
    if (portfolio < 0) {
        m_accountSets->SetItemIndex(before);
        fillPortfolios();
        m_filling = false;
        *error = QStringLiteral("账套 %1 中没有投资组合 %2").arg(fundId).arg(combi);
        return false;
    }
    m_portfolios->SetItemIndex(portfolio);
    m_date->setDate(day);
    m_filling = false;
    reload();
    // Says that the choice was valid; reload returns nothing, so a listing the service refused is
    // not told here.
    return true;
}

void ValuationWindow::reload()
{
    m_frame->RefreshCurrent();
}

void ValuationWindow::loadHoldings(plat::DataSet *&dataSet)
{
    const int fundId = m_accountSets->Value().toString().toInt();
    // No account set chosen: the service is not asked and dataSet stays as the frame passed it.
    if (fundId <= 0)
        return;
    const QString combi = m_portfolios->Value().toString();
    // Cuts off the time of day, so that the service is asked for a whole day: 45000.75 becomes
    // 45000.
    const double day = qxfa::Trunc(m_date->date());
    // The code is free text inside a quoted attribute, so it is escaped: a quote or an ampersand
    // in it would break the parameter. The two numbers need no escaping.
    const QString param = QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />")
                              .arg(fundId)
                              .arg(combi.toHtmlEscaped())
                              .arg(day);
    const plat::RecordsetPtr rs = callForRows(QString::fromUtf16(ListMethod), param, QString::fromUtf16(Caption));
    if (!rs)
        return; // the list keeps what it showed
    // The totals per currency stand in the totals row, which adds the holdings up again.
    if (const int kind = rs->fieldIndex(kKindField); kind >= 0)
        for (rs->moveLast(); !rs->eof() && !rs->bof() && rs->value(kind).toInt64() == Total; rs->moveLast())
            rs->deleteCurrent();
    // The loop above takes Total rows off the end one by one until the last row is of another kind
    // or none is left. That leaves the cursor at the end, so it is put back to the start for the
    // list.
    rs->moveFirst();

    // Built only after the service has answered, so that the window's title, the export title and
    // the print details name what is listed, and not a choice whose listing was refused.
    m_scope = QStringLiteral("%1，%2，估值日期 %3")
                  .arg(m_accountSets->currentText(), combi.isEmpty() ? QStringLiteral("全部组合") : m_portfolios->currentText(),
                       dayText(day));
    setCaption(QStringLiteral("%1 — %2").arg(QString::fromUtf16(Caption), m_scope));
    m_frame->SetExportTitle(QStringLiteral("%1：%2").arg(QString::fromUtf16(Caption), m_scope));
    m_frame->Feature<duredoz::listframe::TPrintFeature>()->setDetails(
        {QStringLiteral("账套：%1").arg(m_accountSets->currentText()),
         QStringLiteral("组合：%1").arg(combi.isEmpty() ? QStringLiteral("全部") : m_portfolios->currentText()),
         QStringLiteral("估值日期：%1").arg(dayText(day))});
    // rowStyle knows a record set by its address alone, and a new one may get the address of one
    // already freed. Forgetting it here makes rowStyle look up its columns again.
    m_styled = nullptr;
    m_holdings->setRecordset(rs);
    // Done after setRecordset, so that the fields of this answer get the formats; a field the
    // answer lacks is passed over.
    for (const ColumnDef &c : kColumns)
        if (c.format)
            if (plat::Field *f = m_holdings->findField(QString::fromUtf16(c.field)))
                f->setDisplayFormat(QString::fromUtf16(c.format));
    dataSet = m_holdings;
}

void ValuationWindow::rowStyle(const plat::Recordset &rows, int position, duredoz::TRowStyle &style)
{
    // Runs for single rows, so the two field lookups by name are made once per record set and
    // kept.
    if (&rows != m_styled) {
        m_styled = &rows;
        m_kindColumn = rows.fieldIndex(kKindField);
        m_noteColumn = rows.fieldIndex(kNoteField);
    }
    // Without the kind field sums and holdings cannot be told apart, so no row is styled.
    if (m_kindColumn < 0)
        return;
    // The kind is tested first, so the no-price colour goes to holdings only: a sum row becomes
    // bold whatever its note says.
    if (rows.valueAt(position, m_kindColumn).toInt64() != Holding)
        style.Bold = true;
    else if (m_noteColumn >= 0 && rows.valueAt(position, m_noteColumn).toString() == kNoPrice)
        style.Background = kNoPriceBackground;
}

} // namespace fundhost::app
