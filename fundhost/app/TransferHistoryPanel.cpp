/*
 * Shows the events of one transfer as a read-only list under a caption. showTransfer keeps the id
 * in m_transfer and refreshes the frame; the frame calls back load, which asks the service for
 * that id's events and hands m_events to the frame. The id must be stored before the refresh,
 * because load takes it from the member and not from an argument.
 */
#include "fundhost/app/TransferHistoryPanel.h"

#include "fundhost/app/HostCall.h"

#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fundhost::app {

namespace {

// The field name, and the width and title text that ApplyColumnSpec takes for it.
struct Column {
    const char16_t *field, *spec;
};
// What happened first, then who and when; the narrow panel shows these without scrolling.
const Column kColumns[] = {
    {u"vc_action", u"Width=60;Title=操作"},    {u"vc_to", u"Width=56;Title=新状态"},
    {u"VC_USER", u"Width=64;Title=用户"},      {u"d_time", u"Width=130;Title=时间"},
    {u"vc_reason", u"Width=160;Title=原因"},   {u"vc_from", u"Width=56;Title=原状态"},
    {u"vc_user_name", u"Width=80;Title=姓名"},
};
} // namespace

TransferHistoryPanel::TransferHistoryPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlHistory"));
    // The panel is the parent of the data set, the label and the frame, so these raw pointers need
    // no delete.
    m_events = new plat::DataSet(this);
    m_events->setObjectName(QStringLiteral("adodsEvents"));
    m_caption = new QLabel(QStringLiteral("处理历史"), this);
    m_caption->setObjectName(QStringLiteral("lblHistory"));
    m_caption->setContentsMargins(plat::Screen::scaled(6), plat::Screen::scaled(4), 0, plat::Screen::scaled(4));
    m_frame = new duredoz::TBaseListFrame(this);
    m_frame->setObjectName(QStringLiteral("HistoryFrame"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_caption);
    column->addWidget(m_frame, 1);

    m_frame->dsData()->setDataSet(m_events);
    m_frame->SetLookField(QStringLiteral("l_id"));
    // Events are only ever appended: nothing here adds, edits or deletes.
    for (plat::Action *a : {m_frame->acAdd(), m_frame->acEdit(), m_frame->acDel()})
        a->setVisible(false);
    for (const Column &c : kColumns)
        m_frame->ApplyColumnSpec(m_frame->FindColumn(QString::fromUtf16(c.field), true), QString::fromUtf16(c.spec));
    // Only binds load; the constructor itself fetches nothing, and the rows come with the refresh
    // in showTransfer.
    m_frame->SetOnRefresh(duredoz::TRefreshEvent(this, &TransferHistoryPanel::load));
    setMinimumWidth(plat::Screen::scaled(330));
}

void TransferHistoryPanel::showTransfer(const plat::Variant &id)
{
    m_transfer = id;
    m_frame->RefreshData(plat::Variant::null());
    // Set after the refresh, since the count is taken from the rows load has put into m_events:
    // transfer 12 with 3 events reads "调出 12，共 3 次".
    m_caption->setText(id.isNull() ? QStringLiteral("处理历史")
                                   : QStringLiteral("处理历史：调出 %1，共 %2 次")
                                         .arg(id.toInt64())
                                         .arg(m_events->active() ? m_events->recordCount() : 0));
}

void TransferHistoryPanel::load(plat::DataSet *&dataSet)
{
    // With no transfer chosen the service is not asked, and dataSet stays as the frame passed it.
    if (m_transfer.isNull())
        return;
    const QString param = QStringLiteral("<Param TransferID=\"%1\" />").arg(m_transfer.toInt64());
    const plat::RecordsetPtr rs = callForRows(QString::fromUtf16(EventsMethod), param, QStringLiteral("处理历史"));
    if (!rs)
        return;
    m_events->setRecordset(rs);
    // dataSet is a reference to the frame's pointer: this assignment is how the frame gets the
    // rows.
    dataSet = m_events;
}

} // namespace fundhost::app
