/*
 * Starts the fundhost-call program as a child process and checks its exit code and texts, so
 * arguments, standard input and the database file are tested together. A run goes through runTool,
 * which hands back a ToolRun. The tests first have the tool create demo books in a temporary
 * directory, then start it again on the same books; the runs share nothing but the files there.
 * The last test starts no process: it reads ini files through DatabaseSettings in the test's own
 * process.
 */
#include "FundhostFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

namespace {

// The exit code stays -1 when the program could not be started and is set to -1 when it crashed,
// so neither can pass for one of the codes 0, 1 and 2 that the tests expect.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun runTool(const QStringList &args, const QByteArray &input = {}, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fundhost-call")), args);
    ToolRun r;
    if (!p.waitForStarted(10000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Gives the program its end of input once the pending bytes are written. Without it, a run
    // that reads its parameter from standard input would wait for more until the timeout below.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // QProcess's exit code means something only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(FundhostCall, EveryMethodWorksOnAFreshDemoDatabase)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    // The day as a whole number, the form the ywrq and CloseDate parameters take below;
    // CombiCC_List is given the same day as an ISO date instead.
    const QString today = QString::number(qint64(plat::toDayNumber(QDate::currentDate())));

    const ToolRun demo = runTool({"--db", db, "--demo", "0"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    EXPECT_NE(runTool({"--db", db, "--demo", "0"}).exitCode, 0); // never over an existing file

    // The order matters, as each step works on what earlier ones wrote. Holdings are generated
    // before they are transferred; the same transfer a second time is refused with exit code 1; a
    // second user verifies it before the day is closed; and the reversal is dated today + 1,
    // because today is closed by then. A method without its parameter exits with 2. Where the
    // expected output is QString(), the exit code alone is checked, since every text contains an
    // empty one.
    struct Step {
        QStringList args;
        int exitCode;
        QString output; // a part of standard output
    } steps[] = {
        {{"Account_List_User1", "<ModuleInfo FundID=\"0\"/>"}, 0, QStringLiteral("VC_ZTLX")},
        {{"CombiCC_record", QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" ywrq=\"%1\" />").arg(today)}, 0,
         QStringLiteral("已生成组合“ZH101”")},
        {{"CombiCC_List", QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" YWRQ=\"%1\" />")
                              .arg(QDate::currentDate().toString(Qt::ISODate))}, 0, QStringLiteral("EN_QUANTITY")},
        {{"Get_HrZtList1", "-"}, 0, QStringLiteral("L_ID")}, // text from standard input
        {{"CombiCC_ZC", QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH101\" FundID_ZR=\"2\" a_l_jgtype=\"1\" ywrq=\"%1\" />").arg(today)},
         0, QStringLiteral("已调出")},
        {{"CombiCC_ZC", QStringLiteral("<Param FundID_ZC=\"1\"  CombiID=\"ZH101\" FundID_ZR=\"2\" a_l_jgtype=\"1\" ywrq=\"%1\" />").arg(today)},
         1, QStringLiteral("status: -1")},
        {{"CombiZC_Events", "<Param TransferID=\"1\" />"}, 0, QStringLiteral("调出")},
        {{"--user", "zhangsan", "CombiZC_Verify", "<Param TransferID=\"1\" />"}, 0, QStringLiteral("已复核调出 1")},
        {{"Account_Close", QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(today)}, 0, QStringLiteral("已结账至")},
        {{"CombiZC_Reverse", QStringLiteral("<Param TransferID=\"1\" ywrq=\"%1\" />").arg(today.toLongLong() + 1)}, 0,
         QStringLiteral("已红字冲销调出 1")},
        {{"--check-journal"}, 0, QStringLiteral("journal intact: 5 events\n")},
        {{"--user", "lisi", "Get_HrZtList1", "<ModuleInfo FundID=\"1\"/>"}, 1, QStringLiteral("无权")},
        {{"--dict", QStringLiteral("交易市场")}, 0, QStringLiteral("3\t银行间")},
        {{"--date"}, 0, QDate::currentDate().toString(Qt::ISODate)},
        {{"--module-info"}, 0, QStringLiteral("UserCode=\"admin\"")},
        {{"--dict", QStringLiteral("不存在的字典")}, 1, QString()},
        {{"CombiCC_List"}, 2, QString()},
        {{"--version"}, 0, QStringLiteral("fundhost-call " FUNDHOST_VERSION "\n")},
        {{"--help"}, 0, fundhost::FundServices::methodNames().join(QStringLiteral(", "))},
    };
    for (const Step &s : steps) {
        // Every step is offered the same standard input, though just the one with "-" as its
        // parameter asks for it.
        const ToolRun r = runTool(QStringList{QStringLiteral("--db"), db} + s.args, "<ModuleInfo FundID=\"1\"/>");
        EXPECT_EQ(r.exitCode, s.exitCode) << s.args.join(' ').toStdString() << '\n' << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(s.output)) << s.args.join(' ').toStdString() << '\n' << r.out.toStdString();
    }

    // An event changed behind the program's back (its trigger out of the way) is named.
    {
        // A connection name of its own leaves the default connection alone.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("behind-the-back"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER journal_events_no_update")));
        // Changes one column and leaves the stored hash as it was, so event 2 no longer matches
        // it.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE journal_events SET l_user = 1 WHERE l_id = 2")));
        c.close();
    }
    // Must come after the block above: Qt wants no QSqlDatabase or QSqlQuery on a connection still
    // alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("behind-the-back"));
    const ToolRun altered = runTool({"--db", db, "--check-journal"});
    EXPECT_EQ(altered.exitCode, 1);
    // Compares the whole output, so a report naming a further event would fail too.
    EXPECT_EQ(altered.out, QStringLiteral("journal altered: event 2: its content does not match its hash (the event was changed)\n"));
}

// An ini file without Path means the host's demo books beside it, for the tool as for the host.
TEST(FundhostCall, ReachesTheBooksTheHostOpensWithTheSameIniFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("other.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A login section alone, so nothing in the file says where the books are.
        f.write("[Login]\nUser=admin\n");
    }
    const ToolRun demo = runTool({"--ini", ini, "--demo", "0"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("fundhost-demo.db"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fundhost.db"))));
    // No --db here: the ini file alone has to lead to the books just created.
    EXPECT_EQ(runTool({"--ini", ini, "--dict", QStringLiteral("用户列表")}).exitCode, 0);
}

TEST(DatabaseSettings, IniSectionAndKeysIgnoreCaseAndThePasswordComesFromTheEnvironment)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("fundhost.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Section and keys come in mixed case, and both Password and PasswordEnv are given, to
        // show that the environment wins.
        f.write("[database]\ndriver=qpsql\nHOST=db.local\nport=5433\nName=fund\nuser=ops\n"
                "Password=in-the-file\nPasswordEnv=FUNDHOST_TEST_PW\nbusytimeout=1500\n");
    }
    qputenv("FUNDHOST_TEST_PW", "from-env");
    QString error;
    const auto s = fundhost::DatabaseSettings::fromIni(ini, &error);
    // Unset right after reading, so that later tests in this process don't see it.
    qunsetenv("FUNDHOST_TEST_PW");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(s.isPostgres());
    EXPECT_EQ(s.host, QStringLiteral("db.local"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.name, QStringLiteral("fund"));
    EXPECT_EQ(s.user, QStringLiteral("ops"));
    EXPECT_EQ(s.password, QStringLiteral("from-env"));
    EXPECT_EQ(s.busyTimeoutMs, 1500);

    // Without a file: SQLite beside the ini file.
    const auto d = fundhost::DatabaseSettings::fromIni(dir.filePath(QStringLiteral("missing.ini")), &error);
    EXPECT_TRUE(d.isSqlite());
    EXPECT_EQ(d.path, dir.filePath(QStringLiteral("fundhost.db")));

    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Database]\nDriver=QODBC\nPath=books/my.db\n");
    }
    // Cleared so that the text checked below can only come from the next call.
    error.clear();
    const auto bad = fundhost::DatabaseSettings::fromIni(ini, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("QODBC")));
    // Settings come back even with the driver refused, and a relative Path is taken from the ini
    // file's directory, not the working directory.
    EXPECT_EQ(bad.path, dir.filePath(QStringLiteral("books/my.db")));
}
