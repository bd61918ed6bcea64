/*
 * Adds two commands to the journal window's list: one books a red entry against the current
 * transfer, the other jumps between a transfer and its red entry. The constructor makes the
 * actions, so the window's journal frame must exist by then; attach() puts them in the popup menu
 * and hooks the colouring, so it must follow the making of the columns. Whether a command applies
 * is read from the journal's current row (L_XGBZ, l_reverses, l_reversed_by), with nothing cached
 * here. Both commands end in showEntry(), which widens the listed dates if needed and lists again
 * on the wanted id.
 */
#include "fundhost/app/JournalRedEntries.h"

#include "fundhost/app/JournalWindow.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/host/HostHelpers.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Menu.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace fundhost::app {

namespace {

const QString kCaption = QStringLiteral("红字冲销");
// Red ink, as the frame draws what awaits a check.
const QColor kRedInk(0xC0, 0x00, 0x00);
constexpr int kRedEntryImage = 7;

// The journal's 状态 of a verified transfer (the frame's L_XGBZ).
constexpr qint64 kVerified = 0;

QString dayText(double day)
{
    return plat::fromDayNumber(day).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A missing data set, a missing field and a null value read as 0, which the callers take as "no
// linked entry". 0 is also kVerified, so updateReverse() checks hasRows() before it looks at the
// state.
qint64 integerOf(const plat::DataSet *ds, const char *field)
{
    const plat::Field *f = ds ? ds->findField(QLatin1String(field)) : nullptr;
    return f && !f->isNull() ? f->asInteger() : 0;
}

// The time of day is cut off by the integer cast, so 45000.75 gives 45000. 0 stands for "no day",
// and showEntry() then leaves the dates alone.
double dayOf(const plat::DataSet *ds, const char *field)
{
    const plat::Field *f = ds ? ds->findField(QLatin1String(field)) : nullptr;
    return f && !f->isNull() ? qint64(f->asFloat()) : 0;
}

bool hasRows(const plat::DataSet *ds)
{
    return ds && ds->active() && !ds->isEmpty();
}

// Asks for the red entry's day (starting from `day`) and the reason; false when cancelled.
bool askDay(QWidget *parent, const QString &what, double &day, QString &reason)
{
    // The dialog lives on the stack and owns its widgets, so they go with it on each way out of
    // the function.
    QDialog d(parent);
    d.setObjectName(QStringLiteral("RedEntryDialog"));
    d.setWindowTitle(kCaption);
    d.setMinimumWidth(440);
    auto *layout = new QVBoxLayout(&d);
    auto *text = new QLabel(QStringLiteral("以相同明细、相反金额冲回%1。\n自冲销日期起两个账套的持仓如同没有该调出，之前的日期不变；"
                                           "冲销调出须由另一位用户复核。")
                                .arg(what),
                            &d);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    auto *picker = new plat::DateTimePicker(&d);
    picker->setObjectName(QStringLiteral("dtpRedDay"));
    picker->setDate(day);
    auto *why = new QLineEdit(&d);
    why->setObjectName(QStringLiteral("edtReason"));
    why->setMaxLength(500);
    why->setPlaceholderText(QStringLiteral("（可不填，记入处理历史）"));
    form->addRow(QStringLiteral("冲销日期："), picker);
    form->addRow(QStringLiteral("原因："), why);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("冲销"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // A cancelled dialog leaves `day` and `reason` as the caller set them; they are written after
    // acceptance.
    if (d.exec() != QDialog::Accepted)
        return false;
    day = picker->date();
    // A reason of blanks becomes empty here, and reverse() then sends no Reason attribute.
    reason = why->text().trimmed();
    return true;
}

} // namespace

JournalRedEntries::JournalRedEntries(JournalWindow *window) : QObject(window), m_window(window)
{
    duredoz::TBaseListFrame *f = window->journalFrame();
    m_reverse = new plat::Action(f->ActionList1());
    m_reverse->setObjectName(QStringLiteral("acRedReverse"));
    m_reverse->setCaption(QStringLiteral("冲销…"));
    m_reverse->setHint(QStringLiteral("以红字冲销已复核的调出：相同明细、相反金额，记在一个未结账的日期"));
    m_reverse->setImageIndex(kRedEntryImage);
    m_reverse->setOnExecute(plat::Action::Handler(this, &JournalRedEntries::reverseCurrent));
    m_reverse->setOnUpdate(plat::Action::Handler(this, &JournalRedEntries::updateReverse));
    m_follow = new plat::Action(f->ActionList1());
    m_follow->setObjectName(QStringLiteral("acRedFollow"));
    m_follow->setCaption(QStringLiteral("转到冲销对应的调出"));
    m_follow->setHint(QStringLiteral("从红字冲销转到被冲销的调出，或从已冲销的调出转到其红字冲销"));
    m_follow->setOnExecute(plat::Action::Handler(this, &JournalRedEntries::followCurrent));
    m_follow->setOnUpdate(plat::Action::Handler(this, &JournalRedEntries::updateFollow));
}

void JournalRedEntries::attach()
{
    plat::PopupMenu *menu = m_window->journalFrame()->PopupMenu1();
    // The null entry makes the separator that sets the two commands apart from the menu's earlier
    // items.
    for (plat::Action *a : {static_cast<plat::Action *>(nullptr), m_reverse, m_follow}) {
        auto *item = new plat::MenuItem(menu, a ? a->caption() : QStringLiteral("-"));
        if (a) {
            item->setObjectName(QStringLiteral("N") + a->objectName());
            item->setAction(a);
        }
        menu->items()->add(item);
    }

    // A red entry's 金额合计 and its link in red ink, whether checked or not.
    plat::DataSet *journal = m_window->journal();
    // The handler looks at the record the journal stands on when it is called, not at a row handed
    // to it. A column the frame does not have is skipped.
    for (const char *field : {"vc_hj", "vc_cx"}) {
        if (plat::ColumnEh *c = m_window->journalFrame()->FindColumn(QLatin1String(field), false)) {
            c->onGetCellParams = [journal](QObject *, bool, plat::ColCellParamsEh &params) {
                if (hasRows(journal) && integerOf(journal, "l_reverses") != 0)
                    params.font.setColor(kRedInk);
            };
        }
    }
    // The lines' negative amounts (a red entry's) in red ink.
    for (const char *field : {"EN_QUANTITY", "en_ybcb", "en_yblx", "en_ybzyj", "en_ybgzzz", "en_value"}) {
        // Each handler keeps its own column and tests that column's value: -1200.5 turns red,
        // while 0 and null keep their colour.
        if (plat::ColumnEh *c = m_window->linesFrame()->FindColumn(QLatin1String(field), false)) {
            c->onGetCellParams = [c](QObject *, bool, plat::ColCellParamsEh &params) {
                if (const plat::Field *f = c->field(); f && !f->isNull() && f->asFloat() < 0)
                    params.font.setColor(kRedInk);
            };
        }
    }
}

void JournalRedEntries::updateReverse(QObject *sender)
{
    // A verified transfer that no red entry takes back yet; the services tell the rest.
    const plat::DataSet *ds = m_window->journal();
    const bool applies = hasRows(ds) && integerOf(ds, "L_XGBZ") == kVerified && integerOf(ds, "l_reversed_by") == 0;
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(applies);
}

void JournalRedEntries::updateFollow(QObject *sender)
{
    const plat::DataSet *ds = m_window->journal();
    // A red entry carries l_reverses and a reversed transfer l_reversed_by; either one is enough
    // to have somewhere to go.
    const bool linked = hasRows(ds) && (integerOf(ds, "l_reverses") != 0 || integerOf(ds, "l_reversed_by") != 0);
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(linked);
}

void JournalRedEntries::reverseCurrent(QObject *)
{
    const plat::DataSet *ds = m_window->journal();
    if (!hasRows(ds))
        return;
    // Id, day and combination are copied before the dialog opens, so the booking concerns the
    // transfer named in the question even if the current row changes meanwhile.
    const qint64 id = integerOf(ds, "l_id");
    const double original = dayOf(ds, "d_ywrq");
    const QString combi = ds->findField(QStringLiteral("vc_zhbm"))->asString();
    // The working date, or the transfer's day when that is later.
    double day = qMax(double(qint64(duredoz::GetWorkDate())), original);
    QString reason;
    // The two texts go in with one arg() call, so a percent sign within the combination code is
    // not taken for a placeholder.
    const QString what = QStringLiteral("调出 %1（组合“%2”，%3）").arg(id).arg(combi, dayText(original));
    if (!askDay(m_window, what, day, reason))
        return;
    reverse(id, day, reason);
}

bool JournalRedEntries::reverse(qint64 transfer, double day, const QString &reason)
{
    // Builds, for transfer 12 on day 45000, <Param TransferID="12" ywrq="45000" />, with Reason
    // before the closing when there is one. The reason is free text, so it is escaped; a quote or
    // "<" in it would otherwise break the attribute.
    QString param = QStringLiteral("<Param TransferID=\"%1\" ywrq=\"%2\"").arg(transfer).arg(qxfa::Trunc(day));
    if (!reason.isEmpty())
        param += QStringLiteral(" Reason=\"%1\"").arg(reason.toHtmlEscaped());
    param += QStringLiteral(" />");
    plat::Variant result;
    QString message;
    // A negative result means refused: the service's message is shown, or a general one if it gave
    // none, and the listing is left alone.
    if (qxfa::BussinessMethod(QString::fromUtf16(ReverseMethod), param, result, message) < 0) {
        qxMsgBox(message.isEmpty() ? QStringLiteral("红字冲销调出 %1 失败").arg(transfer) : message, kCaption, 48);
        return false;
    }
    // The red entry is the original's, once listed: list its day, then go to it.
    showEntry(transfer, day);
    // The call's result is not used for the new id; it is read from the original's row, which the
    // listing just made has brought up to date.
    const qint64 red = integerOf(m_window->journal(), "l_reversed_by");
    // If the transfer is not in the list, for instance because another account set is chosen, the
    // current row is a different one and its link must not be followed. The booking still counts
    // as done.
    if (red != 0 && integerOf(m_window->journal(), "l_id") == transfer)
        showEntry(red, day);
    if (!message.isEmpty())
        qxMsgBox(message, kCaption, 64);
    return true;
}

void JournalRedEntries::followCurrent(QObject *)
{
    const plat::DataSet *ds = m_window->journal();
    if (!hasRows(ds))
        return;
    // An entry with both links goes to the one it reverses, since l_reverses is tested first.
    const qint64 target = integerOf(ds, "l_reverses") != 0 ? integerOf(ds, "l_reverses") : integerOf(ds, "l_reversed_by");
    if (target != 0)
        showEntry(target, dayOf(ds, "d_cx_ywrq"));
}

void JournalRedEntries::showEntry(qint64 id, double day)
{
    // Widens and does not move the range: with 45000 to 45030 listed, day 45040 makes it 45000 to
    // 45040, and a day inside changes nothing.
    if (day > 0) {
        plat::DateTimePicker *begin = m_window->beginDate(), *end = m_window->endDate();
        // The window lists again on a change of either date. With the signals held, the one
        // listing is the RefreshData() below, which also gets the id to stand on.
        const QSignalBlocker holdBegin(begin), holdEnd(end);
        if (day < begin->date())
            begin->setDate(day);
        if (day > end->date())
            end->setDate(day);
    }
    // The id is matched against the journal's look field, l_id. The account set chosen in the
    // filter stays as it is, so an entry outside it is not listed.
    m_window->journalFrame()->RefreshData(plat::Variant(id));
}

} // namespace fundhost::app
