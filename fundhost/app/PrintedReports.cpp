/*
 * Writes the journal or the valuation table to a PDF without an operator, by building the real
 * window, choosing its data and printing its list frame. writeReport checks the request, starts
 * catching message boxes, then creates the window, and the list is printed only if loading left no
 * message and an active data set. The window lives only for the call.
 */
#include "fundhost/app/PrintedReports.h"

#include "fundhost/app/JournalWindow.h"
#include "fundhost/app/ValuationWindow.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/features/PrintFeature.h"
#include "platform/data/DataSet.h"
#include "platform/data/Variant.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>

#include <memory>

namespace fundhost::app {

namespace {

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The message boxes a window opens while nobody is there to answer them: each is noted and
// closed at once (as with Esc), and the first one's text is the report's cause.
class UnattendedMessages : public QObject {
public:
    UnattendedMessages() { QCoreApplication::instance()->installEventFilter(this); }
    ~UnattendedMessages() override { QCoreApplication::instance()->removeEventFilter(this); }

    QString first() const { return m_first; }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(o)) {
                if (m_first.isEmpty())
                    m_first = box->text();
                // Queued, because the box is still being shown: the rejection then runs inside the
                // box's own event loop and ends it. Without it a modal box would wait forever.
                QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QString m_first;
};

// A message caught while loading takes precedence over the general "no list" text, as it names the
// actual cause.
bool writeFrame(duredoz::TBaseListFrame *frame, const ReportRequest &r, const UnattendedMessages &messages,
                QString *error)
{
    if (!messages.first().isEmpty()) {
        *error = messages.first();
        return false;
    }
    if (!frame->dsData()->dataSet() || !frame->dsData()->dataSet()->active()) {
        *error = QStringLiteral("没有取得列表");
        return false;
    }
    auto *printing = frame->Feature<duredoz::listframe::TPrintFeature>();
    printing->setFitToWidth(r.fitToWidth);
    const plat::PrintResult result = printing->writePdf(r.pdf);
    if (!result.ok)
        *error = result.error;
    return result.ok;
}

} // namespace

// Reports the first failing test only. Equal dates pass, so one day is a valid range; fund 0 is
// refused for a valuation but allowed for the journal, where it means all account sets.
bool checkReportRequest(const ReportRequest &r, QString *error)
{
    if (r.pdf.isEmpty())
        *error = QStringLiteral("未指定 PDF 文件（--pdf FILE）");
    else if (r.kind == ReportRequest::Valuation && r.fund <= 0)
        *error = QStringLiteral("持仓估值表需要账套：--fund ID");
    else if (!r.to.isValid() || !r.from.isValid())
        *error = r.kind == ReportRequest::Valuation ? QStringLiteral("持仓估值表需要估值日期：--date yyyy-MM-dd")
                                                    : QStringLiteral("调出记录需要业务日期：--date yyyy-MM-dd，或 --from 与 --to");
    else if (r.from > r.to)
        *error = QStringLiteral("业务日期范围无效：%1 晚于 %2").arg(dateText(r.from), dateText(r.to));
    else
        return true;
    return false;
}

bool writeReport(const ReportRequest &r, QString *error)
{
    if (!checkReportRequest(r, error))
        return false;
    // Must exist before the window, since the journal's constructor already loads a list and may
    // raise a message. Declared first, it also outlives the window.
    const UnattendedMessages messages;
    QObject *owner = plat::Application::instance();
    if (r.kind == ReportRequest::Valuation) {
        const std::unique_ptr<ValuationWindow> w = std::make_unique<ValuationWindow>(owner, false);
        if (!w->choose(r.fund, r.combi, plat::toDayNumber(r.to), error))
            return false;
        return writeFrame(w->frame(), r, messages, error);
    }
    const std::unique_ptr<JournalWindow> w = std::make_unique<JournalWindow>(owner);
    if (!w->choose(r.fund, plat::toDayNumber(r.from), plat::toDayNumber(r.to), error))
        return false;
    return writeFrame(w->journalFrame(), r, messages, error);
}

} // namespace fundhost::app
