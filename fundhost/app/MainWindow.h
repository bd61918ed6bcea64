#pragma once
// The host's main window: a menu and a tool bar that open the plug-in's portfolio
// adjustment window (each use another one), the host's transfer journal and its holdings
// valuation table (one window each, brought to the front when open), their shortcuts
// working from any of the host's windows, "导入…" of the books' data from the operator's
// files once the books are known (setImportBooks), a title and a status bar naming the
// logged-in user, the books (只读 when they cannot be written) and the business date. Both kinds are top-level windows owned by plat::Application; a
// closed one is destroyed.

#include "fundhost/DatabaseSettings.h"
#include "hostlibs/qxfa/QxfaExport.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>

class QAction;
class QMenu;

namespace fundhost::app {

// The plug-in's export, as every host declares it: a wide string and an integer (their
// meaning is the host's), the address of an integer the module clears; the new window,
// not shown.
using FormCombiAdjustProc = QWidget *(QX_STDCALL *)(const char16_t *, std::int32_t, std::int32_t *);

// The plug-in as the gateway loads it by name.
inline constexpr char16_t kPluginName[] = u"duRedoz.dll";
inline constexpr char kPluginExport[] = "FormCombiAdjust";

// Loads the plug-in and looks up its export; nullptr with *error naming the file and the
// reason when either is missing.
FormCombiAdjustProc resolvePlugin(QString *error);

struct StatusInfo {
    QString userCode;
    QString userName;
    QString database;     // where the books live, for the operator
    QString businessDate; // "yyyy-MM-dd"
    bool readOnly = false; // the books cannot be written: the status bar says 只读
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(FormCombiAdjustProc formCombiAdjust, const StatusInfo &status);

    // Opens one more adjustment window and shows it; nullptr with *error when the plug-in
    // returns none (the menu and the tool bar then show the message).
    QWidget *openAdjustment(QString *error = nullptr);
    // Opens the transfer journal "调出记录", or brings it to the front when it is open.
    QWidget *openJournal();
    // Opens the holdings valuation table "持仓估值表", or brings it to the front.
    QWidget *openValuation();
    // The window opened (or brought to the front) last, while it lives.
    QWidget *lastOpened() const { return m_last; }
    // The books "导入…" writes into, on a connection of its own, as the logged-in user.
    void setImportBooks(const DatabaseSettings &books);
    // Opens "导入账簿数据", previewing these files when there are any; without files it
    // asks for them first.
    QWidget *openImport(const QStringList &files = {});
    // Opens "结账" (closing and reopening the account sets' books), modal; nullptr on
    // read-only books.
    QWidget *openClosing();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void fillWindowMenu();
    void about();

    FormCombiAdjustProc m_formCombiAdjust;
    QString m_userCode;
    DatabaseSettings m_importBooks;
    bool m_readOnly = false; // books that cannot be written take no import
    QAction *m_openAdjustment = nullptr;
    QAction *m_openJournal = nullptr;
    QAction *m_openImport = nullptr;
    QAction *m_openValuation = nullptr;
    QAction *m_openClosing = nullptr;
    QMenu *m_windowMenu = nullptr;
    QList<QPointer<QWidget>> m_opened;
    QPointer<QWidget> m_journal;
    QPointer<QWidget> m_valuation;
    QPointer<QWidget> m_last;
};

} // namespace fundhost::app
