// The host's settings as an operator writes them: names without regard to case, the first
// key wins, comments and quotes as the Windows profile functions treat them.

#include "fundhost/app/HostSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using fundhost::app::HostSettings;
using fundhost::app::readIniText;

// Checks how operator-written ini text turns into settings, using files in a temporary folder that
// each test gets afresh. The table-driven cases look up one value, User under Login, through
// readIniText. The plain tests run HostSettings::load on a whole file, or on a name where no file
// exists, and compare the resulting fields or the error text.
class HostSettingsTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call within a test replaces the first file. The local
    // QFile closes on return, which flushes the text before the caller reads it by path.
    QString write(const QString &body)
    {
        const QString file = dir.filePath(QStringLiteral("fundhost.ini"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(body.toUtf8());
        return file;
    }
    QTemporaryDir dir;
};

struct TextCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char *name;
    const char *body;
    const char *expected;
};

class ReadIniText : public HostSettingsTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ReadIniText, ReadsAsTheProfileFunctionsDo)
{
    const TextCase &c = GetParam();
    const QString file = write(QString::fromUtf8(c.body));
    EXPECT_EQ(readIniText(file, QStringLiteral("Login"), QStringLiteral("User")), QString::fromUtf8(c.expected));
}

// In "user = lisi " the blanks around the value are dropped, and "User=a=b" splits at the first
// equals sign only, giving "a=b". A key found only under another section yields an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIniText,
    ::testing::Values(TextCase{"Plain", "[Login]\nUser=zhangsan\n", "zhangsan"},
                      TextCase{"NamesIgnoreCase", "[LOGIN]\nuser = lisi \n", "lisi"},
                      TextCase{"FirstKeyWins", "[Login]\nUser=a\nUser=b\n", "a"},
                      TextCase{"FirstSectionWins", "[Login]\nUser=a\n[login]\nUser=b\n", "a"},
                      TextCase{"OtherSectionIgnored", "[Other]\nUser=x\n[Login]\nName=y\n", ""},
                      TextCase{"CommentsSkipped", "[Login]\n;User=x\n# User=y\nUser=z\n", "z"},
                      TextCase{"QuotesStripped", "[Login]\nUser=\"张 三\"\n", "张 三"},
                      TextCase{"ValueKeepsEquals", "[Login]\nUser=a=b\n", "a=b"},
                      TextCase{"Chinese", "[Login]\nUser=管理员\n", "管理员"}),
    [](const ::testing::TestParamInfo<TextCase> &p) { return std::string(p.param.name); });

TEST_F(HostSettingsTest, MissingFileGivesDemoBooksBesideIt)
{
    HostSettings s;
    QString error;
    ASSERT_TRUE(HostSettings::load(dir.filePath(QStringLiteral("none.ini")), s, &error)) << error.toStdString();
    EXPECT_TRUE(s.database.isSqlite());
    EXPECT_EQ(s.database.path, QDir(dir.path()).filePath(QStringLiteral("fundhost-demo.db")));
    EXPECT_TRUE(s.demoData);
    EXPECT_EQ(s.userCode, QStringLiteral("admin"));
}

// The file written for the operator reads back as the defaults it documents.
TEST_F(HostSettingsTest, DefaultFileReadsBackAsTheDefaults)
{
    const QString file = dir.filePath(QStringLiteral("fundhost.ini"));
    QString error;
    ASSERT_TRUE(HostSettings::writeDefault(file, &error)) << error.toStdString();
    HostSettings written, missing;
    ASSERT_TRUE(HostSettings::load(file, written, &error)) << error.toStdString();
    // The absent file is named in the same folder as the written one, because the default database
    // path depends on that folder; elsewhere the paths would differ.
    ASSERT_TRUE(HostSettings::load(dir.filePath(QStringLiteral("none.ini")), missing, &error));
    EXPECT_EQ(written.database.driver, missing.database.driver);
    EXPECT_EQ(written.database.path, missing.database.path);
    EXPECT_EQ(written.database.busyTimeoutMs, missing.database.busyTimeoutMs);
    EXPECT_EQ(written.demoData, missing.demoData);
    EXPECT_EQ(written.userCode, missing.userCode);
}

TEST_F(HostSettingsTest, RelativePathCountsFromTheIniFolder)
{
    HostSettings s;
    QString error;
    // DemoData=0 and lisi differ from the defaults, true and admin, so values left at their
    // defaults would fail here.
    ASSERT_TRUE(HostSettings::load(write(QStringLiteral("[database]\npath=books/a.db\ndemodata=0\n[login]\nuser=lisi\n")), s, &error));
    EXPECT_EQ(s.database.path, QDir(dir.path()).filePath(QStringLiteral("books/a.db")));
    EXPECT_FALSE(s.demoData);
    EXPECT_EQ(s.userCode, QStringLiteral("lisi"));
}

TEST_F(HostSettingsTest, UnusableDemoSwitchIsRefused)
{
    HostSettings s;
    QString error;
    // A number other than 0 is not simply taken as true: 2 makes the load fail, with the key named
    // in the error.
    EXPECT_FALSE(HostSettings::load(write(QStringLiteral("[Database]\nDemoData=2\n")), s, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("DemoData"))) << error.toStdString();
}

} // namespace
