/*
 * Finds the plug-in's entry point and builds the main window, whose actions open the adjustment,
 * journal and valuation windows and the import and closing dialogs. resolvePlugin comes first: its
 * pointer goes into the constructor and is called for each new adjustment window. Menu, tool bar
 * and start page share the same QAction objects, so a choice takes the same path from wherever it
 * is made. The three kinds of top-level window are tracked through QPointers that turn null when a
 * closed window is destroyed; cascading, the window menu and the reuse of an open journal or
 * valuation window all depend on that. Import stays disabled until setImportBooks supplies the
 * books.
 */
#include "fundhost/app/MainWindow.h"

#include "fundhost/app/ClosingDialog.h"
#include "fundhost/app/ImportDialog.h"
#include "fundhost/app/JournalWindow.h"
#include "fundhost/app/ValuationWindow.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <exception>

namespace fundhost::app {

namespace {

const QString kAdjustmentCaption = QStringLiteral("投资组合调整");
const QString kJournalCaption = QStringLiteral("调出记录");
const QString kValuationCaption = QStringLiteral("持仓估值表");

// This path serves the existence check and the messages. The load itself goes by kPluginName, so
// both have to keep naming the same library.
QString pluginFileName()
{
    return QDir(qxfa::HostLibraryFolder()).filePath(QStringLiteral("libduRedoz.so"));
}

} // namespace

// Works in three steps, each with its own message: the file exists, the library loads, the export
// is found. Checking the file first lets a missing plug-in be told apart from one that is there
// but cannot be loaded.
FormCombiAdjustProc resolvePlugin(QString *error)
{
    const QString name = QString::fromUtf16(kPluginName);
    const QString file = pluginFileName();
    // Returns a null pointer constant, so "return fail(...)" converts to the function pointer
    // type. A caller may pass no error string.
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return nullptr;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("找不到插件文件：%1").arg(QDir::toNativeSeparators(file)));
    dlerror(); // only the reason of this load is reported
    if (!qxfa::LoadLibHandle(name)) {
        // dlerror clears its state when read, so it is called once and kept. It gives null when no
        // loader error was recorded, hence the fallback text.
        const char *why = dlerror();
        return fail(QStringLiteral("无法加载插件 %1：%2")
                        .arg(QDir::toNativeSeparators(file),
                             why ? QString::fromLocal8Bit(why) : QStringLiteral("未知原因")));
    }
    void *proc = qxfa::GetLibProcAddress(name, kPluginExport);
    if (!proc)
        return fail(QStringLiteral("插件 %1 中没有导出函数 %2")
                        .arg(QDir::toNativeSeparators(file), QString::fromLatin1(kPluginExport)));
    // The cast checks nothing: FormCombiAdjustProc must match the export's real parameters and
    // calling convention, or the call in openAdjustment is undefined.
    return reinterpret_cast<FormCombiAdjustProc>(proc);
}

MainWindow::MainWindow(FormCombiAdjustProc formCombiAdjust, const StatusInfo &status)
    : m_formCombiAdjust(formCombiAdjust), m_userCode(status.userCode)
{
    // Whose session this is, in every window list of the desktop.
    const QString who = status.userName.isEmpty() ? status.userCode : status.userName;
    setWindowTitle(who.isEmpty() ? QStringLiteral("基金核算 — 参考主机") : QStringLiteral("基金核算 — 参考主机 — %1").arg(who));
    // Room for an adjustment window (967 by 670) below the tool bar, within the screen.
    QSize size(1040, 800);
    // boundedTo takes the smaller value of each dimension: with 1920 by 760 available, 1040 by 800
    // becomes 1040 by 760. A window without a screen keeps the full size.
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);

    m_openAdjustment = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                   kAdjustmentCaption + QStringLiteral("(&T)"), this);
    // The icon text leaves out the "(&T)" of the menu text. The tool bar and the start page's
    // buttons show this shorter caption.
    m_openAdjustment->setIconText(kAdjustmentCaption);
    m_openAdjustment->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_openAdjustment->setStatusTip(QStringLiteral("打开一个新的“投资组合调整”窗口"));
    // The message box belongs to this handler, not to openAdjustment, so a direct caller gets the
    // error text without a dialog.
    connect(m_openAdjustment, &QAction::triggered, this, [this] {
        QString error;
        if (!openAdjustment(&error)) {
            qWarning("fundhost: %s", qPrintable(error));
            QMessageBox::warning(this, kAdjustmentCaption, error);
        }
    });

    m_openJournal = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), kJournalCaption + QStringLiteral("(&J)"),
                                this);
    m_openJournal->setIconText(kJournalCaption);
    m_openJournal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    m_openJournal->setStatusTip(QStringLiteral("查看持仓调出的记录：明细、复核、取消复核与撤销"));
    connect(m_openJournal, &QAction::triggered, this, &MainWindow::openJournal);

    m_openImport = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("导入(&I)…"), this);
    m_openImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_openImport->setStatusTip(QStringLiteral("从 XLSX 工作簿或 CSV 文件导入账套、投资组合、证券、收盘价和持仓"));
    // There are no books to write into yet; setImportBooks enables the action later, unless the
    // books are read-only.
    m_openImport->setEnabled(false);
    // A lambda is needed because triggered passes a bool, which does not fit openImport's file
    // list. Called without files, openImport asks for them.
    connect(m_openImport, &QAction::triggered, this, [this] { openImport(); });

    m_openValuation = new QAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                                  kValuationCaption + QStringLiteral("(&V)"), this);
    m_openValuation->setIconText(kValuationCaption);
    m_openValuation->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_openValuation->setStatusTip(QStringLiteral("查看投资组合某日按收盘价估值的持仓：成本、市值、估值增值与小计"));
    connect(m_openValuation, &QAction::triggered, this, &MainWindow::openValuation);

    m_openClosing = new QAction(QStringLiteral("结账(&C)…"), this);
    m_openClosing->setStatusTip(QStringLiteral("将账套的账簿结账至某日，或反结账"));
    connect(m_openClosing, &QAction::triggered, this, &MainWindow::openClosing);

    auto *quit = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出(&X)"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // The host's shortcuts work from any of its windows, not only from this one (a modal
    // dialog still keeps them to itself).
    for (QAction *a : {m_openAdjustment, m_openJournal, m_openValuation, m_openImport, quit})
        a->setShortcutContext(Qt::ApplicationShortcut);

    QMenu *business = menuBar()->addMenu(QStringLiteral("业务(&B)"));
    business->addAction(m_openAdjustment);
    business->addAction(m_openJournal);
    business->addAction(m_openValuation);
    business->addSeparator();
    business->addAction(m_openImport);
    business->addAction(m_openClosing);
    business->addSeparator();
    business->addAction(quit);

    m_windowMenu = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    // The list is rebuilt each time the menu opens, so it shows the windows and titles of that
    // moment.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("关于(&A)"), this, &MainWindow::about);

    QToolBar *tools = addToolBar(QStringLiteral("常用"));
    tools->setObjectName(QStringLiteral("mainToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setIconSize(QSize(24, 24));
    tools->addAction(m_openAdjustment);
    tools->addAction(m_openJournal);
    tools->addAction(m_openValuation);

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(32, 32, 32, 32);
    auto *title = new QLabel(QStringLiteral("基金核算 — 参考主机"), centre);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    auto *hint = new QLabel(QStringLiteral("从“业务”菜单或工具栏打开“投资组合调整”：选择账套和业务日期，"
                                           "选择投资组合，查看其持仓，并可将持仓调出到其他账套。"
                                           "“调出记录”列出已做的调出及其明细，由另一位用户复核，未复核的调出可以撤销。"
                                           "“持仓估值表”按某日收盘价列出组合的持仓、市值与估值增值。"),
                            centre);
    hint->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    for (QAction *a : {m_openAdjustment, m_openJournal, m_openValuation}) {
        auto *button = new QPushButton(a->icon(), a->iconText(), centre);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(hint);
    layout->addSpacing(16);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setCentralWidget(centre);

    // The code stands alone when the name is empty or equal to it; otherwise both appear, so name
    // A with code 01 gives "A（01）".
    const QString user = status.userName.isEmpty() || status.userName == status.userCode
                             ? status.userCode
                             : QStringLiteral("%1（%2）").arg(status.userName, status.userCode);
    statusBar()->addWidget(new QLabel(QStringLiteral("用户：%1").arg(user), this));
    statusBar()->addWidget(new QLabel(QStringLiteral("数据库：%1").arg(status.database), this), 1);
    // Kept because setImportBooks runs after construction and has to know whether import may be
    // enabled.
    m_readOnly = status.readOnly;
    if (status.readOnly) {
        m_openClosing->setEnabled(false);
        m_openClosing->setStatusTip(QStringLiteral("账簿为只读，不能结账"));
    }
    if (status.readOnly) {
        auto *readOnly = new QLabel(QStringLiteral("只读"), this);
        readOnly->setObjectName(QStringLiteral("lblReadOnly"));
        readOnly->setToolTip(QStringLiteral("账簿不能写入：可以查看，不能生成、调出、复核或撤销"));
        readOnly->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
        // Permanent widgets stay visible while an action's status tip temporarily covers the
        // ordinary labels on the left.
        statusBar()->addPermanentWidget(readOnly);
    }
    if (!status.businessDate.isEmpty())
        statusBar()->addPermanentWidget(new QLabel(QStringLiteral("业务日期：%1").arg(status.businessDate), this));
}

// A plug-in that throws and one that returns null both end in a nullptr result, with different
// texts. On success the window is adopted, placed, recorded and shown, in that order.
QWidget *MainWindow::openAdjustment(QString *error)
{
    QWidget *w = nullptr;
    QString failure;
    // Exceptions must stop here: this runs from a Qt signal handler, and Qt does not support
    // exceptions passing through its event loop.
    try {
        // Success is judged by the returned pointer alone; this integer is there because the
        // signature asks for its address.
        std::int32_t handled = -1;
        w = m_formCombiAdjust(u"", 0, &handled);
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    if (!w) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("插件没有返回“投资组合调整”窗口。")
                                       : QStringLiteral("打开“投资组合调整”窗口失败：%1").arg(failure);
        return nullptr;
    }
    // The application object owns it already; adopting again changes nothing. A closed
    // window is gone, as the operator expects.
    if (auto *app = plat::Application::instance())
        app->adopt(w);
    // Destruction on close is what empties the entries in m_opened and m_last. A window that was
    // merely hidden would stay in the window menu.
    w->setAttribute(Qt::WA_DeleteOnClose);

    // Cascade from below the menu and the tool bar so they and several windows stay reachable.
    m_opened.removeAll(QPointer<QWidget>());
    const int step = 28 * int(m_opened.size() % 8);
    const QPoint origin = centralWidget()->mapToGlobal(QPoint(0, 0));
    w->move(origin + QPoint(24 + step, 24 + step));
    m_opened.append(w);
    m_last = w;

    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// Keeps a copy of the settings for the import dialogs opened later. Read-only books leave the
// action disabled and only change its status tip to the reason.
void MainWindow::setImportBooks(const DatabaseSettings &books)
{
    m_importBooks = books;
    m_openImport->setEnabled(!m_readOnly);
    if (m_readOnly)
        m_openImport->setStatusTip(QStringLiteral("账簿为只读，不能导入"));
}

QWidget *MainWindow::openImport(const QStringList &files)
{
    // The action's state is the single test for both conditions, books known and writable, and it
    // holds for direct callers too.
    if (!m_openImport->isEnabled())
        return nullptr;
    QStringList chosen = files;
    if (chosen.isEmpty()) {
        chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("导入账簿数据"), QString(),
                                               QStringLiteral("表格文件 (*.xlsx *.csv *.txt);;所有文件 (*)"));
        // An empty list means the operator cancelled the file dialog, so no import dialog is
        // created.
        if (chosen.isEmpty())
            return nullptr;
    }
    auto *d = new ImportDialog(m_importBooks, m_userCode, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Modal but opened with show rather than exec: the call returns at once and the caller gets a
    // live dialog, which destroys itself on closing.
    d->setModal(true);
    m_last = d;
    d->show();
    d->preview(chosen);
    return d;
}

// The constructor disables the action for read-only books, which makes this return nullptr. Like
// the import dialog, this one is not put into m_opened, so the window menu does not list it.
QWidget *MainWindow::openClosing()
{
    if (!m_openClosing->isEnabled())
        return nullptr;
    auto *d = new ClosingDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    m_last = d;
    d->show();
    return d;
}

QWidget *MainWindow::openJournal()
{
    // Null before the first use and again once the window has been closed and destroyed; either
    // way a new one is built.
    if (!m_journal) {
        auto *w = new JournalWindow(plat::Application::instance());
        w->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint origin = centralWidget()->mapToGlobal(QPoint(0, 0));
        // Takes the first cascade position however many windows are open.
        w->move(origin + QPoint(24, 24));
        m_journal = w;
        m_opened.append(w);
    }
    m_last = m_journal;
    m_journal->show();
    // Brings back a minimised window, which show alone would leave minimised. A maximised one
    // returns to its normal size.
    m_journal->showNormal();
    m_journal->raise();
    m_journal->activateWindow();
    return m_journal;
}

// Follows the pattern of openJournal with its own pointer, so one journal and one valuation window
// can be open side by side.
QWidget *MainWindow::openValuation()
{
    if (!m_valuation) {
        auto *w = new ValuationWindow(plat::Application::instance());
        w->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint origin = centralWidget()->mapToGlobal(QPoint(0, 0));
        w->move(origin + QPoint(24, 24));
        m_valuation = w;
        m_opened.append(w);
    }
    m_last = m_valuation;
    m_valuation->show();
    m_valuation->showNormal();
    m_valuation->raise();
    m_valuation->activateWindow();
    return m_valuation;
}

void MainWindow::fillWindowMenu()
{
    m_windowMenu->clear();
    // After this no entry is null, so the loop can use each window without a test.
    m_opened.removeAll(QPointer<QWidget>());
    int n = 0;
    for (const QPointer<QWidget> &p : std::as_const(m_opened)) {
        QWidget *w = p.data();
        // The ampersand makes the first digit the access key: windows 1 to 9 have their own, while
        // number 10 shares the 1.
        const QString text = QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle());
        // The window is also the connection's context object, so Qt drops the connection when the
        // window is destroyed and the captured pointer is not used afterwards.
        m_windowMenu->addAction(text, w, [w] {
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
    }
    if (n == 0) {
        m_windowMenu->addAction(QStringLiteral("（没有打开的窗口）"))->setEnabled(false);
        return;
    }
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(QStringLiteral("全部关闭(&L)"), this, [this] {
        // Loops over a copy because m_opened may change while windows close. Each pointer is
        // tested again since closing one window can destroy another.
        const QList<QPointer<QWidget>> open = m_opened;
        for (const QPointer<QWidget> &p : open)
            if (p)
                p->close();
    });
}

void MainWindow::about()
{
    QMessageBox::about(this, QStringLiteral("关于"),
                       QStringLiteral("基金核算 — 参考主机\n\n"
                                      "加载插件 duRedoz，打开“投资组合调整”窗口，并以本机数据库应答其业务调用。"));
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // Ending the main window ends the program; the application object destroys the rest.
    e->accept();
    // Needed because journal, valuation and adjustment windows are top-level too: Qt's own rule
    // would keep the program running until the last of them is closed.
    QApplication::quit();
}

} // namespace fundhost::app
