// What the services refuse to open: books of a newer program, a database file that is not
// there, settings files that cannot be read. Each refusal writes nothing.

#include "FundhostFixture.h"

#include "fundhost/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// A file that cannot be opened gives an empty array, while an empty file still has a hash, so
// isEmpty() tells the two apart.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

} // namespace

TEST_F(FundhostTest, BooksOfANewerSchemaAreRefusedBeforeAnythingIsWritten)
{
    // Given books whose schema a later program has moved on, closed cleanly,
    execSql(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, 'later')"),
            {fundhost::Database::latestSchemaVersion() + 1});
    // The services are released before the first hash is taken, so that closing them cannot change
    // the file between the two hashes.
    m_svc.reset();
    const QByteArray before = contents(m_path);
    ASSERT_FALSE(before.isEmpty());

    // when this program opens them, it says why in Chinese and leaves the file as it was.
    QString error;
    EXPECT_FALSE(fundhost::Database::open(m_settings, &error));
    // The message must name the version this program supports, not the one found: if the latest
    // were 7, the books would say 8 and the text 7.
    EXPECT_TRUE(error.contains(QStringLiteral("高于本程序支持的版本 %1").arg(fundhost::Database::latestSchemaVersion())))
        << error.toStdString();
    EXPECT_EQ(contents(m_path), before);
    EXPECT_FALSE(fundhost::FundServices::open(m_settings, QStringLiteral("admin"), &error));
}

TEST(DatabaseOpening, AMissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bokos.db"));
    QString error;
    EXPECT_FALSE(fundhost::Database::open(fundhost::DatabaseSettings::sqliteFile(path), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("数据库文件不存在"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("bokos.db")));
    // SQLite by default creates a missing file when it opens one, so a mistyped path could
    // otherwise turn into new, empty books.
    EXPECT_FALSE(QFileInfo::exists(path));

    // The command line tool says so too, without --demo.
    QProcess p;
    // The tool is looked up beside the test executable, so it has to be built into the same
    // directory.
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fundhost-call")),
            {QStringLiteral("--db"), path, QStringLiteral("CombiCC_List"),
             QStringLiteral("<Param FundID=\"1\" CombiID=\"ZH101\" YWRQ=\"2026-12-21\" />")});
    // This is also false when the tool cannot be started, which ends the test before an exit code
    // is read.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("数据库文件不存在")));
    EXPECT_FALSE(QFileInfo::exists(path));
}

namespace {

// The body is a QByteArray so that a case can hold bytes that are not UTF-8, or a NUL.
struct IniCase {
    const char *name;
    QByteArray body;
    const char *error; // part of the message; nullptr: it reads
};

// GoogleTest finds this through the namespace of IniCase, so it has to stay in the same one;
// failures then show the case's name.
void PrintTo(const IniCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniFileTest : public ::testing::TestWithParam<IniCase> {};

} // namespace

// Each body is read twice, by IniFile directly and through DatabaseSettings::fromIni(), and both
// must agree on success or on the exact error text.
TEST_P(IniFileTest, ReadsTextAndRefusesWhatItCannotParse)
{
    const IniCase &c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fundhost.ini"));
    {
        // The inner block closes the file, which flushes the body to disk before it is loaded.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.body);
    }
    fundhost::IniFile ini;
    QString error;
    const bool ok = ini.load(file, &error);
    QString dbError;
    const fundhost::DatabaseSettings s = fundhost::DatabaseSettings::fromIni(file, &dbError);
    if (!c.error) {
        EXPECT_TRUE(ok) << error.toStdString();
        // The file says [Database] and Path, so this lookup also shows that section and key names
        // ignore case.
        EXPECT_EQ(ini.value(QStringLiteral("database"), QStringLiteral("PATH")), QStringLiteral("账簿.db"));
        EXPECT_TRUE(dbError.isEmpty()) << dbError.toStdString();
        // A relative path is resolved against the folder of the settings file, not the working
        // directory.
        EXPECT_EQ(s.path, dir.filePath(QStringLiteral("账簿.db")));
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(dbError, error);
}

// The Binary case passes its length of 20 because a plain C string would end at the NUL and leave
// a readable file. The names become part of the test names, so they may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fundhost, IniFileTest,
    ::testing::Values(IniCase{"Plain", "[Database]\nPath=账簿.db\n", nullptr},
                      IniCase{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF[Database]\r\nPath = \"账簿.db\"\r\n", nullptr},
                      IniCase{"CommentsAndBlankLines", "; books\n\n# here\n[Database]\n;Path=x\nPath=账簿.db\n", nullptr},
                      IniCase{"GarbageLine", "[Database]\nPath=账簿.db\nthis is not a setting\n", "第 3 行无法识别"},
                      IniCase{"OpenSection", "[Database\nPath=账簿.db\n", "缺少“]”"},
                      IniCase{"NotUtf8", "[Database]\nPath=\xD5\xCB\xB2\xBE.db\n", "不是 UTF-8"},
                      IniCase{"Binary", QByteArray("[Database]\nPath=a\0b\n", 20), "不是文本文件"}),
    [](const ::testing::TestParamInfo<IniCase> &p) { return std::string(p.param.name); });

// Settings are optional: load() succeeds without a file and exists() tells that there was none,
// whereas a path that is there but is a folder fails.
TEST(IniFile, AMissingFileIsNoSettingsAndAFolderIsAnError)
{
    QTemporaryDir dir;
    fundhost::IniFile ini;
    QString error;
    EXPECT_TRUE(ini.load(dir.filePath(QStringLiteral("none.ini")), &error));
    EXPECT_FALSE(ini.exists());
    EXPECT_FALSE(ini.load(dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("文件夹"))) << error.toStdString();
}
