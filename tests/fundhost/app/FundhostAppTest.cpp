// Starts the real fundhost program in a child process: on a fresh temporary database it must
// fill the demo books, open the adjustment window and save a screenshot of it; with unusable
// settings, a missing plug-in or a wrong command line it must say why and end non-zero.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/fundhost/UnwritableFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct HostRun {
    int exitCode = -1;
    bool finished = false;
    QString err;
};

// Every start is bounded twice: by timeout(1) around the program and by the wait here.
constexpr int kLimitSeconds = 90;

class FundhostApp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    QString writeIni(const QString &body)
    {
        const QString file = path(QStringLiteral("fundhost.ini"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(body.toUtf8());
        return file;
    }

    static QString booksIni(const QString &dbPath, const QString &extra = {})
    {
        return QStringLiteral("[Database]\nDriver=QSQLITE\nPath=%1\n%2").arg(dbPath, extra);
    }

    // Starts the program; xvfb: on a virtual X server, otherwise on the offscreen platform.
    HostRun start(const QString &exe, const QStringList &args, bool xvfb, const QStringList &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), xvfb ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        for (const QString &kv : extraEnv) {
            const qsizetype eq = kv.indexOf(u'=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        QStringList command = {QStringLiteral("-k"), QStringLiteral("5"), QString::number(kLimitSeconds)};
        if (xvfb)
            // -a looks for a free server from -n upwards; starting from a number of our own keeps
            // test programs that run at the same time from racing for the same one.
            command << QStringLiteral("xvfb-run") << QStringLiteral("-a") << QStringLiteral("-n")
                    << QString::number(100 + QCoreApplication::applicationPid() % 800) << QStringLiteral("-s")
                    << QStringLiteral("-screen 0 1280x900x24");
        command << exe << args;

        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("timeout"), command);
        HostRun r;
        if (!p.waitForStarted(10000))
            return r;
        r.finished = p.waitForFinished((kLimitSeconds + 15) * 1000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // A picture an operator could read: window-sized and not one flat colour.
    static void expectSanePicture(const QString &png)
    {
        ASSERT_TRUE(QFileInfo::exists(png)) << png.toStdString();
        const QImage img(png);
        ASSERT_FALSE(img.isNull());
        EXPECT_GE(img.width(), 400);
        EXPECT_GE(img.height(), 300);
        EXPECT_LE(img.width(), 4000);
        EXPECT_LE(img.height(), 4000);
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 16) << "the picture is nearly blank";
    }

    static qint64 countRows(const QString &dbFile, const QString &table)
    {
        qint64 n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(dbFile);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next())
                    n = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    }

    QTemporaryDir dir;
};

// Given a fresh folder, when the program starts on a virtual X server with --demo, --open and
// --screenshot, then it fills new books with the demo data, shows the adjustment window,
// saves a picture of it and ends with status 0.
TEST_F(FundhostApp, OpensAdjustmentWindowOnFreshDemoBooksUnderXvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const QString ini = writeIni(booksIni(QStringLiteral("books/demo.db")));
    QDir(dir.path()).mkpath(QStringLiteral("books"));
    const QString png = path(QStringLiteral("adjustment.png"));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE),
                        {QStringLiteral("--ini"), ini, QStringLiteral("--demo"), QStringLiteral("--open"),
                         QStringLiteral("--screenshot"), png},
                        true);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("“投资组合调整”"))) << "not the adjustment window: " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("新账簿已填入演示数据"))) << r.err.toStdString();
    // The program speaks the operator's language, as its windows do.
    for (const QString &line : r.err.split(u'\n')) {
        if (!line.startsWith(u"fundhost: "))
            continue;
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }))
            << line.toStdString();
    }
    expectSanePicture(png);
    const QString db = path(QStringLiteral("books/demo.db"));
    EXPECT_GT(countRows(db, QStringLiteral("account_sets")), 0);
    EXPECT_GT(countRows(db, QStringLiteral("portfolios")), 0);
    EXPECT_GT(countRows(db, QStringLiteral("users")), 0);
}

// --journal opens the transfer journal instead, listing without complaint on new books.
TEST_F(FundhostApp, OpensTheJournalUnderXvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const QString ini = writeIni(booksIni(QStringLiteral("demo.db")));
    const QString png = path(QStringLiteral("journal.png"));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE),
                            {QStringLiteral("--ini"), ini, QStringLiteral("--demo"), QStringLiteral("--journal"),
                             QStringLiteral("--screenshot"), png},
                            true);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Its title names what it lists.
    EXPECT_TRUE(r.err.contains(QStringLiteral("“调出记录 — 全部账套，"))) << r.err.toStdString();
    expectSanePicture(png);
    // The window itself, not a message box captioned like it.
    EXPECT_GT(QImage(png).width(), 700);
}

// Given books the program cannot write, it opens them for reading, says so, and shows the
// main window with 只读 in its status bar.
TEST_F(FundhostApp, OpensBooksItCannotWriteForReadingOnly)
{
    const QString ini = writeIni(booksIni(QStringLiteral("books.db")));
    const HostRun made = start(QStringLiteral(FUNDHOST_EXE), {QStringLiteral("--ini"), ini, QStringLiteral("--demo"),
                                                              QStringLiteral("--screenshot"), path(QStringLiteral("made.png"))},
                               false);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString books = path(QStringLiteral("books.db"));
    UnwritableFile file(books);
    if (!file.ok())
        GTEST_SKIP() << "the file cannot be made unwritable here";
    const qint64 size = QFileInfo(books).size();
    const QDateTime changed = QFileInfo(books).lastModified();
    const QString png = path(QStringLiteral("read-only.png"));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE), {QStringLiteral("--ini"), ini, QStringLiteral("--screenshot"), png}, false);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("账簿为只读"))) << r.err.toStdString();
    expectSanePicture(png);
    EXPECT_EQ(QFileInfo(books).size(), size);
    EXPECT_EQ(QFileInfo(books).lastModified(), changed);
}

// --valuation without --pdf opens the holdings valuation table on the set and day given.
TEST_F(FundhostApp, OpensTheValuationTableUnderXvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const QString ini = writeIni(booksIni(QStringLiteral("demo.db")));
    const QString png = path(QStringLiteral("valuation.png"));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE),
                            {QStringLiteral("--ini"), ini, QStringLiteral("--demo"), QStringLiteral("--valuation"),
                             QStringLiteral("--fund"), QStringLiteral("3"), QStringLiteral("--date"),
                             QStringLiteral("2026-12-21"), QStringLiteral("--screenshot"), png},
                            true);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("“持仓估值表 — 3_"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("全部组合，估值日期 2026-12-21”"))) << r.err.toStdString();
    expectSanePicture(png);
    EXPECT_GT(QImage(png).width(), 700);
}

// Given no ini file at the chosen place, the program writes the commented defaults there,
// keeps the books beside it and shows the main window.
TEST_F(FundhostApp, WritesDefaultIniAndShowsMainWindow)
{
    const QString ini = path(QStringLiteral("new.ini"));
    const QString png = path(QStringLiteral("main.png"));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE), {QStringLiteral("--ini"), ini, QStringLiteral("--screenshot"), png}, false);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("“基金核算 — 参考主机 — 系统管理员”"))) << r.err.toStdString() << " names the user";
    expectSanePicture(png);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const char *section : {"[Database]", "[Login]", "[SysInfo]"})
        EXPECT_TRUE(text.contains(QLatin1String(section))) << section;
    EXPECT_GT(countRows(path(QStringLiteral("fundhost-demo.db")), QStringLiteral("account_sets")), 0);
}

struct FailureCase {
    const char *name;
    const char *iniBody; // "%DIR%" stands for the test's folder; nullptr: no --ini
    QStringList extraArgs;
    int exitCode;
    const char *says; // part of the message on stderr
    const char *existing = nullptr; // a file made empty in the folder before the start
    const char *absent = nullptr;   // a file the start must not make
};

class FundhostAppFailure : public FundhostApp, public ::testing::WithParamInterface<FailureCase> {};

// Given unusable settings or a wrong command line, the program names the problem on stderr
// and ends with the status for it, without waiting for anyone.
TEST_P(FundhostAppFailure, SaysWhyAndEndsNonZero)
{
    const FailureCase &c = GetParam();
    if (c.existing) {
        QFile f(path(QLatin1String(c.existing)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList args = c.extraArgs;
    if (c.iniBody)
        args << QStringLiteral("--ini") << writeIni(QString::fromUtf8(c.iniBody).replace(QLatin1String("%DIR%"), dir.path()));

    const HostRun r = start(QStringLiteral(FUNDHOST_EXE), args, false);

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    if (c.absent) {
        EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(c.absent)))) << c.absent;
    }
    // A file given as the books stays as it was: no schema is written into it.
    if (c.existing) {
        EXPECT_EQ(QFileInfo(path(QLatin1String(c.existing))).size(), 0) << c.existing;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FundhostAppFailure,
    ::testing::Values(
        FailureCase{"DatabaseFolderMissing", "[Database]\nPath=%DIR%/no/such/folder/books.db\n", {}, 2, "无法打开数据库"},
        FailureCase{"UnknownUser", "[Database]\nPath=books.db\n[Login]\nUser=nobody\n", {QStringLiteral("--demo")}, 2, "nobody"},
        // A mistyped Path makes no new books, demo or otherwise.
        FailureCase{"MistypedPath", "[Database]\nPath=bokos.db\n", {}, 2, "bokos.db 不存在", nullptr, "bokos.db"},
        FailureCase{"UnreadableIni", "[Database]\nPath=books.db\nthis line is not a setting\n", {}, 2, "fundhost.ini"},
        FailureCase{"UnknownDriver", "[Database]\nDriver=QODBC9\n", {}, 2, "QODBC9"},
        FailureCase{"BadDemoSwitch", "[Database]\nDemoData=maybe\n", {}, 2, "DemoData"},
        FailureCase{"EmptyBooksWithoutDemo", "[Database]\nPath=empty.db\n", {}, 2, "empty.db 是空文件，没有账簿", "empty.db"},
        FailureCase{"UnknownOption", nullptr, {QStringLiteral("--bogus")}, 1, "bogus"},
        FailureCase{"StrayArgument", nullptr, {QStringLiteral("extra")}, 1, "extra"},
        FailureCase{"ValuationWindowWithARange", nullptr, {QStringLiteral("--valuation"), QStringLiteral("--from"), QStringLiteral("2026-12-01")}, 1, "--fund、--combi 与 --date"},
        FailureCase{"ReportOptionsWithoutPdf", nullptr, {QStringLiteral("--journal"), QStringLiteral("--date"), QStringLiteral("2026-12-01")}, 1, "--pdf FILE"}),
    [](const ::testing::TestParamInfo<FailureCase> &p) { return std::string(p.param.name); });

// Given a program folder without the plug-in, the program says which file it looked for and
// ends with status 3.
TEST_F(FundhostApp, MissingPluginEndsWithStatus3)
{
    const QString exe = path(QStringLiteral("fundhost"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FUNDHOST_EXE), exe));
    const QString ini = writeIni(booksIni(QStringLiteral("books.db")));
    const QString libs = QFileInfo(QStringLiteral(FUNDHOST_EXE)).absolutePath();

    const HostRun r = start(exe, {QStringLiteral("--ini"), ini, QStringLiteral("--demo")}, false,
                            {QStringLiteral("LD_LIBRARY_PATH=") + libs});

    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("libduRedoz.so"))) << r.err.toStdString();
}

} // namespace
