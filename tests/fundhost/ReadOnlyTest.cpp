// Books that cannot be written open for reading only: every listing answers, every method
// that writes says so, and nothing is written. Files and databases that hold no books are
// refused, naming them, and stay as they were.

#include "FundhostFixture.h"

#include "fundhost/import/BooksImport.h"
#include "UnwritableFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>


namespace {

// Returns the file's SHA-256 digest, not its bytes, so a comparison shows that something changed
// but not what. An empty file still has a 32-byte digest; only a file that could not be opened
// gives an empty array.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}


} // namespace

// Runs each test once on SQLite and once on PostgreSQL. A test books what it needs through the
// writable service first, then calls makeReadOnly(), which replaces m_svc; TearDown() depends on
// m_serverReadOnly to know whether the server has a setting to take back.
class ReadOnlyBooks : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    void TearDown() override
    {
        // The next test's books are made in the same server database.
        if (m_serverReadOnly) {
            // This session was opened under the read-only default, and PostgreSQL refuses ALTER in
            // a read-only transaction. Its own default has to be switched off first, or the RESET
            // below would fail.
            QSqlQuery q(m_svc->database().connection());
            EXPECT_TRUE(q.exec(QStringLiteral("SET default_transaction_read_only = off")));
            // The setting is stored with the database, so it outlives this connection and would
            // apply to every later session until it is reset.
            EXPECT_TRUE(q.exec(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(m_settings.name)))
                << q.lastError().text().toStdString();
        }
        m_svc.reset();
        m_file.reset();
    }

    // Closes the books and makes them unwritable: the SQLite file, or on the server every
    // session of the database.
    void makeReadOnly()
    {
        if (GetParam() == Backend::Postgres) {
            QSqlQuery q(m_svc->database().connection());
            // A database-level default reaches only sessions that start afterwards. The open
            // service would stay writable, which is why it is replaced below.
            ASSERT_TRUE(q.exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(m_settings.name)))
                << q.lastError().text().toStdString();
            // Set as soon as the ALTER has succeeded, before the service is reopened, so that
            // TearDown() resets the server even if the test stops early.
            m_serverReadOnly = true;
            m_svc = openService();
            return;
        }
        // Closed before the file is protected and hashed: SQLite folds its write-ahead log into
        // the main file when the last connection closes, so the digest then covers everything
        // booked so far.
        m_svc.reset();
        m_file = std::make_unique<UnwritableFile>(m_path);
        // GTEST_SKIP returns from this helper only. The calling test has to look at IsSkipped()
        // itself, and m_svc is null at that point.
        if (!m_file->ok())
            GTEST_SKIP() << "the file cannot be made unwritable here";
        // Taken between closing and reopening, so a change made merely by opening the books
        // read-only would show as well.
        m_before = contents(m_path);
        m_svc = openService();
    }

    // Null on PostgreSQL, where no file is involved.
    std::unique_ptr<UnwritableFile> m_file;
    bool m_serverReadOnly = false;
    // Digest of the SQLite file just before it is reopened; stays empty on PostgreSQL and is
    // compared only in the SQLite branch.
    QByteArray m_before;
};

// Books first, then switches to read-only, then goes through the reads, the writes and an import,
// comparing one fingerprint at the end. On SQLite it also compares the file's digest and repeats
// three calls through the command line tool.
TEST_P(ReadOnlyBooks, ListEverythingAndWriteNothing)
{
    // Given books with ZH101 generated for the day and ZH102 transferred,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH102"), 3, 2, d)).status, 0);
    // The transfer booked just above is the only one, so the highest id is its id. The listings,
    // the refused writes and the command line calls below all refer to it.
    const qint64 id = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    // Counted while the books are still writable, as the independent figure that the read-only
    // CombiCC_List must match.
    const qint64 lines = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_combi = ?"),
                                {combiId(1, QStringLiteral("ZH101"))}).toLongLong();

    // when they can no longer be written,
    makeReadOnly();
    if (IsSkipped())
        return;
    ASSERT_TRUE(m_svc);
    EXPECT_TRUE(m_svc->database().isReadOnly());
    const QString before = fingerprint();

    // then every listing answers,
    const QString journal = QStringLiteral("<Param FundID=\"0\" BeginDate=\"%1\" EndDate=\"%1\" />").arg(d);
    // One listing call and its expected row count; -1 means that only the status and the presence
    // of a record set are checked. The last entry names no transfer and must answer with an empty
    // list, not an error.
    struct Read {
        QString method, param;
        int rows;
    } reads[] = {
        {QStringLiteral("Account_List_User1"), moduleParam(0), -1},
        {QStringLiteral("Get_HrZtList1"), moduleParam(1), 3},
        {QStringLiteral("CombiCC_List"), listParam(1, QStringLiteral("ZH101"), QStringLiteral("2026-12-21")), int(lines)},
        {QStringLiteral("CombiZC_List"), journal, 1},
        {QStringLiteral("CombiZC_Lines"), entryParam(id), -1},
        {QStringLiteral("CombiZC_Events"), entryParam(id), 1},
        {QStringLiteral("CombiZC_Events"), QStringLiteral("<Param FundID=\"1\" />"), 0},
    };
    for (const Read &r : reads) {
        const CallResult c = call(r.method, r.param);
        EXPECT_EQ(c.status, 0) << r.method.toStdString() << ": " << c.text.toStdString();
        ASSERT_TRUE(c.rs) << r.method.toStdString();
        if (r.rows >= 0) {
            EXPECT_EQ(c.rs->recordCount(), r.rows) << r.method.toStdString();
        }
    }
    QStringList codes, captions;
    EXPECT_TRUE(m_svc->dictionary(QStringLiteral("用户账套"), codes, captions));
    // a day generated as the ledger still holds it lists as it is, another is not generated,
    const CallResult generated = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d));
    // Both answers open with the read-only notice, so the status tells them apart: day d was
    // generated beforehand and succeeds with 0, while d + 1 would need new rows and fails with -1.
    EXPECT_EQ(generated.status, 0) << generated.text.toStdString();
    EXPECT_TRUE(generated.text.startsWith(QStringLiteral("账簿为只读"))) << generated.text.toStdString();
    const CallResult other = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d + 1));
    EXPECT_EQ(other.status, -1);
    EXPECT_TRUE(other.text.startsWith(QStringLiteral("账簿为只读，不能生成"))) << other.text.toStdString();
    // every method that writes says that it cannot,
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    // The transfer was booked by the default user, and checking it takes another one. Calling as
    // zhangsan leaves the read-only state as the reason to refuse.
    ASSERT_TRUE(zhangsan);
    // `says` is the action's name, appended to a fixed prefix: 复核 gives 账簿为只读，不能复核. The transfer
    // was never verified, yet cancelling its check and reversing it must also give this text, so
    // the read-only refusal has to come before any check of the transfer's state.
    struct Write {
        fundhost::FundServices *who;
        QString method, param, says;
    } writes[] = {
        {m_svc.get(), QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, d), QStringLiteral("调出持仓")},
        {zhangsan.get(), QStringLiteral("CombiZC_Verify"), entryParam(id), QStringLiteral("复核")},
        {zhangsan.get(), QStringLiteral("CombiZC_UnVerify"), entryParam(id), QStringLiteral("取消复核")},
        {m_svc.get(), QStringLiteral("CombiZC_Undo"), entryParam(id), QStringLiteral("撤销调出")},
        {m_svc.get(), QStringLiteral("CombiZC_Reverse"), QStringLiteral("<Param TransferID=\"%1\" ywrq=\"%2\" />").arg(id).arg(d + 1),
         QStringLiteral("红字冲销")},
        {m_svc.get(), QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(d), QStringLiteral("结账")},
        {m_svc.get(), QStringLiteral("Account_Reopen"), QStringLiteral("<Param FundID=\"1\" />"), QStringLiteral("反结账")},
    };
    for (const Write &w : writes) {
        const CallResult c = call(*w.who, w.method, w.param);
        EXPECT_EQ(c.status, -1) << w.method.toStdString();
        EXPECT_EQ(c.text, QStringLiteral("账簿为只读，不能") + w.says) << w.method.toStdString();
    }
    // an import is refused while its dry run still shows what it would take,
    const QString prices = QDir(m_dir.path()).filePath(QStringLiteral("prices.csv"));
    {
        QFile f(prices);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The code comes from the books themselves, so the row names a known security and the dry
        // run can count it as exactly one change.
        const QString code = scalar(QStringLiteral("SELECT vc_code FROM securities WHERE l_sclb = 1 ORDER BY l_id")).toString();
        f.write(QStringLiteral("收盘价,日期,证券代码,市场类别\n123.4567,2026/12/22,%1,上海\n").arg(code).toUtf8());
    }
    fundhost::BooksImport import(m_svc->database(), QStringLiteral("admin"));
    // The second argument selects the dry run. The same importer and file are used for both runs,
    // so the single problem in the real run comes from the read-only state, not from the data.
    const fundhost::ImportReport dry = import.run({prices}, true);
    EXPECT_FALSE(dry.hasProblems()) << dry.text().toStdString();
    EXPECT_EQ(dry.totalChanges(), 1);
    const fundhost::ImportReport real = import.run({prices}, false);
    EXPECT_FALSE(real.written);
    // Has to stop the test on a mismatch, because the next line indexes the first problem.
    ASSERT_EQ(real.problems.size(), 1);
    EXPECT_EQ(real.problems[0].reason, QStringLiteral("账簿为只读，不能导入"));
    // and nothing is written.
    EXPECT_EQ(fingerprint(), before);
    // The second service holds its own connection to the file. Both are closed before the digest
    // is taken and the tool is started.
    zhangsan.reset();
    if (GetParam() == Backend::Sqlite) {
        m_svc.reset();
        EXPECT_EQ(contents(m_path), m_before);
        // The command line tool reads them as well, and writes as little.
        const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fundhost-call"));
        // One process object serves three runs in turn, which works because each start() follows a
        // finished run. A listing exits with 0 and a refused write with 1, its message on standard
        // output.
        QProcess p;
        p.start(tool, {QStringLiteral("--db"), m_path, QStringLiteral("CombiZC_List"), journal});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        p.start(tool, {QStringLiteral("--db"), m_path, QStringLiteral("CombiZC_Undo"), entryParam(id)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("账簿为只读，不能撤销调出")));
        // The journal's check only reads.
        p.start(tool, {QStringLiteral("--db"), m_path, QStringLiteral("--check-journal")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The one event is the booking of ZH102. Generating holdings adds none, and neither did
        // the refused calls above.
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QStringLiteral("journal intact: 1 events")));
        EXPECT_EQ(contents(m_path), m_before);
        m_svc = openService();
    }
}

INSTANTIATE_TEST_SUITE_P(Fundhost, ReadOnlyBooks, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });

TEST_F(FundhostTest, ReadOnlyBooksOfAnOlderVersionAreRefusedAsTheyCannotBeUpgraded)
{
    execSql(QStringLiteral("DROP TABLE journal_events"));
    // Without the row of the newest version the books count as older, so opening them would call
    // for an upgrade, which means writing.
    execSql(QStringLiteral("DELETE FROM schema_version WHERE version = ?"), {fundhost::Database::latestSchemaVersion()});
    m_svc.reset();
    UnwritableFile file(m_path);
    if (!file.ok())
        GTEST_SKIP() << "the file cannot be made unwritable here";
    const QByteArray before = contents(m_path);
    QString error;
    // Opened directly instead of through openService(), to get at the error text.
    EXPECT_FALSE(fundhost::Database::open(m_settings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("只读，不能升级"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(m_path))) << error.toStdString();
    EXPECT_EQ(contents(m_path), before);
}

TEST_F(FundhostTest, BooksInAFolderThatCannotBeWrittenAreRead)
{
    // Given books closed cleanly (no write-ahead log left) in a folder nothing can be made in,
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), day())).status, 0);
    // Counts the whole table; only ZH101 was generated here, so this equals the rows its listing
    // must show.
    const qint64 lines = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toLongLong();
    m_svc.reset();
    // A leftover log would make this a different case: SQLite needs a shared-memory file beside
    // the database to read one, and that cannot be created in this folder.
    ASSERT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));
    UnwritableFile file(m_path);
    UnwritableFile folder(m_dir.path());
    if (!file.ok() || !folder.ok())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    const QByteArray before = contents(m_path);

    // the holdings list as they were, and nothing is written.
    m_svc = openService();
    ASSERT_TRUE(m_svc);
    EXPECT_TRUE(m_svc->database().isReadOnly());
    const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(1, QStringLiteral("ZH101"), QStringLiteral("2026-12-21")));
    ASSERT_EQ(list.status, 0) << list.text.toStdString();
    EXPECT_EQ(list.rs->recordCount(), lines);
    EXPECT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, day())).text,
              QStringLiteral("账簿为只读，不能调出持仓"));
    m_svc.reset();
    EXPECT_EQ(contents(m_path), before);
    // The one file is the database itself; a -wal or -shm file left behind would raise the count.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

namespace {

struct NotBooksCase {
    const char *name;
    QByteArray bytes;   // the file as it is; "sqlite" for another program's database
    const char *never;  // what opening it for books says
    const char *create; // what opening it for new books says; nullptr: books are made
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NotBooksCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const NotBooksCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotBooks : public ::testing::TestWithParam<NotBooksCase> {};

} // namespace

TEST_P(NotBooks, AreRefusedNamingTheFileAndLeftAsTheyAre)
{
    const NotBooksCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("账簿.db"));
    // The word is a marker, not file content: a real SQLite database with a foreign table is built
    // for it.
    if (c.bytes == "sqlite") {
        {
            // The inner block destroys the query and the handle before removeDatabase() runs; Qt
            // warns about a connection that is still in use when it is removed.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
            other.setDatabaseName(path);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes (l_id INTEGER PRIMARY KEY, vc_text TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO notes (vc_text) VALUES ('mine')")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    const QByteArray before = contents(path);
    const auto settings = fundhost::DatabaseSettings::sqliteFile(path);

    // Never has to come first: for EmptyFile the IfMissing pass turns the file into books, after
    // which there would be no empty file left to refuse.
    for (const auto create : {fundhost::Database::Create::Never, fundhost::Database::Create::IfMissing}) {
        const char *says = create == fundhost::Database::Create::Never ? c.never : c.create;
        QString error;
        auto db = fundhost::Database::open(settings, &error, create);
        // Books were expected and made, so the file has rightly changed and the digest comparison
        // below must not run.
        if (!says) {
            EXPECT_TRUE(db) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(db);
        EXPECT_TRUE(error.contains(QString::fromUtf8(says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
        EXPECT_EQ(contents(path), before);
    }
}

// EmptyFile is refused under Never but becomes books under IfMissing; the other two are refused
// both ways. The text case is 16 bytes of UTF-8 repeated 300 times, 4800 bytes, so it is longer
// than SQLite's 100-byte header.
INSTANTIATE_TEST_SUITE_P(
    Fundhost, NotBooks,
    ::testing::Values(NotBooksCase{"EmptyFile", QByteArray(), "是空文件，没有账簿", nullptr},
                      NotBooksCase{"Text", QByteArray("这不是账簿\n").repeated(300), "不是数据库文件", "不是数据库文件"},
                      NotBooksCase{"AnotherProgramsDatabase", "sqlite", "中没有账簿", "有其他数据，不是本程序的账簿"}),
    [](const ::testing::TestParamInfo<NotBooksCase> &p) { return std::string(p.param.name); });

class ServerWithoutBooks : public FundhostTest {
protected:
    Backend backend() const override { return Backend::Postgres; }
};

TEST_F(ServerWithoutBooks, IsRefusedUnlessNewBooksAreAskedForAndAnotherProgramsTablesAlways)
{
    // Given the server database emptied, and then holding a table of another program,
    {
        QSqlQuery q(m_svc->database().connection());
        // Dropping the schema with CASCADE removes every table in it at once; it is created again
        // so that the database is empty but usable.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP SCHEMA public CASCADE")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA public")));
    }
    m_svc.reset();
    QString error;
    EXPECT_FALSE(fundhost::Database::open(m_settings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("中没有账簿"))) << error.toStdString();
    EXPECT_TRUE(error.contains(m_settings.name)) << error.toStdString();
    {
        // The empty database is accepted once new books are asked for. The block then swaps those
        // books for a foreign table and closes the connection before the next attempts.
        auto db = fundhost::Database::open(m_settings, &error, fundhost::Database::Create::IfMissing);
        ASSERT_TRUE(db) << error.toStdString();
        QSqlQuery q(db->connection());
        ASSERT_TRUE(q.exec(QStringLiteral("DROP SCHEMA public CASCADE")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA public")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes (vc_text TEXT)")));
    }
    for (const auto create : {fundhost::Database::Create::Never, fundhost::Database::Create::IfMissing}) {
        EXPECT_FALSE(fundhost::Database::open(m_settings, &error, create));
        EXPECT_TRUE(error.contains(QStringLiteral("账簿"))) << error.toStdString();
    }
    // nothing of the books was written beside it.
    auto db = fundhost::Database::open(m_settings, &error, fundhost::Database::Create::IfMissing);
    EXPECT_FALSE(db);
    // A separate plain connection, since open() refuses this database and so gives none to look
    // through.
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg-check"));
    check.setHostName(m_settings.host);
    check.setPort(m_settings.port);
    check.setDatabaseName(m_settings.name);
    check.setUserName(m_settings.user);
    check.setPassword(m_settings.password);
    ASSERT_TRUE(check.open());
    {
        QSqlQuery q(check);
        // Joins all table names into one string, so equality with "notes" also proves there is no
        // second table; one more would read like "notes,other".
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT string_agg(tablename, ',') FROM pg_tables WHERE schemaname = 'public'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("notes"));
    }
    check.close();
    // Assigning an empty handle lets go of the connection, which must happen before it is removed
    // by name.
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("pg-check"));
}
