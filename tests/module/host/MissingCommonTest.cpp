// The helpers when the host has no common library: this program is built into a folder of
// its own, where LoadLibHandle finds no libqxCommon.so beside it.

#include "tests/support/ScriptedService.h"
#include "tests/support/TestDates.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "module/host/HostHelpers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>

using plat::Variant;

namespace {

// A service is installed all the same: nothing of it may be reached without qxCommon.
class WithoutCommonLibrary : public ::testing::Test {
protected:
    // The scripted data would show in the results if a helper reached the service: the dictionary
    // has the name the tests ask for, and the information is a document that parses.
    WithoutCommonLibrary()
    {
        service.dictionaries.insert(QStringLiteral("基金账套"), {{QStringLiteral("1")}, {QStringLiteral("A")}});
        service.dbDate = testsupport::march25At18();
        service.info = QStringLiteral("<Module />");
    }
    testsupport::ScriptedService service;
    qxfa::ServiceInstallation installed{&service};
};

TEST_F(WithoutCommonLibrary, TheLibraryIsReallyMissing)
{
    // The other tests rest on this condition, so it is checked by itself: no file in the host
    // folder, no handle and no procedure address.
    EXPECT_FALSE(QDir(qxfa::HostLibraryFolder()).exists(QStringLiteral("libqxCommon.so")));
    EXPECT_EQ(qxfa::LoadLibHandle(QStringLiteral("qxCommon.dll")), nullptr);
    EXPECT_EQ(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "FillDictionaryToItems"), nullptr);
}

TEST_F(WithoutCommonLibrary, DictionariesLeaveTheListsUntouched)
{
    // With the library present, an unknown dictionary empties the lists. Here the procedure that
    // replaces their contents cannot be called, so the old items stay and the result is 0.
    plat::StringList values({QStringLiteral("v")}), captions({QStringLiteral("c")});
    QSignalSpy valuesChanged(&values, &plat::StringList::changed);
    EXPECT_EQ(duredoz::FillDictionaryEx(QStringLiteral("基金账套"), values, captions, true, Variant(true)), 0);
    EXPECT_EQ(duredoz::FillDictionary(QStringLiteral("基金账套"), values, captions), 0);
    EXPECT_EQ(values.items(), QStringList({QStringLiteral("v")}));
    EXPECT_EQ(captions.items(), QStringList({QStringLiteral("c")}));
    EXPECT_EQ(values.updateCount(), 0);
    EXPECT_EQ(captions.updateCount(), 0);
    EXPECT_EQ(valuesChanged.count(), 0);
}

TEST_F(WithoutCommonLibrary, DatesComeFromTheLocalClock)
{
    // The clock is read on both sides of the calls, so db must lie between the two readings
    // however long they take. The service's date in March 2008 would fall outside.
    const double before = plat::toDayNumber(QDateTime::currentDateTime());
    const double db = duredoz::GetDBDate();
    const double work = duredoz::GetWorkDate(); // no ini file beside this program either
    const double after = plat::toDayNumber(QDateTime::currentDateTime());
    EXPECT_GE(db, before);
    EXPECT_LE(db, after);
    // Without a configured step the work date is the day of db at midnight.
    EXPECT_EQ(plat::fromDayNumber(work), QDateTime(plat::fromDayNumber(db).date(), QTime(0, 0)));
}

TEST_F(WithoutCommonLibrary, CallHostProcIsTrueWithEmptyInformation)
{
    Variant info(QStringLiteral("stale"));
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(duredoz::CallHostProc(QStringLiteral("qxCommon.dll"), "CurrentModuleInfo", QString(), info, error));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(WithoutCommonLibrary, BuildModuleParamFailsSoNoBusinessCallGoesOut)
{
    // CallHostProc reports success with empty information here, and empty text has no root
    // element, so the failure comes from the parsing step.
    EXPECT_THROW(duredoz::BuildModuleParam(7), plat::DataError);
}

} // namespace
