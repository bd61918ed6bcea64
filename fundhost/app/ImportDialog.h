#pragma once
// "导入": the books' master data and positions from the operator's CSV files and XLSX
// workbooks. Choosing files runs a preview (a dry run): per kind what would be added,
// changed and left unchanged, examples of the changes, and every problem with its place;
// "导入" is offered once the preview found none. Both run on a thread of their own with a
// connection of their own, so that the window keeps painting: a progress bar shows how far
// they are and "取消" stops them, leaving the books as they were. "模板…" writes the workbook
// operators fill in.
//
// Owned by its parent; closing it while an import runs cancels the import and waits for it.

#include "fundhost/DatabaseSettings.h"
#include "fundhost/import/ImportReport.h"

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace fundhost::app {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(const DatabaseSettings &books, const QString &userCode, QWidget *parent = nullptr);
    ~ImportDialog() override;

    // Takes these files and previews them.
    void preview(const QStringList &files);
    // Imports the previewed files (after a preview without problems).
    void import();
    // Stops what runs; nothing is written.
    void cancel();

    bool running() const { return m_thread != nullptr; }
    const QStringList &files() const { return m_files; }
    // The last report, of the preview or of the import.
    const ImportReport &report() const { return m_report; }

    QTableWidget *summary() const { return m_summary; }
    QPlainTextEdit *details() const { return m_details; }
    QProgressBar *progress() const { return m_progress; }
    QLabel *outcome() const { return m_outcome; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // After each run, with its report.
    void finished(bool dryRun);
    // After an import that changed the books.
    void booksChanged();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void chooseFiles();
    void writeTemplate();
    void start(bool dryRun);
    void done(const ImportReport &report, bool dryRun);
    void showReport(const ImportReport &report);
    void setBusy(bool busy);

    struct Shared; // what the thread and the window share
    DatabaseSettings m_books;
    QString m_user;
    QStringList m_files;
    ImportReport m_report;
    bool m_previewed = false;
    QThread *m_thread = nullptr;
    std::shared_ptr<Shared> m_shared;

    QLabel *m_filesLabel = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_template = nullptr;
    QTableWidget *m_summary = nullptr;
    QPlainTextEdit *m_details = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_phase = nullptr;
    QLabel *m_outcome = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace fundhost::app
