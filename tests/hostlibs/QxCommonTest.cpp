// The common library's procedures, called as every host calls them: looked up by name.

#include "tests/support/ScriptedService.h"
#include "tests/support/TestDates.h"

#include "hostlibs/qxcommon/qxCommon.h"
#include "hostlibs/qxfa/DllInterface.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

using plat::Variant;

namespace {

// Looks the procedure up by name and casts it to the type the caller gives. The compiler cannot
// check that type against the library, so it must match the real signature. EXPECT only records a
// failure, which is why the tests assert again before calling.
template <typename Proc>
Proc proc(const char *name)
{
    auto p = reinterpret_cast<Proc>(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), name));
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// Points into the string's own buffer, so the QString must outlive the pointer and stay unchanged.
// The tests therefore keep the name in a local variable.
const char16_t *wide(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

class QxCommon : public ::testing::Test {
protected:
    QxCommon()
    {
        service.dictionaries.insert(QStringLiteral("交易市场"),
                                    {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("上交所"), QStringLiteral("深交所")}});
        // Two codes but a single caption, for the test that the lists stay parallel.
        service.dictionaries.insert(QStringLiteral("short captions"), {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("a")}});
        service.dbDate = testsupport::march25At18();
        service.info = QStringLiteral("<Module UserID=\"3\" />");
    }
    testsupport::ScriptedService service;
    // Declared after the service, so it is destroyed first: the service is uninstalled while it
    // still exists.
    qxfa::ServiceInstallation installed{&service};
};

TEST_F(QxCommon, FillDictionaryToItemsReplacesBothLists)
{
    const auto fill = proc<qx::FillDictionaryToItemsProc>("FillDictionaryToItems");
    ASSERT_NE(fill, nullptr);
    // Old entries of different number, one and two, show that both lists are replaced and not
    // added to.
    plat::StringList values({QStringLiteral("old")}), captions({QStringLiteral("old"), QStringLiteral("older")});
    const QString name = QStringLiteral("交易市场");
    EXPECT_EQ(fill(wide(name), &values, &captions), 2);
    EXPECT_EQ(values.items(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(captions.items(), QStringList({QStringLiteral("上交所"), QStringLiteral("深交所")}));
}

TEST_F(QxCommon, FillDictionaryToItemsKeepsTheListsParallel)
{
    const auto fill = proc<qx::FillDictionaryToItemsProc>("FillDictionaryToItems");
    ASSERT_NE(fill, nullptr);
    plat::StringList values, captions;
    const QString name = QStringLiteral("short captions");
    EXPECT_EQ(fill(wide(name), &values, &captions), 2);
    // The missing caption is filled with an empty string, so that index 1 is valid in both lists.
    EXPECT_EQ(captions.items(), QStringList({QStringLiteral("a"), QString()}));
}

TEST_F(QxCommon, AnUnknownDictionaryEmptiesTheLists)
{
    const auto fill = proc<qx::FillDictionaryToItemsProc>("FillDictionaryToItems");
    ASSERT_NE(fill, nullptr);
    plat::StringList values({QStringLiteral("old")}), captions({QStringLiteral("old")});
    const QString name = QStringLiteral("没有的字典");
    EXPECT_EQ(fill(wide(name), &values, &captions), 0);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(captions.isEmpty());
    // A null name counts as an unknown dictionary, and null lists are accepted when there is
    // nothing to fill in.
    EXPECT_EQ(fill(nullptr, &values, &captions), 0);
    EXPECT_EQ(fill(wide(name), nullptr, nullptr), 0);
}

TEST_F(QxCommon, DatabaseDateAndModuleInfoComeFromTheService)
{
    const auto dbDate = proc<qx::GetDatabaseDateProc>("GetDatabaseDate");
    const auto info = proc<qx::CurrentModuleInfoProc>("CurrentModuleInfo");
    ASSERT_TRUE(dbDate && info);
    EXPECT_DOUBLE_EQ(dbDate(), service.dbDate);
    Variant out;
    QString error;
    // 0 reports success here; without a service the same call gives -1.
    EXPECT_EQ(info(u"", 0, &out, &error), 0);
    EXPECT_EQ(out.toString(), service.info);
}

TEST(QxCommonWithoutService, FallsBackToTheClockAndReportsNoModule)
{
    const qxfa::ServiceInstallation none(nullptr);
    const auto dbDate = proc<qx::GetDatabaseDateProc>("GetDatabaseDate");
    const auto info = proc<qx::CurrentModuleInfoProc>("CurrentModuleInfo");
    const auto fill = proc<qx::FillDictionaryToItemsProc>("FillDictionaryToItems");
    ASSERT_TRUE(dbDate && info && fill);

    // The clock is read before and after the call, so the result must lie between the two and no
    // tolerance has to be chosen.
    const double before = plat::toDayNumber(QDateTime::currentDateTime());
    const double now = dbDate();
    const double after = plat::toDayNumber(QDateTime::currentDateTime());
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    // The old content must be gone after the failure, or a caller could take it for the current
    // module.
    Variant out(QStringLiteral("stale"));
    QString error;
    EXPECT_EQ(info(u"", 0, &out, &error), -1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(error.isEmpty());

    plat::StringList values({QStringLiteral("old")}), captions({QStringLiteral("old")});
    // The fixture's service knows this name, but none is installed here, so the lists are emptied
    // as for an unknown dictionary. The literal can be passed directly because it lives as long as
    // the program.
    EXPECT_EQ(fill(u"交易市场", &values, &captions), 0);
    EXPECT_TRUE(values.isEmpty());
}

} // namespace
