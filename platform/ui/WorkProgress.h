#pragma once
// The progress of a long piece of work the operator may cancel (an export, a print): a
// window-modal dialog over the window that started it, shown only once the work has taken
// half a second, and closed when this goes out of scope. The work reports through
// callback(), which answers false once the operator has pressed 取消.

#include <QProgressDialog>

#include <functional>

namespace plat {

class WorkProgress {
public:
    WorkProgress(QWidget *parent, const QString &label, const QString &caption);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Called with the steps done and all there are (all may grow as the work learns it).
    std::function<bool(int done, int all)> callback();

private:
    QProgressDialog m_dialog;
};

} // namespace plat
