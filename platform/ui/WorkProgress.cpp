#include "platform/ui/WorkProgress.h"

namespace plat {

WorkProgress::WorkProgress(QWidget *parent, const QString &label, const QString &caption)
    : m_dialog(label, QStringLiteral("取消"), 0, 1, parent)
{
    m_dialog.setWindowTitle(caption);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    // The work, not the dialog, decides when it is over: reaching the maximum must not close
    // or reset it while the last step is still being written.
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
}

WorkProgress::~WorkProgress()
{
    m_dialog.close();
}

std::function<bool(int, int)> WorkProgress::callback()
{
    return [this](int done, int all) {
        m_dialog.setMaximum(qMax(all, 1));
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    };
}

} // namespace plat
