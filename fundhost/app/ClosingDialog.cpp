/*
 * Lets the operator close an account set's books up to a chosen day, move that closing to another
 * day, or cancel it. load() fills m_list and the combo box together in the same order, so the
 * box's index is what ties the visible choice to its entry. showChosen() derives the status text
 * and the enabled buttons from that entry. closeBooks() and reopenBooks() ask first, then pass a
 * parameter to run(), which calls the service and loads the list again, so the state shown
 * afterwards is read back and not assumed.
 */
#include "fundhost/app/ClosingDialog.h"

#include "fundhost/app/HostCall.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "module/host/HostHelpers.h"
#include "platform/data/Recordset.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fundhost::app {

namespace {

const QString kCaption = QStringLiteral("结账");

QString dayText(double day)
{
    return plat::fromDayNumber(day).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Yes/No with No the default, as for every change of the books.
bool confirmed(const QString &question, const QString &caption)
{
    // Any answer other than Yes counts as a refusal, so the callers then leave the books alone.
    return qxMsgBox(question, caption, 4 | 32 | 256) == plat::idYes;
}

} // namespace

ClosingDialog::ClosingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ClosingDialog"));
    setWindowTitle(QStringLiteral("结账"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("结账后，账套在结账日期及以前的持仓不能再生成、调出，其调出不能再复核、取消复核或撤销；"
                                            "已结账期间的调出只能在未结账的日期红字冲销。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    m_sets = new QComboBox(this);
    m_sets->setObjectName(QStringLiteral("cbbZT"));
    m_sets->setMinimumWidth(280);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblClosed"));
    m_day = new plat::DateTimePicker(this);
    m_day->setObjectName(QStringLiteral("dtpClose"));
    m_day->setDate(qint64(duredoz::GetWorkDate()));
    m_entirely = new QCheckBox(QStringLiteral("反结账时取消全部结账"), this);
    m_entirely->setObjectName(QStringLiteral("chkEntirely"));
    form->addRow(QStringLiteral("账套："), m_sets);
    form->addRow(QStringLiteral("当前："), m_state);
    form->addRow(QStringLiteral("日期："), m_day);
    form->addRow(QString(), m_entirely);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("结账"), QDialogButtonBox::ActionRole);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_reopen = buttons->addButton(QStringLiteral("反结账"), QDialogButtonBox::ActionRole);
    m_reopen->setObjectName(QStringLiteral("btnReopen"));
    QPushButton *done = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    // Qt makes a dialog's push buttons auto-default, so without this Enter in a field could press
    // one of them.
    for (QPushButton *b : {m_close, m_reopen, done})
        b->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &ClosingDialog::closeBooks);
    connect(m_reopen, &QPushButton::clicked, this, &ClosingDialog::reopenBooks);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected only now because showChosen() uses the label, buttons and check box created above.
    connect(m_sets, &QComboBox::currentIndexChanged, this, &ClosingDialog::showChosen);
    load();
}

void ClosingDialog::load()
{
    // The id is taken before the list is cleared, since chosen() points into it; 0 when nothing
    // was chosen yet.
    const int was = chosen() ? chosen()->id : 0;
    m_list.clear();
    // A null recordset leaves the list empty, which ends with no choice and every action disabled.
    if (const plat::RecordsetPtr rs = callForRows(QStringLiteral("Account_List_User1"), duredoz::BuildModuleParam(0), kCaption)) {
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            if (rs->value(u"VC_ZTLX").toInt() == 3) // a portfolio
                continue;
            const plat::Variant closed = rs->value(u"d_jzrq");
            // A missing closing date becomes 0, which means "not closed" throughout the dialog; a
            // present one loses its time of day.
            m_list.append({rs->value(u"VC_CODE").toString().toInt(),
                           rs->value(u"VC_CODE").toString() + u'_' + rs->value(u"VC_NAME").toString(),
                           closed.isNullOrEmpty() ? 0.0 : double(qint64(closed.toDateTime())),
                           rs->value(u"c_jzqx").toString() == u"1"});
        }
    }
    // Refilling the box changes its index and would run showChosen() midway; it is called once by
    // hand at the end instead.
    const QSignalBlocker quiet(m_sets);
    m_sets->clear();
    int index = 0;
    for (int i = 0; i < m_list.size(); ++i) {
        m_sets->addItem(m_list[i].name, m_list[i].id);
        // Keeps the operator's choice across a reload; if that set is gone, index stays 0 and the
        // first one is selected.
        if (m_list[i].id == was)
            index = i;
    }
    m_sets->setCurrentIndex(m_list.isEmpty() ? -1 : index);
    showChosen();
}

const ClosingDialog::Set *ClosingDialog::chosen() const
{
    // The pointer returned holds only until load() next clears m_list.
    const int i = m_sets ? m_sets->currentIndex() : -1;
    return i >= 0 && i < m_list.size() ? &m_list[i] : nullptr;
}

void ClosingDialog::showChosen()
{
    const Set *s = chosen();
    if (!s) {
        m_state->setText(QStringLiteral("（没有可用的账套）"));
    } else {
        QString text = s->closed > 0 ? QStringLiteral("已结账至 %1").arg(dayText(s->closed)) : QStringLiteral("未结账");
        if (!s->mayClose)
            text += QStringLiteral("（您没有该账套的结账权限）");
        m_state->setText(text);
    }
    m_close->setEnabled(s && s->mayClose);
    // Reopening needs both the right to close and an existing closing; the check box follows, as
    // it only matters for reopening.
    m_reopen->setEnabled(s && s->mayClose && s->closed > 0);
    m_entirely->setEnabled(m_reopen->isEnabled());
}

bool ClosingDialog::closeBooks()
{
    const Set *s = chosen();
    if (!s)
        return false;
    const double day = qint64(m_day->date());
    if (!confirmed(QStringLiteral("将账套 %1 结账至 %2？\n结账后该日及以前不能再生成持仓或调出，其调出不能再复核、取消复核或撤销。")
                       .arg(s->name, dayText(day)),
                   QStringLiteral("结账")))
        return false;
    // The parameter text is complete before run() starts, because its load() invalidates s.
    return run(QString::fromUtf16(CloseMethod),
               QStringLiteral("<Param FundID=\"%1\" CloseDate=\"%2\" />").arg(s->id).arg(qint64(day)), QStringLiteral("结账"));
}

bool ClosingDialog::reopenBooks()
{
    const Set *s = chosen();
    if (!s || s->closed <= 0)
        return false;
    const double day = qint64(m_day->date());
    QString question, param;
    // Cancelling entirely sends no CloseDate, and the picked day is ignored.
    if (m_entirely->isChecked()) {
        question = QStringLiteral("取消账套 %1 的全部结账（现结账至 %2）？").arg(s->name, dayText(s->closed));
        param = QStringLiteral("<Param FundID=\"%1\" />").arg(s->id);
    } else {
        question = QStringLiteral("将账套 %1 反结账至 %2（现结账至 %3）？\n%2 以后的日期将重新可以调出、复核和撤销。")
                       .arg(s->name, dayText(day), dayText(s->closed));
        param = QStringLiteral("<Param FundID=\"%1\" CloseDate=\"%2\" />").arg(s->id).arg(qint64(day));
    }
    if (!confirmed(question, QStringLiteral("反结账")))
        return false;
    return run(QString::fromUtf16(ReopenMethod), param, QStringLiteral("反结账"));
}

bool ClosingDialog::run(const QString &method, const QString &param, const QString &caption)
{
    plat::Variant result;
    QString message;
    // A negative return means failure. A message is shown after success too, with a different
    // icon, and a failure without one gets a generic text, such as "结账失败".
    const bool done = qxfa::BussinessMethod(method, param, result, message) >= 0;
    if (!message.isEmpty() || !done)
        qxMsgBox(message.isEmpty() ? QStringLiteral("%1失败").arg(caption) : message, caption, done ? 64 : 48);
    // Reloads after a failure as well, so the dialog shows the closing state as the service now
    // gives it.
    load();
    return done;
}

} // namespace fundhost::app
