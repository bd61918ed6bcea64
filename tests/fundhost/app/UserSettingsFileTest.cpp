// The users' settings beside the host's ini file: each user reads his own.

#include "fundhost/app/UserSettingsFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fundhost::app::UserSettingsFile;

TEST(UserSettingsFile, EachUserKeepsHisOwnBesideTheHostsIni)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("fundhost.ini"));
    // The users' file sits in the ini's folder under a derived name: ".users" goes in before the
    // extension, so fundhost.ini gives fundhost.users.ini.
    EXPECT_EQ(UserSettingsFile::fileFor(ini), dir.filePath(QStringLiteral("fundhost.users.ini")));
    {
        // Both objects end with this scope, before the file is looked for, so the reads further
        // down come from new objects and not from the ones that wrote.
        UserSettingsFile admin(ini, QStringLiteral("admin"));
        UserSettingsFile zhang(ini, QStringLiteral("zhangsan"));
        admin.setValue(QStringLiteral("ListLayout/JournalWindow/Journal"), QStringLiteral(R"({"v":1,"columns":[]})"));
        // The key is the same as the admin's; only the user name keeps the two values apart.
        zhang.setValue(QStringLiteral("ListLayout/JournalWindow/Journal"), QStringLiteral("张三的"));
        EXPECT_EQ(zhang.value(QStringLiteral("ListLayout/JournalWindow/Journal")), QStringLiteral("张三的"));
    }
    ASSERT_TRUE(QFileInfo::exists(UserSettingsFile::fileFor(ini)));
    // Another session of the same user finds it; removing it leaves the other user's.
    UserSettingsFile admin(ini, QStringLiteral("admin"));
    EXPECT_EQ(admin.value(QStringLiteral("ListLayout/JournalWindow/Journal")), QStringLiteral(R"({"v":1,"columns":[]})"));
    admin.remove(QStringLiteral("ListLayout/JournalWindow/Journal"));
    // A removed key reads as empty text, and so does the key of lisi below, who never wrote one.
    EXPECT_EQ(admin.value(QStringLiteral("ListLayout/JournalWindow/Journal")), QString());
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("zhangsan")).value(QStringLiteral("ListLayout/JournalWindow/Journal")),
              QStringLiteral("张三的"));
    EXPECT_EQ(UserSettingsFile(ini, QStringLiteral("lisi")).value(QStringLiteral("ListLayout/JournalWindow/Journal")), QString());
}
