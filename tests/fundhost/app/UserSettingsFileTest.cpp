// The users' settings beside the host's ini file: each user reads and writes his own
// section alone, whatever else the file holds.

#include "fundhost/app/UserSettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fundhost::app::UserSettingsFile;

namespace {

const QString kKey = QStringLiteral("ListLayout/JournalWindow/Journal");

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The warnings the code under test gives while it lives.
class Warnings {
public:
    Warnings() : m_previous(qInstallMessageHandler(&Warnings::handle)) { s_seen.clear(); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    static QStringList seen() { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            s_seen << text;
    }
    static inline QStringList s_seen;
    QtMessageHandler m_previous;
};

} // namespace

TEST(UserSettingsFile, EachUserKeepsHisOwnBesideTheHostsIni)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("fundhost.ini"));
    EXPECT_EQ(UserSettingsFile::fileFor(ini), dir.filePath(QStringLiteral("fundhost.users.ini")));
    {
        UserSettingsFile admin(ini, QStringLiteral("admin"));
        UserSettingsFile zhang(ini, QStringLiteral("zhangsan"));
        admin.setValue(kKey, QStringLiteral(R"({"v":1,"columns":[]})"));
        zhang.setValue(kKey, QStringLiteral("张三的"));
        EXPECT_EQ(zhang.value(kKey), QStringLiteral("张三的"));
        // Each sees the other's save at once, as another window of his would.
        EXPECT_EQ(admin.value(kKey), QStringLiteral(R"({"v":1,"columns":[]})"));
    }
    ASSERT_TRUE(QFileInfo::exists(UserSettingsFile::fileFor(ini)));
    // Another session of the same user finds it; removing it leaves the other user's.
    UserSettingsFile admin(ini, QStringLiteral("admin"));
    EXPECT_EQ(admin.value(kKey), QStringLiteral(R"({"v":1,"columns":[]})"));
    admin.remove(kKey);
    EXPECT_EQ(admin.value(kKey), QString());
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("zhangsan")).value(kKey), QStringLiteral("张三的"));
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("lisi")).value(kKey), QString());
    EXPECT_FALSE(QFileInfo::exists(UserSettingsFile::fileFor(ini) + QStringLiteral(".lock")));
}

TEST(UserSettingsFile, ReadsWhatTheSettingsLibraryWroteAndWritesWhatItReads)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("fundhost.ini"));
    const QString tricky = QStringLiteral("{\"w\":[56, 80]}; a,b = c\\d\t\"尾\"");
    {
        QSettings old(UserSettingsFile::fileFor(ini), QSettings::IniFormat);
        old.setValue(QStringLiteral("张三/") + kKey, tricky);
        old.setValue(QStringLiteral("admin/") + kKey, QStringLiteral("plain"));
    }
    UserSettingsFile zhang(ini, QStringLiteral("张三"));
    EXPECT_EQ(zhang.value(kKey), tricky);
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("admin")).value(kKey), QStringLiteral("plain"));
    zhang.setValue(QStringLiteral("ListLayout/Other"), tricky + QStringLiteral("\n第二行"));
    QSettings now(UserSettingsFile::fileFor(ini), QSettings::IniFormat);
    EXPECT_EQ(now.status(), QSettings::NoError);
    EXPECT_EQ(now.value(QStringLiteral("张三/") + kKey).toString(), tricky);
    EXPECT_EQ(now.value(QStringLiteral("张三/ListLayout/Other")).toString(), tricky + QStringLiteral("\n第二行"));
    EXPECT_EQ(now.value(QStringLiteral("admin/") + kKey).toString(), QStringLiteral("plain"));
}

namespace {

struct Damage {
    const char *name;
    QByteArray section; // another user's section, broken as a crash or an editor left it
};

void PrintTo(const Damage &d, std::ostream *os)
{
    *os << d.name;
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

} // namespace

TEST_P(DamagedFile, KeepsEveryOtherUsersLayoutsAndSavesOnlyTheOperatorsSection)
{
    // Given a file with lisi's good section, another user's damaged one and admin's,
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("fundhost.ini"));
    const QString file = UserSettingsFile::fileFor(ini);
    const QByteArray lisi = "[lisi]\nListLayout\\JournalWindow\\Journal=\"lisi-1\"\n\n";
    const QByteArray admin = "[admin]\nListLayout\\JournalWindow\\Journal=\"admin-1\"\n\n";
    const QByteArray damaged = GetParam().section;
    writeAll(file, lisi + damaged + admin);

    // when admin reads and saves his layout, and zhangsan (whose section may be the damaged
    // one) saves his,
    Warnings warnings;
    UserSettingsFile mine(ini, QStringLiteral("admin"));
    EXPECT_EQ(mine.value(kKey), QStringLiteral("admin-1"));
    mine.setValue(kKey, QStringLiteral("admin-2"));

    // then every other byte is as it was, lisi still reads his,
    const QByteArray after = readAll(file);
    EXPECT_TRUE(after.startsWith(lisi + damaged)) << after.toStdString();
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("lisi")).value(kKey), QStringLiteral("lisi-1"));
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("admin")).value(kKey), QStringLiteral("admin-2"));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();

    // and a damaged section of one's own is ignored with one warning, then written anew.
    UserSettingsFile zhang(ini, QStringLiteral("zhangsan"));
    EXPECT_EQ(zhang.value(kKey), QString());
    EXPECT_EQ(zhang.value(QStringLiteral("ListLayout/Other")), QString());
    zhang.setValue(kKey, QStringLiteral("张三-2"));
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("zhangsan")).value(kKey), QStringLiteral("张三-2"));
    EXPECT_LE(warnings.seen().size(), 1);
    EXPECT_TRUE(readAll(file).startsWith(lisi)) << readAll(file).toStdString();
    EXPECT_TRUE(readAll(file).contains("[admin]\nListLayout\\JournalWindow\\Journal=\"admin-2\"\n"));
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("lisi")).value(kKey), QStringLiteral("lisi-1"));
}

INSTANTIATE_TEST_SUITE_P(
    Fundhost, DamagedFile,
    ::testing::Values(Damage{"UnclosedQuote", "[zhangsan]\nListLayout\\JournalWindow\\Journal=\"{\\\"v\\\":1\nListLayout\\Other=\"x\"\n\n"},
                      Damage{"LineWithoutSetting", "[zhangsan]\nListLayout\\Other=\"x\"\nthis is not a setting\n\n"},
                      Damage{"NotUtf8", "[zhangsan]\nListLayout\\Other=\"\xD5\xCB\xB2\xBE\"\n\n"},
                      Damage{"Garbage", QByteArray("[zhangsan]\n\x00\x01\x02[zh\xFF\n\x7F\x80garbage\n", 29)},
                      Damage{"BrokenHeader", "[zhangsan\nListLayout\\Other=\"x\"\n\n"}),
    [](const ::testing::TestParamInfo<Damage> &p) { return std::string(p.param.name); });
