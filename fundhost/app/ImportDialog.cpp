/*
 * Runs a preview or an import of chosen files on a worker thread and shows its progress and
 * report. preview() and import() both go through start(), which creates the thread; the thread
 * posts done() back to the window's thread, where the report is stored and shown. Meanwhile the
 * two sides meet in Shared: the worker writes progress there under the mutex, a timer reads it,
 * and the cancel flag goes the other way. A non-null m_thread means a run is on, from start()
 * until done() has deleted it.
 */
#include "fundhost/app/ImportDialog.h"

#include "fundhost/Database.h"
#include "fundhost/import/BooksImport.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace fundhost::app {

namespace {

const QString kCaption = QStringLiteral("导入账簿数据");
const QString kFilter = QStringLiteral("表格文件 (*.xlsx *.csv *.txt);;所有文件 (*)");

QString fileNames(const QStringList &files)
{
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).fileName();
    return names.join(QStringLiteral("、"));
}

} // namespace

// Held by shared_ptr from the window, the worker and the timer's slot, so it outlives whichever
// lets go first. cancel is atomic because it is set without the mutex; phase, done and total are
// read and written under it, so that they belong to the same step.
struct ImportDialog::Shared {
    std::atomic_bool cancel = false;
    QMutex mutex;
    QString phase;
    qint64 done = 0, total = 0;
};

ImportDialog::ImportDialog(const DatabaseSettings &books, const QString &userCode, QWidget *parent)
    : QDialog(parent), m_books(books), m_user(userCode)
{
    setWindowTitle(kCaption);
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_filesLabel = new QLabel(QStringLiteral("选择要导入的 XLSX 工作簿或 CSV 文件（可多个，一并核对、一并写入）。"), this);
    m_filesLabel->setWordWrap(true);
    m_choose = new QPushButton(QStringLiteral("选择文件(&F)…"), this);
    m_template = new QPushButton(QStringLiteral("模板(&T)…"), this);
    m_template->setToolTip(QStringLiteral("写出导入模板：每种数据一个工作表，含标题和一行示例"));
    // Otherwise Enter in the dialog could press one of the buttons.
    for (QPushButton *b : {m_choose, m_template})
        b->setAutoDefault(false);
    top->addWidget(m_filesLabel, 1);
    top->addWidget(m_choose);
    top->addWidget(m_template);
    layout->addLayout(top);

    m_summary = new QTableWidget(kImportKinds, 6, this);
    m_summary->setHorizontalHeaderLabels({QStringLiteral("种类"), QStringLiteral("行数"), QStringLiteral("新增"),
                                          QStringLiteral("修改"), QStringLiteral("结清"), QStringLiteral("未变")});
    m_summary->verticalHeader()->hide();
    m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_summary->setSelectionMode(QAbstractItemView::NoSelection);
    m_summary->setFocusPolicy(Qt::NoFocus);
    m_summary->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int k = 0; k < kImportKinds; ++k)
        m_summary->setItem(k, 0, new QTableWidgetItem(importKindName(ImportKind(k))));
    m_summary->setFixedHeight(m_summary->horizontalHeader()->sizeHint().height()
                              + kImportKinds * m_summary->verticalHeader()->defaultSectionSize() + 4);
    layout->addWidget(m_summary);

    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_details, 1);

    m_outcome = new QLabel(this);
    m_outcome->setWordWrap(true);
    layout->addWidget(m_outcome);

    auto *bottom = new QHBoxLayout;
    m_phase = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_import = new QPushButton(QStringLiteral("导入(&I)"), this);
    m_import->setEnabled(false);
    m_import->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("关闭"), this);
    m_cancel->setAutoDefault(false);
    bottom->addWidget(m_phase);
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_import);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    connect(m_choose, &QPushButton::clicked, this, &ImportDialog::chooseFiles);
    connect(m_template, &QPushButton::clicked, this, &ImportDialog::writeTemplate);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::import);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (running())
            cancel();
        else
            close();
    });
}

ImportDialog::~ImportDialog()
{
    // The worker's lambda uses this window, so the thread must end before the members go. A done()
    // call still queued is dropped with the object.
    if (m_thread) {
        m_shared->cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void ImportDialog::chooseFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, kCaption, QString(), kFilter);
    if (!files.isEmpty())
        preview(files);
}

void ImportDialog::writeTemplate()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导入模板"), QStringLiteral("导入模板.xlsx"),
                                                      QStringLiteral("XLSX 工作簿 (*.xlsx);;CSV 文件（每种数据一个） (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (writeImportTemplate(path, &error))
        QMessageBox::information(this, kCaption, QStringLiteral("已写出导入模板：%1").arg(QDir::toNativeSeparators(path)));
    else
        QMessageBox::warning(this, kCaption, error);
}

void ImportDialog::preview(const QStringList &files)
{
    if (running())
        return;
    m_files = files;
    m_filesLabel->setText(QStringLiteral("文件：%1").arg(fileNames(files)));
    m_filesLabel->setToolTip(files.join(u'\n'));
    start(true);
}

void ImportDialog::import()
{
    // The button's state is not relied on, since import() is public. An import clears m_previewed,
    // so a second one needs a new preview.
    if (running() || !m_previewed || m_report.hasProblems())
        return;
    start(false);
}

void ImportDialog::cancel()
{
    if (m_shared)
        m_shared->cancel = true;
}

void ImportDialog::start(bool dryRun)
{
    m_previewed = false;
    // A new object per run, so an earlier cancel does not stop this one.
    m_shared = std::make_shared<Shared>();
    const std::shared_ptr<Shared> shared = m_shared;
    const DatabaseSettings books = m_books;
    const QString user = m_user;
    const QStringList files = m_files;
    // The worker gets copies of the settings, user and files, so it does not read the members
    // while the window may change them.
    m_thread = QThread::create([this, shared, books, user, files, dryRun] {
        ImportReport report;
        report.dryRun = dryRun;
        // An exception leaving the thread's function would end the program, so both kinds caught
        // below become a problem in the report. run() has then returned nothing, and the report
        // holds just dryRun and that problem.
        try {
            // A connection of the thread's own: Qt's belong to the thread that opens them.
            QString error;
            std::unique_ptr<Database> db = Database::open(books, &error);
            if (!db)
                throw ServiceError(error);
            BooksImport importer(*db, user);
            report = importer.run(files, dryRun, [shared](const QString &phase, qint64 done, qint64 total) {
                const QMutexLocker lock(&shared->mutex);
                shared->phase = phase;
                shared->done = done;
                shared->total = total;
                // False asks the importer to stop, so a cancel is seen at its next progress call,
                // not at once.
                return !shared->cancel.load();
            });
        } catch (const ServiceError &e) {
            report.problems.append(ImportProblem{QStringLiteral("账簿"), 0, {}, e.message()});
        } catch (const std::exception &e) {
            report.problems.append(ImportProblem{QStringLiteral("导入"), 0, {}, QString::fromLocal8Bit(e.what())});
        }
        // Queued, so done() runs in the window's thread, where widgets may be touched.
        QMetaObject::invokeMethod(this, [this, report, dryRun] { done(report, dryRun); }, Qt::QueuedConnection);
    });
    auto *poll = new QTimer(m_thread); // goes with the thread's object, in this thread
    connect(poll, &QTimer::timeout, this, [this, shared] {
        const QMutexLocker lock(&shared->mutex);
        m_phase->setText(shared->phase);
        if (shared->total > 0) {
            m_progress->setRange(0, 1000);
            // In thousandths: 100 of 400 gives 250. Worked out in double, so large counts do not
            // overflow.
            m_progress->setValue(int(1000 * double(shared->done) / double(shared->total)));
        } else {
            m_progress->setRange(0, 0); // how far is not known: busy
        }
    });
    poll->start(100);
    setBusy(true);
    m_outcome->setText(dryRun ? QStringLiteral("正在核对…") : QStringLiteral("正在导入…"));
    m_thread->start();
}

void ImportDialog::done(const ImportReport &report, bool dryRun)
{
    if (m_thread) {
        // The call to done() was posted from inside the thread, which may still be finishing;
        // deleting a running QThread aborts the program.
        m_thread->wait();
        delete m_thread; // and its poll timer
        m_thread = nullptr;
    }
    m_report = report;
    // Must be set before showReport(), which reads it to enable the import button. After an import
    // it is false.
    m_previewed = dryRun && !report.cancelled;
    setBusy(false);
    showReport(report);
    // Signals go out last: running() is already false, so a slot may start the next run.
    emit finished(dryRun);
    if (report.written)
        emit booksChanged();
}

void ImportDialog::showReport(const ImportReport &r)
{
    for (int k = 0; k < kImportKinds; ++k) {
        const ImportCounts &c = r.counts[std::size_t(k)];
        // In the order of the table's headings after the first column.
        const qint64 figures[] = {c.rows, c.added, c.changed, c.closedOut, c.unchanged};
        for (int i = 0; i < 5; ++i) {
            auto *item = new QTableWidgetItem(QString::number(figures[i]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_summary->setItem(k, 1 + i, item);
        }
    }
    QStringList lines = r.sources;
    if (r.hasProblems()) {
        // The list may be cut short: 50 listed and 20 more give 70 here.
        lines << QString() << QStringLiteral("问题（共 %1 处，账簿未作任何修改）：").arg(r.problems.size() + r.moreProblems);
        for (const ImportProblem &p : r.problems)
            lines << QStringLiteral("  ") + p.text();
        if (r.moreProblems > 0)
            lines << QStringLiteral("  …另有 %1 处问题未列出").arg(r.moreProblems);
    }
    if (!r.changes.isEmpty()) {
        lines << QString() << (r.dryRun ? QStringLiteral("将修改：") : QStringLiteral("修改："));
        for (const QString &c : r.changes)
            lines << QStringLiteral("  ") + c;
        if (r.moreChanges > 0)
            lines << QStringLiteral("  …另有 %1 处修改未列出").arg(r.moreChanges);
    }
    m_details->setPlainText(lines.join(u'\n'));
    QString text = r.outcome();
    if (r.dryRun && !r.hasProblems() && !r.cancelled)
        text += r.totalChanges() > 0 ? QStringLiteral("。按“导入”写入账簿。") : QStringLiteral("。文件与账簿一致，无需导入。");
    m_outcome->setText(text);
    QPalette p = m_outcome->palette();
    // Set in both cases, or the red of an earlier run would stay.
    p.setColor(QPalette::WindowText, r.hasProblems() ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    m_outcome->setPalette(p);
    m_import->setEnabled(m_previewed && !r.hasProblems() && r.totalChanges() > 0);
}

void ImportDialog::setBusy(bool busy)
{
    m_choose->setEnabled(!busy);
    m_template->setEnabled(!busy);
    // Only disabled here; showReport() decides whether it comes back.
    if (busy)
        m_import->setEnabled(false);
    m_cancel->setText(busy ? QStringLiteral("取消") : QStringLiteral("关闭"));
    // The timer may have left the range at 0 to 0, which shows as busy without end, so it is put
    // back first.
    m_progress->setRange(0, 1000);
    m_progress->setValue(busy ? 0 : 1000);
    if (!busy)
        m_phase->clear();
}

// QDialog's own closeEvent goes through reject(), which refuses during a run; this one waits and
// accepts. m_thread stays set until the queued done() arrives, as wait() only lets the thread end.
void ImportDialog::closeEvent(QCloseEvent *e)
{
    if (running()) {
        // Stopped first: nothing is written, and the thread ends before the window does.
        cancel();
        m_thread->wait();
    }
    e->accept();
}

// Escape comes here too: during a run it cancels, and the dialog stays open to show the outcome.
void ImportDialog::reject()
{
    if (running()) {
        cancel();
        return; // the run ends on its own and says so
    }
    QDialog::reject();
}

} // namespace fundhost::app
