// The plug-in's helpers over the host services, with the common library beside the
// program and a scripted business service behind it.

#include "tests/support/ScriptedService.h"
#include "tests/support/TestDates.h"

#include "hostlibs/qxlib/qxFunctions.h"
#include "module/host/HostHelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <pugixml.hpp>

using duredoz::BuildModuleParam;
using duredoz::CallHostProc;
using duredoz::FillDictionary;
using duredoz::FillDictionaryEx;
using plat::Variant;

namespace {

// Parallel to twoCaptions: a code and its caption share an index, so both lists must keep the same
// length and order. Prefixing joins the pair with an underscore, giving 1_A and 2_B.
const QStringList twoCodes = {QStringLiteral("1"), QStringLiteral("2")};
const QStringList twoCaptions = {QStringLiteral("A"), QStringLiteral("B")};

// GoogleTest builds a new fixture object for each test, so a test may overwrite service.info or
// add dictionaries without affecting the next one.
class HostHelpers : public ::testing::Test {
protected:
    HostHelpers()
    {
        const QPair<QStringList, QStringList> two{twoCodes, twoCaptions};
        // The same two entries go in under all these names, so a difference in captions can come
        // from nothing but the name or the prefix argument. The last three names differ from the
        // first by a single blank and are stored as separate dictionaries, which shows that names
        // are compared without trimming.
        for (const char16_t *name : {u"基金账套", u"用户账套", u"管理账套", u"交易市场", u"基金 账套", u" 基金账套",
                                     u"基金账套 "})
            service.dictionaries.insert(QString::fromUtf16(name), two);
        service.dictionaries.insert(QStringLiteral("单项"), {{QStringLiteral("1")}, {QStringLiteral("A")}});
        // Known but without entries, unlike the name 没有的字典, which is not inserted at all. Both
        // have to give 0 and empty lists.
        service.dictionaries.insert(QStringLiteral("空"), {});
        // The date carries a time of day, so the GetWorkDate test can tell whether the time was
        // dropped.
        service.dbDate = testsupport::march25At18();
    }
    testsupport::ScriptedService service;
    // Declared after service because it holds that object's address: members are destroyed in
    // reverse order, so the installation ends while the service still exists.
    qxfa::ServiceInstallation installed{&service};
};

// ---- FillDictionaryEx ------------------------------------------------------------------

TEST_F(HostHelpers, FillDictionaryCases)
{
    // codePrefix has three outcomes: true or false decides by itself, and a value that is no
    // Boolean (Null, empty, the number 1) leaves the choice to the dictionary's name. The result
    // counts dictionary entries without the "all" entry, so two entries with addAll return 2 while
    // the lists hold three items.
    struct Case {
        const char *name;
        QString dict;
        bool addAll;
        Variant codePrefix;
        int result;
        QStringList values;
        QStringList captions;
    };
    const QStringList prefixed = {QStringLiteral("1_A"), QStringLiteral("2_B")};
    const QStringList withAllValues = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    const Variant byName = Variant::null();
    // The "all" entry has code 0, stands in front and gets no prefix even when the other captions
    // do. It needs at least two entries to appear: 单项 with addAll still yields just 1 and A.
    const Case cases[] = {
        {"account sets are prefixed", QStringLiteral("基金账套"), false, byName, 2, twoCodes, prefixed},
        {"user account sets", QStringLiteral("用户账套"), false, byName, 2, twoCodes, prefixed},
        {"managed account sets", QStringLiteral("管理账套"), false, byName, 2, twoCodes, prefixed},
        {"other dictionaries are not", QStringLiteral("交易市场"), false, byName, 2, twoCodes, twoCaptions},
        {"inner blank is another name", QStringLiteral("基金 账套"), false, byName, 2, twoCodes, twoCaptions},
        {"leading blank is another name", QStringLiteral(" 基金账套"), false, byName, 2, twoCodes, twoCaptions},
        {"trailing blank is another name", QStringLiteral("基金账套 "), false, byName, 2, twoCodes, twoCaptions},
        {"prefix false wins over the name", QStringLiteral("基金账套"), false, Variant(false), 2, twoCodes, twoCaptions},
        {"prefix true wins over the name", QStringLiteral("交易市场"), false, Variant(true), 2, twoCodes, prefixed},
        {"a non-Boolean prefix lets the name decide", QStringLiteral("交易市场"), false, Variant(1), 2, twoCodes, twoCaptions},
        {"empty prefix lets the name decide", QStringLiteral("基金账套"), false, Variant(), 2, twoCodes, prefixed},
        {"all entry with two entries", QStringLiteral("交易市场"), true, byName, 2, withAllValues,
         {QStringLiteral("<全部>"), QStringLiteral("A"), QStringLiteral("B")}},
        {"all entry before prefixed captions", QStringLiteral("基金账套"), true, byName, 2, withAllValues,
         {QStringLiteral("<全部>"), QStringLiteral("1_A"), QStringLiteral("2_B")}},
        {"no all entry for one entry", QStringLiteral("单项"), true, byName, 1, {QStringLiteral("1")}, {QStringLiteral("A")}},
        {"no all entry for none", QStringLiteral("空"), true, byName, 0, {}, {}},
        {"unknown dictionary", QStringLiteral("没有的字典"), true, Variant(true), 0, {}, {}},
    };
    for (const Case &c : cases) {
        // The host's procedure replaces whatever the lists held
        plat::StringList values({QStringLiteral("stale")}), captions({QStringLiteral("stale")});
        // Starting from one stale item gives the empty rows their meaning: 空 and the unknown name
        // must clear the lists, not merely leave them alone.
        EXPECT_EQ(FillDictionaryEx(c.dict, values, captions, c.addAll, c.codePrefix), c.result) << c.name;
        EXPECT_EQ(values.items(), c.values) << c.name;
        EXPECT_EQ(captions.items(), c.captions) << c.name;
    }
}

// The short form has to match FillDictionaryEx with addAll false and a Null prefix. The lists are
// reused for the second dictionary, so its plain captions also show that the first fill was
// replaced rather than extended.
TEST_F(HostHelpers, FillDictionaryIsTheExWithoutAllAndPrefixByName)
{
    plat::StringList values, captions;
    EXPECT_EQ(FillDictionary(QStringLiteral("基金账套"), values, captions), 2);
    EXPECT_EQ(values.items(), twoCodes);
    EXPECT_EQ(captions.items(), QStringList({QStringLiteral("1_A"), QStringLiteral("2_B")}));
    EXPECT_EQ(FillDictionary(QStringLiteral("交易市场"), values, captions), 2);
    EXPECT_EQ(captions.items(), twoCaptions);
}

TEST_F(HostHelpers, TheListsNotifyOnceEachCaptionsFirst)
{
    // Given two lists whose change notifications are recorded in order
    plat::StringList values, captions;
    // Both handlers append to this one list, so it captures the order across the two lists as well
    // as the number of notifications. A repeated notification from either would add a third item
    // and fail the comparison.
    QStringList order;
    QObject::connect(&captions, &plat::StringList::changed, [&] { order << QStringLiteral("captions"); });
    QObject::connect(&values, &plat::StringList::changed, [&] { order << QStringLiteral("values"); });
    // When a dictionary fills them with prefixes and an "all" entry
    FillDictionaryEx(QStringLiteral("基金账套"), values, captions, true, Variant::null());
    // Then each notifies once, when the brackets close, the caption list's first
    EXPECT_EQ(order, QStringList({QStringLiteral("captions"), QStringLiteral("values")}));
    // Zero means that the helper closed as many update brackets as it opened on this list.
    EXPECT_EQ(captions.updateCount(), 0);
    EXPECT_EQ(values.updateCount(), 0);
}

TEST_F(HostHelpers, BracketsOpenedByTheCallerStayOpen)
{
    plat::StringList values, captions;
    // The caller's own bracket brings the count to 1. The helper may nest another inside it but
    // must undo just its own, so values is back at 1 afterwards, while captions, without an outer
    // bracket, is back at 0.
    values.beginUpdate();
    FillDictionary(QStringLiteral("交易市场"), values, captions);
    EXPECT_EQ(values.updateCount(), 1);
    EXPECT_EQ(captions.updateCount(), 0);
    values.endUpdate();
}

// ---- dates -----------------------------------------------------------------------------

// Writes the host's ini file (the test program's name with .ini) and removes it again.
class HostIni {
public:
    explicit HostIni(const std::optional<QString> &content) : m_path(IniFilename())
    {
        // Clears a file left by an interrupted run. Without content nothing is written below, so a
        // leftover would feed old settings to the "no ini file" case.
        QFile::remove(m_path);
        if (content) {
            // The file object ends with this block, which flushes and closes it before the test
            // reads the settings.
            QFile f(m_path);
            if (f.open(QIODevice::WriteOnly))
                f.write(content->toUtf8());
        }
    }
    ~HostIni() { QFile::remove(m_path); }
    // With copies, the first one destroyed would delete the file while the other still relied on
    // it.
    HostIni(const HostIni &) = delete;
    HostIni &operator=(const HostIni &) = delete;

private:
    QString m_path;
};

TEST_F(HostHelpers, GetDBDateIsTheHostsDate)
{
    // The time of day is kept here, in contrast to GetWorkDate.
    EXPECT_DOUBLE_EQ(duredoz::GetDBDate(), testsupport::march25At18());
}

TEST_F(HostHelpers, GetWorkDateAddsTheConfiguredStepAndDropsTheTime)
{
    struct Case {
        const char *name;
        std::optional<QString> ini;
        QDate expected;
    };
    // The expected day is 25 March plus the step: 1 gives the 26th and -1 the 24th. A missing key,
    // text that is no number and a missing file all count as step 0. Section and key names match
    // without regard to case.
    const Case cases[] = {
        {"step 1", QStringLiteral("[SysInfo]\nAccountDateStep=1\n"), QDate(2008, 3, 26)},
        {"step -1", QStringLiteral("[SysInfo]\nAccountDateStep=-1\n"), QDate(2008, 3, 24)},
        {"names in other case", QStringLiteral("[SYSINFO]\naccountDATEstep=2\n"), QDate(2008, 3, 27)},
        {"no key", QStringLiteral("[SysInfo]\nFundID=3\n"), QDate(2008, 3, 25)},
        {"not a number", QStringLiteral("[SysInfo]\nAccountDateStep=soon\n"), QDate(2008, 3, 25)},
        {"no ini file", std::nullopt, QDate(2008, 3, 25)},
    };
    for (const Case &c : cases) {
        // Lives for one pass of the loop, so the file is gone before the next case starts.
        const HostIni ini(c.ini);
        const double work = duredoz::GetWorkDate();
        EXPECT_EQ(plat::fromDayNumber(work), QDateTime(c.expected, QTime(0, 0))) << c.name;
        EXPECT_DOUBLE_EQ(work, plat::toDayNumber(c.expected)) << c.name;
    }
}

// ---- CallHostProc ----------------------------------------------------------------------

TEST_F(HostHelpers, CallHostProcPassesTheInformationBack)
{
    service.info = QStringLiteral("<Module A=\"1\" />");
    Variant info(QStringLiteral("stale"));
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(CallHostProc(QStringLiteral("qxCommon.dll"), "CurrentModuleInfo", QString(), info, error));
    EXPECT_EQ(info.toString(), service.info);
    EXPECT_TRUE(error.isEmpty());
}

// True here means that no error was reported, not that a procedure ran. The stale texts must be
// cleared, so empty information is what a caller can recognise the situation by.
TEST_F(HostHelpers, CallHostProcIsTrueWithNothingWhenTheProcedureOrLibraryIsMissing)
{
    struct Case {
        QString lib;
        const char *proc;
    };
    const Case cases[] = {
        {QStringLiteral("qxCommon.dll"), "NoSuchProcedure"},
        {QStringLiteral("NoSuchLibrary.dll"), "CurrentModuleInfo"},
    };
    for (const Case &c : cases) {
        Variant info(QStringLiteral("stale"));
        QString error = QStringLiteral("stale");
        EXPECT_TRUE(CallHostProc(c.lib, c.proc, QStringLiteral("in"), info, error)) << c.proc;
        EXPECT_TRUE(info.isEmpty()) << c.proc;
        EXPECT_TRUE(error.isEmpty()) << c.proc;
    }
}

// ---- BuildModuleParam ------------------------------------------------------------------

pugi::xml_node parsedRoot(pugi::xml_document &doc, const QString &text)
{
    // The caller supplies the document because a pugixml node is just a handle into it: the
    // returned root would dangle if the document were local to this function.
    const QByteArray utf8 = text.toUtf8();
    EXPECT_TRUE(doc.load_buffer(utf8.constData(), std::size_t(utf8.size()))) << utf8.constData();
    return doc.document_element();
}

TEST_F(HostHelpers, BuildModuleParamKeepsTheInformationAndAddsFundID)
{
    // Given module information with attributes, a child element and Chinese text
    service.info = QStringLiteral("<Module UserID=\"3\" Name=\"组合 &amp; 调整\"><Right Code=\"x\"/></Module>");
    // When the parameter for account set 7 is built
    const QString param = BuildModuleParam(7);
    // Then everything is kept and FundID reads 7
    pugi::xml_document doc;
    const pugi::xml_node root = parsedRoot(doc, param);
    EXPECT_STREQ(root.name(), "Module");
    EXPECT_STREQ(root.attribute("UserID").value(), "3");
    // The ampersand has to be unescaped on reading and escaped again on writing, otherwise this
    // second parse would fail or give another text.
    EXPECT_EQ(QString::fromUtf8(root.attribute("Name").value()), QStringLiteral("组合 & 调整"));
    EXPECT_STREQ(root.attribute("FundID").value(), "7");
    EXPECT_STREQ(root.child("Right").attribute("Code").value(), "x");
    EXPECT_STREQ(root.last_attribute().name(), "FundID");
}

TEST_F(HostHelpers, BuildModuleParamReplacesAnExistingFundID)
{
    // The XML declaration in front must not be mistaken for the root element.
    service.info = QStringLiteral("<?xml version=\"1.0\"?>\n<Module FundID=\"1\" UserID=\"3\" />");
    const QString param = BuildModuleParam(-12);
    pugi::xml_document doc;
    const pugi::xml_node root = parsedRoot(doc, param);
    // attribute() returns the first match, so a second FundID would go unnoticed without counting.
    // That it is still the first attribute shows that the value was replaced in place rather than
    // removed and appended.
    int fundIds = 0;
    for (const pugi::xml_attribute a : root.attributes())
        fundIds += QByteArray(a.name()) == "FundID";
    EXPECT_EQ(fundIds, 1);
    EXPECT_STREQ(root.attribute("FundID").value(), "-12");
    EXPECT_STREQ(root.first_attribute().name(), "FundID");
}

TEST_F(HostHelpers, BuildModuleParamFailsOnInformationThatIsNoDocument)
{
    // None of these yields a root element to carry FundID: two are blank, one is bare text, one
    // has a mismatched closing tag and one holds just a comment.
    for (const QString &info : {QString(), QStringLiteral("   "), QStringLiteral("just text"),
                                QStringLiteral("<Module><open></Module>"), QStringLiteral("<!-- only a comment -->")}) {
        service.info = info;
        EXPECT_THROW(BuildModuleParam(7), plat::DataError) << info.toStdString();
    }
}

} // namespace
