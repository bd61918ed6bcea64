/*
 * Shows the transfers of an account set and a range of dates in an upper list, and the lines and
 * history of the current one below it. A filter change goes through reloadJournal() to the frame,
 * which calls loadJournal() back for the rows; a move in the list starts a short timer, which ends
 * in openTransfer() and loadLines(). Two pieces of state tie this together: m_opened, the transfer
 * whose lines are wanted, and m_states, the state code of each listed transfer, from which the
 * check and undo commands are enabled. Those commands send one service call per transfer and
 * collect the refusals. The constructor's order matters: frames, then the red entries' actions,
 * then the tool bar, then columns, and the first listing last but for the filter's connections.
 */
#include "fundhost/app/JournalWindow.h"

#include "fundhost/app/FilterBar.h"
#include "fundhost/app/HostCall.h"
#include "fundhost/app/JournalRedEntries.h"
#include "fundhost/app/TransferHistoryPanel.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/TVariantList.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/host/HostHelpers.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/features/PrintFeature.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolBar.h"

#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace fundhost::app {

namespace {

// The 状态 codes the journal answers with (新增, 删除 in the frame's captions): the frame
// draws every code but 0 in red.
enum State { Verified = 0, Unverified = 1, Reversed = 3 };

// The kind decides two things: Amount and Number are right-aligned by addColumns(), and Amount
// alone gets the two-decimal format from formatAmounts(). The field must be named as the service's
// rows name it, since formats and captions are looked up by that name.
struct ColumnDef {
    const char16_t *field;
    const char16_t *spec; // a column description for the frame
    enum Kind { Text, Amount, Number } kind = Text; // amounts and numbers right-aligned
};

// The journal's own columns, in their order; the frame adds the check boxes, 状态, 修改人
// and 复核人. The times follow 修改人 and 复核人.
const ColumnDef kJournalColumns[] = {
    {u"l_id", u"Width=56;Title=调出编号", ColumnDef::Number},
    {u"d_ywrq", u"Width=78;Title=业务日期"},
    {u"vc_fund_zc", u"Width=150;Title=划出帐套"},
    {u"vc_zhbm", u"Width=64;Title=组合编码"},
    {u"vc_zhmc", u"Width=96;Title=组合名称"},
    {u"vc_fund_zr", u"Width=150;Title=划入帐套"},
    {u"l_jgtype", u"Width=60;Title=价格模式"},
    {u"l_lines", u"Width=56;Title=笔数", ColumnDef::Number},
    {u"vc_hj", u"Width=190;Title=金额合计", ColumnDef::Number},
    {u"vc_zt", u"Width=60;Title=处理状态"},
};
// vc_cx has to be among these columns, because JournalRedEntries::attach() looks it up to colour
// it and skips it when it is absent.
const ColumnDef kJournalTimes[] = {
    {u"d_make", u"Width=130;Title=调出时间"},
    {u"d_verify", u"Width=130;Title=复核时间"},
    {u"VC_CXR", u"Width=60;Title=撤销人"},
    {u"d_undo", u"Width=130;Title=撤销时间"},
    {u"vc_cx", u"Width=200;Title=冲销"},
};

// The Amount fields here are also the ones totalled in buildLinesFrame() and shown in red when
// negative by JournalRedEntries::attach(). A new amount column has to be added in those two lists
// as well.
const ColumnDef kLineColumns[] = {
    {u"vc_zqdm", u"Width=68;Title=证券代码"},
    {u"vc_zqjc", u"Width=90;Title=证券名称"},
    {u"l_sclb", u"Width=60;Title=市场类别"},
    {u"l_tzlx", u"Width=110;Title=投资类型"},
    {u"EN_QUANTITY", u"Width=90;Title=数量", ColumnDef::Amount},
    {u"en_ybcb", u"Width=100;Title=成本", ColumnDef::Amount},
    {u"en_yblx", u"Width=84;Title=应收利息", ColumnDef::Amount},
    {u"en_ybzyj", u"Width=84;Title=利息调整", ColumnDef::Amount},
    {u"en_ybgzzz", u"Width=90;Title=公允价值变动", ColumnDef::Amount},
    {u"en_value", u"Width=100;Title=调出金额", ColumnDef::Amount},
    {u"vc_jsbz", u"Width=60;Title=结算币种"},
};

// Thousands grouped and two decimals: 1234.5 shows as 1,234.50 and zero as 0.00.
const QString kAmountFormat = QStringLiteral(",##0.00");

void addColumns(duredoz::TBaseListFrame *frame, const ColumnDef *begin, const ColumnDef *end)
{
    // `end` is one past the last entry, as std::end() gives it. The true passed to FindColumn()
    // asks for a column that may not exist yet; the lookups elsewhere pass false and check for
    // null.
    for (const ColumnDef *c = begin; c != end; ++c) {
        plat::ColumnEh *column = frame->FindColumn(QString::fromUtf16(c->field), true);
        frame->ApplyColumnSpec(column, QString::fromUtf16(c->spec));
        if (c->kind != ColumnDef::Text)
            column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// A column showing captions for codes.
void setCaptions(duredoz::TBaseListFrame *frame, const QString &field, const QStringList &codes,
                 const QStringList &captions)
{
    // Codes and captions are paired by position, so both lists need the same length and order: "1"
    // at place 0 goes with the first caption. Alignment is set to the left, as the cell now shows
    // words.
    if (plat::ColumnEh *c = frame->FindColumn(field, false)) {
        c->keyList()->assign(codes);
        c->pickList()->assign(captions);
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void setCaptionsFrom(duredoz::TBaseListFrame *frame, const QString &field, const QString &dictionary)
{
    // The column must have been added before, or nothing happens. Keys and captions come from the
    // named dictionary, paired by position as in setCaptions().
    if (plat::ColumnEh *c = frame->FindColumn(field, false)) {
        duredoz::FillDictionary(dictionary, *c->keyList(), *c->pickList());
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// A read-only list: nothing is added, edited or deleted here.
void hideEditing(duredoz::TBaseListFrame *frame)
{
    for (plat::Action *a : {frame->acAdd(), frame->acEdit(), frame->acDel()})
        a->setVisible(false);
}

QString transferParam(qint64 id)
{
    return QStringLiteral("<Param TransferID=\"%1\" />").arg(id);
}

// Run after setRecordset(), on the fields the data set then has. vc_hj is marked Number and so is
// left out here: its figures are in the separate en_hj_ fields, which loadJournal() formats
// itself.
void formatAmounts(plat::DataSet *ds, const ColumnDef *begin, const ColumnDef *end)
{
    for (const ColumnDef *c = begin; c != end; ++c)
        if (c->kind == ColumnDef::Amount)
            if (plat::Field *f = ds->findField(QString::fromUtf16(c->field)))
                f->setDisplayFormat(kAmountFormat);
}

QString dayText(double day)
{
    return plat::fromDayNumber(day).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// 金额合计 as numbers, a field per currency: what its totals and its export add up.
const QString kTotalsPrefix = QStringLiteral("en_hj_");
// The grey of a reversed transfer, which is done with: neither red nor the black of a live one.
const QColor kReversedColor(128, 128, 128);

duredoz::listframe::TPrintFeature *printingOf(duredoz::TBaseListFrame *frame)
{
    return frame->Feature<duredoz::listframe::TPrintFeature>();
}

// Brings a frame to the front when its grid takes the focus, so that F5, Enter and Ctrl+F
// act on the list the operator is in.
class FrontOnFocus : public QObject {
public:
    FrontOnFocus(duredoz::TBaseListFrame *frame, QObject *parent) : QObject(parent), m_frame(frame) {}
    // Bringing the frame to the front can move the focus and so send another FocusIn to the grid;
    // m_inFront stops that from starting over. The event is passed on to the base class, so the
    // grid still handles its focus as usual.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn && !m_inFront) {
            m_inFront = true;
            m_frame->bringToFront();
            m_inFront = false;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    duredoz::TBaseListFrame *m_frame;
    bool m_inFront = false;
};

} // namespace

JournalWindow::JournalWindow(QObject *owner) : plat::Form(owner)
{
    setObjectName(QStringLiteral("JournalWindow"));
    setCaption(QStringLiteral("调出记录"));
    setFormFont(plat::makeFont(QStringLiteral("宋体"), 12));
    setClientSize(plat::Screen::scaled(1100), plat::Screen::scaled(680));

    // The data sets are children of the window, so the pointers to them held by the frames and by
    // the colouring handlers stay good while the window lives.
    m_journal = new plat::DataSet(this);
    m_journal->setObjectName(QStringLiteral("adodsJournal"));
    m_lines = new plat::DataSet(this);
    m_lines->setObjectName(QStringLiteral("adodsLines"));

    m_journalFrame = new duredoz::TBaseListFrame(this);
    m_journalFrame->setObjectName(QStringLiteral("JournalFrame"));
    m_linesFrame = new duredoz::TBaseListFrame(this);
    m_linesFrame->setObjectName(QStringLiteral("LinesFrame"));
    // What operators expect of every list: exporting it and copying rows (the tool bar
    // exports the journal), then totals and kept columns once the columns are made.
    for (duredoz::TBaseListFrame *f : {m_journalFrame, m_linesFrame}) {
        f->SetExportEnabled(true);
        f->SetCopyRowsEnabled(true);
        f->Feature<duredoz::listframe::TPrintFeature>()->setEnabled(true);
    }

    // Needs m_journalFrame, in whose action list it makes its actions, and must come before the
    // tool bar, which shows the reverse action.
    m_redEntries = new JournalRedEntries(this);

    m_toolBar = new plat::ToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setImages(m_journalFrame->ImageList());
    for (plat::Action *a : {m_journalFrame->acRefresh(), m_journalFrame->acOpen(), m_journalFrame->acVerify(),
                            m_journalFrame->acUnVerify(), m_journalFrame->acUndo(), m_redEntries->reverseAction(),
                            m_journalFrame->acFind(), m_journalFrame->acExport()})
        m_toolBar->addButton(QString(), a);
    const auto *printing = m_journalFrame->Feature<duredoz::listframe::TPrintFeature>();
    for (plat::Action *a : {printing->printAction(), printing->previewAction(), printing->pdfAction()})
        m_toolBar->addButton(QString(), a);
    m_toolBar->addSeparator(8);
    m_toolBar->addButton(QString(), m_journalFrame->acClose());

    auto *filter = new FilterBar(this);
    m_accountSets = filter->addChoice(QStringLiteral("帐套选择："), QStringLiteral("cbbZT"), 200);
    m_beginDate = filter->addDate(QStringLiteral("业务日期："), QStringLiteral("dtpBegin"));
    m_endDate = filter->addDate(QStringLiteral("至"), QStringLiteral("dtpEnd"));

    auto *linesPanel = new QWidget(this);
    auto *linesColumn = new QVBoxLayout(linesPanel);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(0);
    m_linesCaption = new QLabel(linesPanel);
    m_linesCaption->setObjectName(QStringLiteral("lblLines"));
    m_linesCaption->setContentsMargins(plat::Screen::scaled(6), plat::Screen::scaled(4), 0, plat::Screen::scaled(4));
    linesColumn->addWidget(m_linesCaption);
    // The opened transfer's history beside its lines.
    m_history = new TransferHistoryPanel(linesPanel);
    auto *linesAndHistory = new QSplitter(Qt::Horizontal, linesPanel);
    linesAndHistory->addWidget(m_linesFrame);
    linesAndHistory->addWidget(m_history);
    // Extra width is shared 3 to 2 between the lines and the history: of 500 more pixels, the
    // lines get 300.
    linesAndHistory->setStretchFactor(0, 3);
    linesAndHistory->setStretchFactor(1, 2);
    linesAndHistory->setChildrenCollapsible(false);
    linesColumn->addWidget(linesAndHistory, 1);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_journalFrame);
    m_splitter->addWidget(linesPanel);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setChildrenCollapsible(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolBar);
    column->addWidget(filter);
    column->addWidget(m_splitter, 1);

    // attach() looks up columns by name in both frames and skips those it does not find, so with
    // the order changed the red ink would be missing without an error.
    buildJournalFrame();
    buildLinesFrame();
    m_redEntries->attach();

    // The choice for all account sets goes in front of both lists at the same place, so that
    // captions and values still match by position. Its value "0" is the FundID that loadJournal()
    // sends for it.
    duredoz::FillDictionary(QStringLiteral("用户账套"), m_accountSets->Values(), m_accountSets->Items());
    m_accountSets->Items().insert(0, QStringLiteral("<全部>"));
    m_accountSets->Values().insert(0, QStringLiteral("0"));
    m_accountSets->SetItemIndex(0);
    const double workDate = duredoz::GetWorkDate();
    m_endDate->setDate(workDate);
    // Starts on the last 30 days: a working date of 45030 lists 45000 to 45030. The filter's
    // signals are not connected yet, so setting these values lists nothing.
    m_beginDate->setDate(workDate - 30);

    // The lines follow the current transfer, once the operator stops moving through the list.
    m_followLines = new QTimer(this);
    // Starting a running timer begins its 150 ms again, so holding an arrow key down over twenty
    // rows loads the lines once, for the row where the movement stops.
    m_followLines->setSingleShot(true);
    m_followLines->setInterval(150);
    connect(m_followLines, &QTimer::timeout, this, &JournalWindow::followCurrentTransfer);
    // Both signals are needed: one tells of a move to another record, the other of new data, after
    // which the same row may have a new state and more history.
    connect(m_journalFrame->dsData(), &plat::DataSource::recordChanged, m_followLines, qOverload<>(&QTimer::start));
    connect(m_journalFrame->dsData(), &plat::DataSource::dataChanged, m_followLines, qOverload<>(&QTimer::start));

    // The first listing comes before the filter is connected, with the account set and both dates
    // in place.
    reloadJournal();
    m_journalFrame->bringToFront();
    // Every change of the filter lists again.
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, &JournalWindow::reloadJournal);
    connect(m_beginDate, &plat::DateTimePicker::changed, this, &JournalWindow::reloadJournal);
    connect(m_endDate, &plat::DateTimePicker::changed, this, &JournalWindow::reloadJournal);
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::buildJournalFrame()
{
    duredoz::TBaseListFrame *f = m_journalFrame;
    f->dsData()->setDataSet(m_journal);
    // l_id is the key for everything keyed here: what GetCurrentKey() and the selection hold, what
    // the action handlers receive, and what JournalRedEntries passes to RefreshData() to stand on
    // an entry.
    f->SetLookField(QStringLiteral("l_id"));
    f->SetSortEnabled(true);
    f->SetColVisibility(true);
    f->SetFindEnabled(true);
    // With several transfers selectable, targets() works on the selection and not just on the
    // current row.
    f->SetMultiSelect(true);
    hideEditing(f);
    addColumns(f, std::begin(kJournalColumns), std::end(kJournalColumns));
    setCaptions(f, QStringLiteral("l_jgtype"), {QStringLiteral("1"), QStringLiteral("2")},
                {QStringLiteral("按市值"), QStringLiteral("按成本")});
    f->SetVerifyModes({duredoz::vmUndo, duredoz::vmUnVerify});
    // 状态 reads 新增 for a transfer awaiting its check, 删除 for a reversed one; a
    // verified one has none.
    f->SetVerifyEnabled(true);
    addColumns(f, std::begin(kJournalTimes), std::end(kJournalTimes));
    // The one who made the transfer, and the one who reversed it, by name as the verifier.
    if (plat::ColumnEh *maker = f->FindColumn(QStringLiteral("VC_MAKER"), false))
        maker->title()->setCaption(QStringLiteral("制单人"));
    setCaptionsFrom(f, QStringLiteral("VC_CXR"), QStringLiteral("用户列表"));
    // Overrides the frame's red for this one code; an unverified transfer stays red, and a
    // verified one, code 0, is not coloured by state.
    f->SetStatusFontColor(Reversed, kReversedColor);
    // 选择, 状态 and 调出编号 stay in view while the rest scrolls, and on every printed page.
    f->DBGridEh1()->setFrozenCols(3);

    // From here on the frame calls back for its rows and actions. The handlers that act on
    // transfers return whether at least one of them changed.
    f->SetOnRefresh(duredoz::TRefreshEvent(this, &JournalWindow::loadJournal));
    f->SetOnOpenNode(duredoz::TEditNodeEvent(this, &JournalWindow::openTransfer));
    f->SetOnVerifyNode(duredoz::TEditNodeEvent(this, &JournalWindow::verifyTransfers));
    f->SetOnUnVerifyNode(duredoz::TEditNodeEvent(this, &JournalWindow::unVerifyTransfers));
    f->SetOnUndoNode(duredoz::TEditNodeEvent(this, &JournalWindow::undoTransfers));
    // The frame only shows these three; which transfers they apply to is ours to say.
    f->acVerify()->setOnUpdate(plat::Action::Handler(this, &JournalWindow::updateVerify));
    f->acUnVerify()->setOnUpdate(plat::Action::Handler(this, &JournalWindow::updateUnVerify));
    f->acUndo()->setOnUpdate(plat::Action::Handler(this, &JournalWindow::updateUndo));
    // The filter object belongs to the window and watches the grid, which is where the focus
    // arrives, not the frame around it.
    f->DBGridEh1()->installEventFilter(new FrontOnFocus(f, this));
    // 金额合计 totals per currency, from its numbers.
    f->SetCurrencyAmountFields(QStringLiteral("vc_hj"), kTotalsPrefix);
    f->SetTotalFields(QStringLiteral("l_lines,vc_hj"));
    f->SetTotalsEnabled(true);
    f->SetColMoveEnabled(true);
    f->SetLayoutKey(QStringLiteral("JournalWindow/Journal"));
}

void JournalWindow::buildLinesFrame()
{
    duredoz::TBaseListFrame *f = m_linesFrame;
    f->dsData()->setDataSet(m_lines);
    f->SetLookField(QStringLiteral("l_id"));
    f->SetSortEnabled(true);
    f->SetColVisibility(true);
    f->SetFindEnabled(true);
    // No multi-selection and no check boxes here: the lines are for viewing, and the commands work
    // on whole transfers.
    hideEditing(f);
    addColumns(f, std::begin(kLineColumns), std::end(kLineColumns));
    setCaptionsFrom(f, QStringLiteral("l_sclb"), QStringLiteral("交易市场"));
    setCaptionsFrom(f, QStringLiteral("l_tzlx"), QStringLiteral("投资类型"));
    f->SetOnRefresh(duredoz::TRefreshEvent(this, &JournalWindow::loadLines));
    f->DBGridEh1()->installEventFilter(new FrontOnFocus(f, this));
    f->SetTotalFields(QStringLiteral("EN_QUANTITY,en_ybcb,en_yblx,en_ybzyj,en_ybgzzz,en_value"));
    f->SetTotalCurrencyField(QStringLiteral("vc_jsbz")); // amounts never add across currencies
    f->SetTotalsEnabled(true);
    f->SetColMoveEnabled(true);
    // A key of its own, apart from the journal's, so that the two lists' layouts do not mix.
    f->SetLayoutKey(QStringLiteral("JournalWindow/Lines"));
    // Nothing is opened yet, so the caption starts with the prompt. The label has to exist by now,
    // which is why the constructor makes the lines panel first.
    showNoLines();
}

// Resets the caption and the export and print titles together, so that an export or a printout
// does not carry the name of the transfer shown before. It does not close the rows;
// followCurrentTransfer() does that beforehand.
void JournalWindow::showNoLines()
{
    m_linesCaption->setText(QStringLiteral("调出明细：在上面的列表中选择一笔调出，查看其明细"));
    m_linesFrame->SetExportTitle(QStringLiteral("调出明细"));
    printingOf(m_linesFrame)->setTitle(QStringLiteral("调出明细"));
    printingOf(m_linesFrame)->setDetails({});
}

// Sets the whole filter from outside. `error` must point to a string, as it is written without a
// check when the account set is not found; the filter and the list are then unchanged.
bool JournalWindow::choose(int fundId, double from, double to, QString *error)
{
    // Finds the row by the id as text: with values "0", "12", "15", account set 15 is row 2. 0
    // means all sets and is row 0, where the constructor put it; an id not in the list gives -1.
    const int set = fundId == 0 ? 0 : int(m_accountSets->Values().indexOf(QString::number(fundId)));
    if (set < 0) {
        *error = QStringLiteral("账套 %1 不存在，或当前用户无权使用").arg(fundId);
        return false;
    }
    // One listing for the three changes.
    const QSignalBlocker sets(m_accountSets), begin(m_beginDate), end(m_endDate);
    m_accountSets->SetItemIndex(set);
    m_beginDate->setDate(from);
    m_endDate->setDate(to);
    // Must be called here, because the blocked signals would otherwise have done it.
    reloadJournal();
    return true;
}

// Goes through the frame and does not call loadJournal() itself: the frame calls that back as its
// refresh handler and then restores the current row.
void JournalWindow::reloadJournal()
{
    // As F5 does: back to the current transfer, which is selected when nothing else is.
    m_journalFrame->RefreshCurrent();
}

// `dataSet` is set on success alone, at the very end. Returning earlier leaves it as the frame
// passed it, along with the caption, the titles and m_states, so that these still describe the
// rows on view.
void JournalWindow::loadJournal(plat::DataSet *&dataSet)
{
    const int fundId = m_accountSets->Value().toString().toInt();
    // The dates go as whole day numbers, without a time of day.
    const QString param = QStringLiteral("<Param FundID=\"%1\" BeginDate=\"%2\" EndDate=\"%3\" />")
                              .arg(fundId)
                              .arg(qxfa::Trunc(m_beginDate->date()))
                              .arg(qxfa::Trunc(m_endDate->date()));
    const plat::RecordsetPtr rs = callForRows(QString::fromUtf16(ListMethod), param, QStringLiteral("调出记录"));
    if (!rs)
        return; // the list keeps what it showed
    const QString scope = QStringLiteral("%1，%2 至 %3")
                              .arg(fundId == 0 ? QStringLiteral("全部账套") : m_accountSets->currentText(),
                                   dayText(m_beginDate->date()), dayText(m_endDate->date()));
    setCaption(QStringLiteral("调出记录 — %1").arg(scope));
    m_journalFrame->SetExportTitle(QStringLiteral("调出记录：%1").arg(scope));
    printingOf(m_journalFrame)->setTitle(QStringLiteral("调出记录"));
    printingOf(m_journalFrame)->setDetails(
        {QStringLiteral("账套：%1").arg(fundId == 0 ? QStringLiteral("全部") : m_accountSets->currentText()),
         QStringLiteral("业务日期：%1 至 %2").arg(dayText(m_beginDate->date()), dayText(m_endDate->date()))});
    // Rebuilt from the same rows that are about to be shown, so that the state of a selected
    // transfer can be looked up without moving the journal off its current record. Ids of the
    // former listing are dropped.
    m_states.clear();
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        m_states.insert(rs->value(u"l_id").toInt64(), int(rs->value(u"L_XGBZ").toInt64()));
    m_journal->setRecordset(rs);
    formatAmounts(m_journal, std::begin(kJournalColumns), std::end(kJournalColumns));
    // There is one such field per currency, so their names are not known beforehand; they are
    // found by the prefix, in upper or lower case.
    for (int i = 0; i < m_journal->fieldCount(); ++i)
        if (plat::Field *f = m_journal->field(i); f->fieldName().startsWith(kTotalsPrefix, Qt::CaseInsensitive))
            f->setDisplayFormat(kAmountFormat);
    if (plat::Field *f = m_journal->findField(QStringLiteral("l_lines")))
        f->setDisplayFormat(QStringLiteral("#,##0"));
    dataSet = m_journal;
}

void JournalWindow::loadLines(plat::DataSet *&dataSet)
{
    // The frame may ask for rows, as on a refresh, when no transfer is opened; there is nothing to
    // call for then.
    if (m_opened.isNull())
        return;
    const plat::RecordsetPtr rs =
        callForRows(QString::fromUtf16(LinesMethod), transferParam(m_opened.toInt64()), QStringLiteral("调出明细"));
    if (!rs)
        return;
    m_lines->setRecordset(rs);
    formatAmounts(m_lines, std::begin(kLineColumns), std::end(kLineColumns));
    dataSet = m_lines;
}

bool JournalWindow::openTransfer(const plat::Variant &id)
{
    // Must be set before the refresh below: RefreshData() leads to loadLines(), which takes the
    // transfer from m_opened and not from an argument.
    m_opened = id;
    m_linesFrame->RefreshData(plat::Variant::null());
    m_history->showTransfer(id);
    QString what = QStringLiteral("调出 %1").arg(id.toInt64());
    // The combination and the day are read from the journal's current record, not looked up by
    // `id`, so callers have to pass the key of the row the journal stands on.
    if (m_journal->active()) {
        const QString combi = m_journal->fieldByName(QStringLiteral("vc_zhbm"))->asString();
        const QString day = m_journal->fieldByName(QStringLiteral("d_ywrq"))->displayText();
        what += QStringLiteral("（%1，%2）").arg(combi, day);
    }
    m_linesCaption->setText(QStringLiteral("调出明细：%1，共 %L2 笔").arg(what).arg(m_lines->active() ? m_lines->recordCount() : 0));
    m_linesFrame->SetExportTitle(QStringLiteral("调出明细：%1").arg(what));
    printingOf(m_linesFrame)->setDetails({what});
    // Opening changes no transfer, hence false, where the check and undo handlers return true once
    // a call has gone through.
    return false;
}

void JournalWindow::followCurrentTransfer()
{
    const plat::Variant current = m_journalFrame->GetCurrentKey();
    // An empty list has no current key. The lower half is cleared once, while something is still
    // opened; later calls find m_opened null and do nothing.
    if (current.isNull()) {
        if (!m_opened.isNull()) {
            m_opened = plat::Variant::null();
            m_lines->close();
            showNoLines();
            m_history->showTransfer(plat::Variant::null());
        }
        return;
    }
    // Lines are loaded for another transfer, or again for the same one when their data set is not
    // open, as after a first load that failed. Otherwise the lines on view are kept, and the
    // history alone is read anew.
    if (current != m_opened || !m_lines->active())
        openTransfer(current);
    else
        m_history->showTransfer(current); // a check or a reversal adds to it

}

QList<qint64> JournalWindow::targets(const plat::Variant &first) const
{
    // As the frame's action key: with multi-selection the selected transfers, else the one
    // given (the current one).
    QList<qint64> ids;
    // Once there is a selection list, it decides, even when empty: with transfers 3, 5 and 8
    // selected and the cursor on 9, the result is 3, 5, 8, and with none selected it is empty and
    // `first` is not used.
    if (const TVariantList *selected = m_journalFrame->Selects()) {
        for (int i = 0; i < selected->Count(); ++i)
            ids.append(selected->Get(i).toInt64());
    } else if (!first.isNull()) {
        ids.append(first.toInt64());
    }
    return ids;
}

// One match is enough, so a mixed selection can have both verify and un-verify enabled.
// runOnTargets() then sends each id, and those the service refuses are named in the summary. An id
// not listed gives -1, which is no State, and an empty list gives false.
bool JournalWindow::anyTargetIn(int state) const
{
    const QList<qint64> ids = targets(m_journalFrame->GetCurrentKey());
    return std::any_of(ids.begin(), ids.end(), [&](qint64 id) { return m_states.value(id, -1) == state; });
}

void JournalWindow::updateVerify(QObject *sender)
{
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(anyTargetIn(Unverified));
}

void JournalWindow::updateUnVerify(QObject *sender)
{
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(anyTargetIn(Verified));
}

// Same condition as for verifying: undo is for transfers not yet checked. A verified one has to be
// un-verified first, or taken back by a red entry; a reversed one, code 3, enables none of the
// three.
void JournalWindow::updateUndo(QObject *sender)
{
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(anyTargetIn(Unverified));
}

// Calls the method for the ids in the order given, which undoTransfers() relies on, and goes on
// after a refusal. Returns true when at least one call succeeded, even if others were refused.
bool JournalWindow::runOnTargets(const QString &method, const QString &caption, const QList<qint64> &ids)
{
    int done = 0;
    QStringList refusals;
    for (qint64 id : ids) {
        plat::Variant result;
        QString errorText;
        // One call, one transaction: a refusal leaves the others as they were.
        if (qxfa::BussinessMethod(method, transferParam(id), result, errorText) < 0)
            refusals.append(QStringLiteral("调出 %1：%2").arg(id).arg(errorText.isEmpty() ? QStringLiteral("失败") : errorText));
        else
            ++done;
    }
    // A single transfer gets a box just for a refusal; its success shows in the list. Several get
    // one summary: of 5 with 2 refused it says 3 succeeded and 2 did not, then gives a line for
    // each refusal. Without ids there is no box.
    if (ids.size() == 1) {
        if (!refusals.isEmpty())
            qxMsgBox(refusals.first(), caption, 48);
    } else if (!ids.isEmpty()) {
        QString summary = QStringLiteral("%1 %L2 笔调出：成功 %L3 笔").arg(caption).arg(ids.size()).arg(done);
        if (!refusals.isEmpty())
            summary += QStringLiteral("，未成功 %L1 笔：\n").arg(refusals.size()) + refusals.join(u'\n');
        else
            summary += QStringLiteral("。");
        // 64 is the information icon, 48 the warning one, used as soon as one transfer was
        // refused.
        qxMsgBox(summary, caption, refusals.isEmpty() ? 64 : 48);
    }
    return done > 0;
}

bool JournalWindow::verifyTransfers(const plat::Variant &first)
{
    return runOnTargets(QString::fromUtf16(VerifyMethod), QStringLiteral("复核"), targets(first));
}

bool JournalWindow::unVerifyTransfers(const plat::Variant &first)
{
    return runOnTargets(QString::fromUtf16(UnVerifyMethod), QStringLiteral("取消复核"), targets(first));
}

bool JournalWindow::undoTransfers(const plat::Variant &first)
{
    QList<qint64> ids = targets(first);
    // Leaves before the question, which would otherwise ask about no transfers.
    if (ids.isEmpty())
        return false;
    // Latest first: a later transfer that booked onto an earlier one's receiving side is
    // taken out before the earlier one, so a dependent pair reverses in one go.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    // Reversing books into two ledgers: ask first.
    const QString question = ids.size() == 1
        ? QStringLiteral("撤销调出 %1？两边账套的持仓将恢复到调出之前。").arg(ids.first())
        : QStringLiteral("撤销所选的 %L1 笔调出？两边账套的持仓将恢复到调出之前。").arg(ids.size());
    // 4 is yes and no, 32 the question icon, and 256 makes the second button, No, the default, so
    // that a stray Enter reverses nothing.
    if (qxMsgBox(question, QStringLiteral("撤销调出"), 4 | 32 | 256) != plat::idYes)
        return false;
    // Passes the sorted list the question was about and does not ask targets() again, which would
    // lose the order and could pick up a changed selection.
    return runOnTargets(QString::fromUtf16(UndoMethod), QStringLiteral("撤销调出"), ids);
}

} // namespace fundhost::app
