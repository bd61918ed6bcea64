// fundhost: the reference host. Reads its ini file, opens the books (its own demo file, or
// with --demo a new database, gets the demo books), installs the business services into the gateway, loads the plug-in by name
// and shows the main window, from which the plug-in's adjustment windows and the host's
// transfer journal open.
// With --pdf it writes a report (持仓估值表 or 调出记录) as PDF without a window and ends.
//
// Exit status: 0 normal end (or screenshot saved, or report written), 1 bad command line or
// no display, and every failure of a report run; 2 settings or database, 3 plug-in or its
// export, 4 screenshot not saved.

#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "fundhost/HostFiles.h"
#include "fundhost/app/HostSettings.h"
#include "fundhost/app/UserSettingsFile.h"
#include "fundhost/app/MainWindow.h"
#include "fundhost/app/PrintedReports.h"
#include "fundhost/app/ValuationWindow.h"
#include "fundhost/app/Screenshot.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GuiApplication.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace fundhost;
using namespace fundhost::app;

enum ExitStatus { exitOk = 0, exitUsage = 1, exitBooks = 2, exitPlugin = 3 };

const QString kTitle = QStringLiteral("基金核算 — 参考主机");

struct Options {
    QString iniFile;    // empty: the host's own (fundhost::hostIniFile)
    bool open = false;
    bool demo = false;  // make the books with the demo data when they are missing or empty
    bool journal = false;
    QStringList import; // files to preview in "导入" at start
    // --valuation without --pdf: the window, with the account set, portfolio and day when given.
    std::optional<ReportRequest> valuation;
    QString screenshot; // empty: none
    std::optional<ReportRequest> report; // --pdf: written without a window
};

void printError(const QString &text)
{
    std::fprintf(stderr, "fundhost: %s\n", qPrintable(text));
}

// Parsed before the application object exists, so that --help and mistakes need no display.
std::optional<Options> parseOptions(int argc, char **argv, int &status)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("基金核算参考主机：加载插件 duRedoz 并打开“投资组合调整”，查看和复核“调出记录”。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助。"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示版本。"));
    const QCommandLineOption ini(QStringLiteral("ini"),
                                 QStringLiteral("使用此设置文件（默认：fundhost.ini，在程序旁；安装后在用户的设置文件夹 "
                                                "~/.config/fundhost 中）。"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("启动后立即打开“投资组合调整”窗口。"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("数据库文件不存在或没有账簿时，新建并填入演示账簿（仅供试用）。"));
    const QCommandLineOption journal(QStringLiteral("journal"), QStringLiteral("启动后立即打开“调出记录”窗口。"));
    const QCommandLineOption import(QStringLiteral("import"),
                                    QStringLiteral("启动后立即打开“导入”，预览此文件（可多次给出）。"), QStringLiteral("FILE"));
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("活动窗口绘制完成后将其保存为 PNG 文件，然后退出。"),
                                  QStringLiteral("FILE.png"));
    const QCommandLineOption valuation(QStringLiteral("valuation"),
                                       QStringLiteral("与 --pdf 同用：输出“持仓估值表”（--fund、--date，可选 --combi）。"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("不打开窗口，把 --valuation 或 --journal 的报表写成 PDF 文件后退出"
                                                "（文件写完整后才出现；失败时退出状态为 1）。"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption fund(QStringLiteral("fund"), QStringLiteral("报表的账套编号（调出记录缺省为全部）。"),
                                  QStringLiteral("ID"));
    const QCommandLineOption combi(QStringLiteral("combi"), QStringLiteral("持仓估值表只列此投资组合（缺省为账套的全部组合）。"),
                                   QStringLiteral("CODE"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("估值日期，或调出记录的单个业务日期。"), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("调出记录的起始业务日期。"),
                                  QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("调出记录的截止业务日期。"), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption fit(QStringLiteral("fit-width"), QStringLiteral("报表的列缩放到页宽。"));
    p.addOptions({help, version, ini, open, demo, journal, import, shot, valuation, pdf, fund, combi, date, from, to, fit});
    if (!p.parse(args)) {
        printError(p.errorText());
        status = exitUsage;
        return std::nullopt;
    }
    if (p.isSet(help)) {
        // Without an application object the parser cannot name the program.
        std::fputs(qPrintable(p.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("fundhost"))), stdout);
        status = exitOk;
        return std::nullopt;
    }
    if (p.isSet(version)) {
        std::fputs("fundhost " FUNDHOST_VERSION "\n", stdout);
        status = exitOk;
        return std::nullopt;
    }
    if (!p.positionalArguments().isEmpty()) {
        printError(QStringLiteral("多余的参数：%1").arg(p.positionalArguments().join(u' ')));
        status = exitUsage;
        return std::nullopt;
    }
    Options o;
    o.iniFile = p.value(ini);
    o.open = p.isSet(open);
    o.demo = p.isSet(demo);
    o.journal = p.isSet(journal);
    for (const QString &f : p.values(import))
        o.import << QFileInfo(f).absoluteFilePath();
    o.screenshot = p.value(shot);
    const bool reportAsked = p.isSet(valuation) || p.isSet(pdf) || p.isSet(fund) || p.isSet(combi) || p.isSet(date)
        || p.isSet(from) || p.isSet(to) || p.isSet(fit);
    if (reportAsked) {
        auto refuse = [&status](const QString &why) {
            printError(why);
            status = exitUsage;
            return std::nullopt;
        };
        const bool window = !p.isSet(pdf) && p.isSet(valuation);
        if (!p.isSet(pdf) && !window)
            return refuse(QStringLiteral("--fund、--date 等用于输出报表，须与 --pdf FILE 同用（或与 --valuation 同用，打开窗口）"));
        if (window && (p.isSet(journal) || p.isSet(from) || p.isSet(to) || p.isSet(fit)))
            return refuse(QStringLiteral("打开“持仓估值表”窗口只接受 --fund、--combi 与 --date"));
        if (!window && p.isSet(valuation) == p.isSet(journal))
            return refuse(QStringLiteral("--pdf 须与 --valuation 或 --journal 之一同用"));
        if (!window && (o.open || !o.screenshot.isEmpty()))
            return refuse(QStringLiteral("--pdf 不打开窗口，不能与 --open 或 --screenshot 同用"));
        ReportRequest r;
        r.kind = p.isSet(valuation) ? ReportRequest::Valuation : ReportRequest::Journal;
        if (!window)
            r.pdf = QFileInfo(p.value(pdf)).absoluteFilePath();
        r.combi = p.value(combi).trimmed();
        r.fitToWidth = p.isSet(fit);
        bool ok = true;
        if (p.isSet(fund))
            r.fund = p.value(fund).toInt(&ok);
        if (!ok || r.fund < 0)
            return refuse(QStringLiteral("账套编号无效：%1").arg(p.value(fund)));
        auto dayOf = [&p](const QCommandLineOption &option, QDate &out) {
            if (!p.isSet(option))
                return true;
            out = QDate::fromString(p.value(option), QStringLiteral("yyyy-MM-dd"));
            return out.isValid();
        };
        QDate day;
        if (!dayOf(date, day) || !dayOf(from, r.from) || !dayOf(to, r.to))
            return refuse(QStringLiteral("日期无效（应为 yyyy-MM-dd）"));
        if (day.isValid() && (p.isSet(from) || p.isSet(to)))
            return refuse(QStringLiteral("--date 不能与 --from、--to 同用"));
        if (day.isValid())
            r.from = r.to = day;
        if (r.kind == ReportRequest::Valuation && (p.isSet(from) || p.isSet(to)))
            return refuse(QStringLiteral("持仓估值表只有一个估值日期：--date yyyy-MM-dd"));
        if (window) {
            if (p.isSet(combi) && !p.isSet(fund))
                return refuse(QStringLiteral("--combi 须与 --fund 同用"));
            if (p.isSet(fund) && r.fund <= 0)
                return refuse(QStringLiteral("账套编号无效：%1").arg(p.value(fund)));
            o.valuation = r;
            return o;
        }
        if (QString why; !checkReportRequest(r, &why))
            return refuse(why);
        o.report = r;
        o.journal = false;
    }
    return o;
}

bool hasDisplayServer()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// stderr always; a message box too when an operator can see one (never in a screenshot
// run, which nobody is there to answer).
int fail(const Options &o, int status, const QString &text)
{
    printError(text);
    if (o.screenshot.isEmpty() && !o.report && hasDisplayServer())
        QMessageBox::critical(nullptr, kTitle, text);
    return status;
}

// Opens the books. Demo books are made only where nobody keeps real ones: the program's own
// demo file, or wherever the operator asked for them with --demo. Any other missing file is
// an error, so that a mistyped Path never leads to posting into made-up books.
std::unique_ptr<FundServices> openBooks(const HostSettings &s, bool demoAsked, QString &error)
{
    const bool demoAllowed = demoAsked || (s.demoData && s.isDefaultDemoFile());
    const bool missing = s.database.isSqlite() && !QFileInfo::exists(s.database.path);
    if (missing && !demoAllowed) {
        error = QStringLiteral("数据库文件 %1 不存在。请检查设置文件 %2 中 [Database] 的 Path；"
                               "若要新建演示账簿，请用 --demo 启动")
                    .arg(QDir::toNativeSeparators(s.database.path), QDir::toNativeSeparators(s.iniFile));
        return nullptr;
    }
    // An installed host's own demo books go to the user's data folder, made on first use.
    if (missing && s.isDefaultDemoFile())
        QDir().mkpath(QFileInfo(s.database.path).absolutePath());
    // New books only where demo books may be made; anything else must hold books already.
    std::unique_ptr<Database> db =
        Database::open(s.database, &error, demoAllowed ? Database::Create::IfMissing : Database::Create::Never);
    if (!db)
        return nullptr;
    try {
        QSqlQuery q = db->prepare(QStringLiteral("SELECT COUNT(*) FROM account_sets"));
        Database::exec(q);
        const bool empty = q.next() && q.value(0).toLongLong() == 0;
        q.finish();
        if (empty && demoAllowed && !db->isReadOnly()) {
            const DemoSummary demo = generateDemoData(*db);
            printError(QStringLiteral("新账簿已填入演示数据（%1 个账套，%2 个投资组合，%3 只证券）")
                           .arg(demo.accountSets)
                           .arg(demo.portfolios)
                           .arg(demo.securities));
        } else if (empty) {
            error = QStringLiteral("数据库中还没有账簿（没有账套）。若要填入演示账簿，请用 --demo 启动");
            return nullptr;
        }
        return std::make_unique<FundServices>(std::move(db), s.userCode);
    } catch (const ServiceError &e) {
        error = e.message();
        return nullptr;
    }
}

QString describeDatabase(const DatabaseSettings &d)
{
    if (d.isSqlite())
        return QDir::toNativeSeparators(d.path);
    QString where = d.host.isEmpty() ? QStringLiteral("localhost") : d.host;
    if (d.port > 0)
        where += u':' + QString::number(d.port);
    return QStringLiteral("PostgreSQL %1/%2").arg(where, d.name);
}

} // namespace

int main(int argc, char **argv)
{
    // Whole scale factors only; the rest reaches the windows as logical dots per inch.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    int status = exitOk;
    const std::optional<Options> parsed = parseOptions(argc, argv, status);
    if (!parsed)
        return status;
    const Options &opt = *parsed;

    const bool noDisplay = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A report needs fonts, not a screen: a scheduled run has none.
    if (opt.report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (noDisplay) {
        printError(QStringLiteral("没有可用的显示（DISPLAY 未设置）；请在图形桌面中运行，或使用 xvfb-run，"
                                  "或设置 QT_QPA_PLATFORM=offscreen"));
        return exitUsage;
    }

    plat::GuiApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fundhost"));
    QApplication::setApplicationVersion(QStringLiteral(FUNDHOST_VERSION));
    // The desktop entry and the icon theme's icon, where the package installed them.
    QGuiApplication::setDesktopFileName(QStringLiteral("fundhost"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("fundhost")));
    QApplication::setQuitOnLastWindowClosed(false); // the main window ends the program

    // Declared before the application object so that they outlive every window it destroys.
    std::optional<plat::WaitCursor> waiting; // while a call waits for another writer
    std::unique_ptr<FundServices> services;
    std::optional<qxfa::ServiceInstallation> installation;
    std::optional<UserSettingsFile> userSettings;
    std::optional<plat::UserSettingsInstallation> userSettingsInstallation;
    plat::Application app;
    app.setTitle(kTitle);

    const QString iniFile = opt.iniFile.isEmpty() ? hostIniFile() : QFileInfo(opt.iniFile).absoluteFilePath();
    if (!QFileInfo::exists(iniFile)) {
        QString error;
        if (opt.iniFile.isEmpty()) // an installed host's settings folder, made on first use
            QDir().mkpath(QFileInfo(iniFile).absolutePath());
        if (HostSettings::writeDefault(iniFile, &error))
            printError(QStringLiteral("已写入默认设置文件 %1").arg(QDir::toNativeSeparators(iniFile)));
        else
            printError(QStringLiteral("无法写入默认设置文件 %1（%2），使用默认设置")
                           .arg(QDir::toNativeSeparators(iniFile), error));
    }
    // Every failure of a report run ends with 1, so that a scheduler needs to know only one.
    const int exitBooksOrReport = opt.report ? int(exitUsage) : int(exitBooks);
    HostSettings settings;
    if (QString error; !HostSettings::load(iniFile, settings, &error))
        return fail(opt, exitBooksOrReport,
                    QStringLiteral("设置文件 %1 有误：%2").arg(QDir::toNativeSeparators(iniFile), error));

    // The plug-in reads [SysInfo] from the host's own ini file, whatever --ini says: say so
    // when the chosen file asks for something else.
    if (QFileInfo(iniFile) != QFileInfo(IniFilename())) {
        const QString section = QStringLiteral("SysInfo");
        int chosenStep = 0, hostStep = 0;
        ReadIniValue(iniFile, section, QStringLiteral("AccountDateStep"), chosenStep);
        ReadIniValue(IniFilename(), section, QStringLiteral("AccountDateStep"), hostStep);
        const QString fundKey = QStringLiteral("FundID");
        if (chosenStep != hostStep || readIniText(iniFile, section, fundKey) != readIniText(IniFilename(), section, fundKey))
            printError(QStringLiteral("注意：插件从 %1 读取 [SysInfo]，%2 中不同的 [SysInfo] 设置不起作用")
                           .arg(QDir::toNativeSeparators(IniFilename()), QDir::toNativeSeparators(iniFile)));
    }

    QString error;
    services = openBooks(settings, opt.demo, error);
    if (!services)
        return fail(opt, exitBooksOrReport,
                    QStringLiteral("无法打开数据库 %1：%2").arg(describeDatabase(settings.database), error));
    // A call waiting for another writer's lock shows the wait cursor meanwhile.
    services->database().setWaitObserver([&waiting](bool wait) {
        if (wait)
            waiting.emplace();
        else
            waiting.reset();
    });
    installation.emplace(services.get());
    if (opt.report) {
        // Through the window that lists it, hidden, with its own column layout (not the
        // user's kept one), so that a scheduled report reads the same every day.
        const QString what = opt.report->kind == ReportRequest::Valuation ? QStringLiteral("持仓估值表")
                                                                          : QStringLiteral("调出记录");
        if (!writeReport(*opt.report, &error))
            return fail(opt, exitUsage, QStringLiteral("未能输出%1：%2").arg(what, error));
        printError(QStringLiteral("已输出%1：%2").arg(what, QDir::toNativeSeparators(opt.report->pdf)));
        return exitOk;
    }
    // The list windows' column layouts and the like, per user.
    userSettings.emplace(iniFile, services->userCode());
    userSettingsInstallation.emplace(&*userSettings);

    const FormCombiAdjustProc formCombiAdjust = resolvePlugin(&error);
    if (!formCombiAdjust)
        return fail(opt, exitPlugin, error);
    // The plug-in works without the common library, but with empty lists: say why.
    if (!qxfa::LoadLibHandle(QStringLiteral("qxCommon.dll")))
        printError(QStringLiteral("注意：无法加载 %1，插件窗口将没有账套等字典，业务日期取本机时钟")
                       .arg(QDir::toNativeSeparators(QDir(qxfa::HostLibraryFolder()).filePath(QStringLiteral("libqxCommon.so")))));

    // The business date as the plug-in computes it: the database date plus the step the
    // host's own ini file gives.
    int step = 0;
    ReadIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    StatusInfo info;
    info.userCode = services->userCode();
    info.userName = services->userName();
    info.database = describeDatabase(settings.database);
    info.businessDate = qxDateToStr(std::trunc(services->databaseDate() + step));
    info.readOnly = services->database().isReadOnly();
    if (info.readOnly)
        printError(QStringLiteral("注意：账簿为只读（%1 不能写入），只能查看，不能生成、调出、复核或撤销")
                       .arg(info.database));

    auto *main = new MainWindow(formCombiAdjust, info);
    main->setImportBooks(settings.database);
    app.adopt(main);
    app.setMainForm(main);
    main->show();

    std::unique_ptr<Screenshot> screenshot;
    if (!opt.screenshot.isEmpty())
        screenshot = std::make_unique<Screenshot>(opt.screenshot, [main] {
            QWidget *last = main->lastOpened();
            return last && last->isVisible() ? last : static_cast<QWidget *>(main);
        });

    if (opt.open) {
        QTimer::singleShot(0, main, [main, &opt] {
            QString why;
            if (!main->openAdjustment(&why)) {
                fail(opt, exitPlugin, why);
                QCoreApplication::exit(exitPlugin);
            }
        });
    }

    if (opt.journal)
        QTimer::singleShot(0, main, [main] { main->openJournal(); });
    if (!opt.import.isEmpty())
        QTimer::singleShot(0, main, [main, &opt] { main->openImport(opt.import); });

    if (opt.valuation) {
        QTimer::singleShot(0, main, [main, &opt] {
            auto *w = qobject_cast<ValuationWindow *>(main->openValuation());
            const ReportRequest &r = *opt.valuation;
            QString why;
            if (w && r.fund > 0
                && !w->choose(r.fund, r.combi, r.to.isValid() ? plat::toDayNumber(r.to) : w->valuationDate()->date(), &why))
                fail(opt, exitUsage, why);
        });
    }

    const int rc = QApplication::exec();
    screenshot.reset();
    return rc;
}
