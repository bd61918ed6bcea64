// The gateway: business calls, answers as record sets and trees, libraries by name.

#include "tests/support/Rowsets.h"
#include "tests/support/ScriptedService.h"
#include "tests/support/TestDates.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxfa/TpsADOData.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <stdexcept>

using testsupport::Row;
using testsupport::ScriptedService;
using plat::Variant;

namespace {

// ---- BussinessMethod ------------------------------------------------------------------

TEST(BussinessMethod, WithoutServiceFailsWithAMessage)
{
    // Installing nullptr puts the gateway into its state without a service for this test; the
    // guard puts back what was installed before.
    const qxfa::ServiceInstallation none(nullptr);
    Variant result;
    QString error;
    EXPECT_EQ(qxfa::BussinessMethod(QStringLiteral("CombiCC_List"), QStringLiteral("<Param/>"), result, error), -1);
    // The message has to name the method, so that whoever sees it knows which call failed.
    EXPECT_TRUE(error.contains(QStringLiteral("CombiCC_List"))) << error.toStdString();
    EXPECT_TRUE(result.isEmpty());
}

TEST(BussinessMethod, ForwardsToTheInstalledService)
{
    // Given a service that answers with a warning alongside its result
    ScriptedService service;
    // The handler works the parameter into its message, so the check of the message also proves
    // that the parameter arrived unchanged.
    service.handlers.insert(QStringLiteral("Get_X"), [](const QString &param, Variant &result, QString &error) {
        result = Variant(QStringLiteral("<answer/>"));
        error = QStringLiteral("提示:") + param;
        // 3 is neither success nor the gateway's own -1, which shows that the status is passed on
        // and not folded into one of the two.
        return 3;
    });
    const qxfa::ServiceInstallation installed(&service);
    // When the method is called
    Variant result;
    QString error;
    const int status = qxfa::BussinessMethod(QStringLiteral("Get_X"), QStringLiteral("<Param A=\"1\" />"), result, error);
    // Then status, result and message come back as the service gave them
    EXPECT_EQ(status, 3);
    EXPECT_EQ(result.toString(), QStringLiteral("<answer/>"));
    EXPECT_EQ(error, QStringLiteral("提示:<Param A=\"1\" />"));
    // One entry means the gateway asked the service once. ASSERT is needed because front() on an
    // empty list is undefined.
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls.front().method, QStringLiteral("Get_X"));
}

TEST(BussinessMethod, AnExceptionOfTheServiceBecomesAFailure)
{
    ScriptedService service;
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which does not fit a handler returning int.
    service.handlers.insert(QStringLiteral("Boom"), [](const QString &, Variant &, QString &) -> int {
        throw std::runtime_error("database is gone");
    });
    const qxfa::ServiceInstallation installed(&service);
    Variant result;
    QString error;
    EXPECT_EQ(qxfa::BussinessMethod(QStringLiteral("Boom"), QString(), result, error), -1);
    // The text of what() becomes the message, and the exception itself does not reach the caller.
    EXPECT_EQ(error, QStringLiteral("database is gone"));
}

TEST(BusinessService, InstallationReturnsThePreviousServiceAndTheGuardRestoresIt)
{
    ScriptedService a, b;
    const qxfa::ServiceInstallation outer(&a);
    {
        // Guards nest: the inner one remembers a as the service it replaced and puts it back at
        // the closing brace, so they have to end in the reverse order of their making.
        const qxfa::ServiceInstallation inner(&b);
        EXPECT_EQ(qxfa::installedBusinessService(), &b);
    }
    EXPECT_EQ(qxfa::installedBusinessService(), &a);
    // Each call swaps and reports what it replaced: b goes in and a comes out, then a goes in and
    // b comes out. That leaves a installed, as it was before the two lines.
    EXPECT_EQ(qxfa::installBusinessService(&b), &a);
    EXPECT_EQ(qxfa::installBusinessService(&a), &b);
}

// ---- XmlToRecordSet --------------------------------------------------------------------

TEST(XmlToRecordSet, ReadsRowsAndFieldsByName)
{
    // The second row has no VC_NAME at all, the case that must come out as Null.
    const QString xml = testsupport::adoTextRowset({QStringLiteral("L_ID"), QStringLiteral("VC_NAME")},
                                               {Row{QStringLiteral("1"), QStringLiteral("甲")},
                                                Row{QStringLiteral("2"), std::nullopt}});
    plat::RecordsetPtr rs;
    ASSERT_TRUE(qxfa::XmlToRecordSet(xml, rs));
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->recordCount(), 2);
    // The record set is read through a cursor: value() and field() refer to the current record, so
    // each move decides which row the next lines see.
    rs->moveFirst();
    EXPECT_EQ(rs->value(u"VC_NAME").toString(), QStringLiteral("甲"));
    // The field was written as L_ID; finding it as l_id shows that lookup ignores case.
    EXPECT_EQ(qxfa::TpsADOData::GetFieldValue(rs->field(u"l_id")).toString(), QStringLiteral("1"));
    rs->moveNext();
    EXPECT_TRUE(qxfa::TpsADOData::GetFieldValue(rs->field(u"VC_NAME")).isNull());
    // The second move leaves the last of the two records, and only then does eof() become true.
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
}

TEST(XmlToRecordSet, TextThatIsNotARowsetGivesNoRecordSet)
{
    // In order: empty text, plain text, tags that do not match, well-formed XML that is no rowset,
    // and a real rowset cut off after 120 characters.
    const QStringList bad = {
        QString(),
        QStringLiteral("not xml at all"),
        QStringLiteral("<xml><rs:data></xml>"),
        QStringLiteral("<Param FundID=\"1\" />"),
        testsupport::adoTextRowset({QStringLiteral("A")}, {Row{QStringLiteral("1")}}).left(120),
    };
    for (const QString &text : bad) {
        // The pointer starts out set, so finding nullptr afterwards proves that a failure clears
        // it. A caller that reuses the variable cannot go on reading an earlier answer.
        plat::RecordsetPtr rs = plat::Recordset::create({});
        EXPECT_FALSE(qxfa::XmlToRecordSet(text, rs)) << text.toStdString();
        EXPECT_EQ(rs, nullptr) << text.toStdString();
    }
}

TEST(XmlToRecordSet, GivesTheReadersErrorToItsCaller)
{
    const QString xml = testsupport::adoTextRowset({QStringLiteral("L_ID")}, {Row{QStringLiteral("1")}});
    plat::RecordsetPtr rs;
    QString error;
    ASSERT_TRUE(qxfa::XmlToRecordSet(xml, rs, &error));
    EXPECT_TRUE(error.isEmpty());
    // Here rs still holds the record set of the successful call, and error is empty from it; the
    // failure has to fill the message in.
    EXPECT_FALSE(qxfa::XmlToRecordSet(QStringLiteral("<Param FundID=\"1\" />"), rs, &error));
    EXPECT_EQ(error, QStringLiteral("Not a rowset document: no s:Schema"));
}

TEST(XmlToRecordSet, ReadsAnAnswerAsTheServiceGaveIt)
{
    // A result kept as UTF-8 and one held as a QString load alike; what is no text is refused.
    const QString xml = testsupport::adoTextRowset({QStringLiteral("VC_NAME")}, {Row{QStringLiteral("招商银行")}});
    // The same XML goes in twice, once as UTF-8 bytes and once as a QString. The Chinese name
    // would come out garbled if the bytes were decoded with another encoding.
    for (const plat::Variant &answer : {plat::Variant::fromUtf8(xml.toUtf8()), plat::Variant(xml)}) {
        plat::RecordsetPtr rs;
        ASSERT_TRUE(qxfa::XmlToRecordSet(answer, rs));
        ASSERT_EQ(rs->recordCount(), 1);
        rs->moveFirst();
        EXPECT_EQ(rs->value(u"VC_NAME").toString(), QStringLiteral("招商银行"));
    }
    plat::RecordsetPtr rs = plat::Recordset::create({});
    QString error;
    // A number is refused with a message instead of being turned into the text "1" and parsed; the
    // output is cleared as for bad text.
    EXPECT_FALSE(qxfa::XmlToRecordSet(plat::Variant(qint64(1)), rs, &error));
    EXPECT_EQ(rs, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// ---- XmlDataToXmlTree ------------------------------------------------------------------

const QStringList treeFields = {QStringLiteral("VC_CODE"), QStringLiteral("VC_SJCODE"), QStringLiteral("VC_NAME")};

// Builds a tree in which VC_SJCODE holds the code of the parent and VC_CODE the record's own. The
// check inside ties the returned flag to the output for each test using it: true comes with a
// tree, false with nullptr.
qxfa::ITreeDataPtr buildTree(const QList<Row> &rows)
{
    qxfa::ITreeDataPtr tree;
    const bool ok = qxfa::XmlDataToXmlTree(testsupport::adoTextRowset(treeFields, rows), QStringLiteral("VC_SJCODE"),
                                           QStringLiteral("VC_CODE"), Variant(0), tree);
    EXPECT_EQ(ok, tree != nullptr);
    return tree;
}

// "A(A1(A11),A2),B" by codes, children in order.
QString shape(const qxfa::ITreeDataPtr &item)
{
    // Writes only the children of the item, each followed by its own in brackets, and recurses
    // through them. The item itself is left out, so the root, which has no code, adds nothing; a
    // leaf gets no brackets.
    QStringList parts;
    for (int i = 0; i < item->ChildCount(); ++i) {
        const qxfa::ITreeDataPtr child = item->Child(i);
        QString s = child->FieldValue(QStringLiteral("VC_CODE")).toString();
        if (child->ChildCount() > 0)
            s += u'(' + shape(child) + u')';
        parts << s;
    }
    return parts.join(u',');
}

TEST(XmlDataToXmlTree, TopRecordsAndChildrenInAnswerOrder)
{
    // Given records in an order where children come before and after their parents,
    // a parent code that matches nothing (X), and one absent (B)
    const qxfa::ITreeDataPtr root = buildTree({
        Row{QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("一")},
        Row{QStringLiteral("A"), QString(), QStringLiteral("甲")},
        Row{QStringLiteral("B"), std::nullopt, QStringLiteral("乙")},
        Row{QStringLiteral("A11"), QStringLiteral("A1"), std::nullopt},
        Row{QStringLiteral("A2"), QStringLiteral("A"), QStringLiteral("二")},
        Row{QStringLiteral("X"), QStringLiteral("ZZZ"), QStringLiteral("丙")},
    });
    ASSERT_NE(root, nullptr);
    // Then the root holds the top records, each record its children, in answer order
    EXPECT_EQ(shape(root), QStringLiteral("A(A1(A11),A2),B,X"));
    EXPECT_TRUE(root->IsRoot());
    // Levels count from the root: root 0, A 1, A1 2 and A11 3.
    EXPECT_EQ(root->Level(), 0);
    EXPECT_EQ(root->Parent(), nullptr);
    // The root stands for no record, so even a field that the answer has reads as Null on it.
    EXPECT_TRUE(root->FieldValue(QStringLiteral("VC_CODE")).isNull());

    // Goes from the root to A, to A1, to A11. A1 came before its parent in the answer, so this
    // path also shows that the order of records does not affect linking.
    const qxfa::ITreeDataPtr a11 = root->Child(0)->Child(0)->Child(0);
    EXPECT_EQ(a11->Level(), 3);
    EXPECT_EQ(a11->Parent()->FieldValue(QStringLiteral("VC_CODE")).toString(), QStringLiteral("A1"));
    EXPECT_TRUE(a11->FieldValue(QStringLiteral("VC_NAME")).isNull());
    // An unknown field reads as Null, just like a field without a value; FieldNames() is what
    // tells the two apart.
    EXPECT_TRUE(a11->FieldValue(QStringLiteral("NO_SUCH_FIELD")).isNull());
    EXPECT_EQ(a11->FieldValue(QStringLiteral("vc_sjcode")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(root->Child(0)->FieldValue(QStringLiteral("VC_NAME")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(root->Child(0)->FieldNames(), treeFields);
    // The root has children 0 to 2, so 3 and -1 lie just outside the range. Both give nullptr and
    // do not throw.
    EXPECT_EQ(root->Child(3), nullptr);
    EXPECT_EQ(root->Child(-1), nullptr);
}

TEST(XmlDataToXmlTree, ACycleInTheDataEndsWhereARecordWouldRepeat)
{
    // Given T (code 1, top), P (code 2 under 1) and Q (code 1 under 2): Q's children would
    // again be P; and S, its own parent, which sits only on a cycle
    const qxfa::ITreeDataPtr root = buildTree({
        Row{QStringLiteral("1"), QString(), QStringLiteral("T")},
        Row{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("P")},
        Row{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Q")},
        Row{QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S")},
    });
    ASSERT_NE(root, nullptr);
    // T is top because its parent code is empty. Under code 1 comes P, under code 2 comes Q, and
    // under Q's code 1 would come P again, which is already on the path, so the branch ends. S has
    // a parent, itself, so it is not top and nothing leads to it.
    EXPECT_EQ(shape(root), QStringLiteral("1(2(1))"));
    // T and Q both carry code 1, so only the name shows that the innermost item is Q and not T
    // repeated.
    EXPECT_EQ(root->Child(0)->Child(0)->Child(0)->FieldValue(QStringLiteral("VC_NAME")).toString(), QStringLiteral("Q"));
}

TEST(XmlDataToXmlTree, AnItemKeepsTheTreeAlive)
{
    qxfa::ITreeDataPtr root = buildTree({
        Row{QStringLiteral("A"), QString(), QStringLiteral("甲")},
        Row{QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("一")},
    });
    ASSERT_NE(root, nullptr);
    qxfa::ITreeDataPtr leaf = root->Child(0)->Child(0);
    // A weak pointer watches the root without owning it, so it expires as soon as the last real
    // owner is gone.
    std::weak_ptr<qxfa::ITreeData> watch = root;
    root.reset();
    // The test's own pointer to the root is gone, but the leaf alone still holds the whole tree,
    // upwards as well as its own data.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(leaf->FieldValue(QStringLiteral("VC_NAME")).toString(), QStringLiteral("一"));
    EXPECT_EQ(leaf->Parent()->Parent()->ChildCount(), 1);
    leaf.reset();
    // The leaf was the last owner. If parents and children kept each other alive in a circle, the
    // root would not expire here.
    EXPECT_TRUE(watch.expired());
}

TEST(XmlDataToXmlTree, BadTextOrMissingFieldGivesNoTree)
{
    qxfa::ITreeDataPtr tree;
    EXPECT_FALSE(qxfa::XmlDataToXmlTree(QStringLiteral("<nope"), QStringLiteral("VC_SJCODE"),
                                        QStringLiteral("VC_CODE"), Variant(0), tree));
    EXPECT_EQ(tree, nullptr);
    // A readable rowset this time, but without the VC_SJCODE column, so there is nothing to link
    // records by.
    const QString answer = testsupport::adoTextRowset({QStringLiteral("VC_CODE")}, {Row{QStringLiteral("1")}});
    EXPECT_FALSE(qxfa::XmlDataToXmlTree(answer, QStringLiteral("VC_SJCODE"), QStringLiteral("VC_CODE"), Variant(0), tree));
    EXPECT_EQ(tree, nullptr);
}

TEST(XmlDataToXmlTree, AnEmptyAnswerGivesAnEmptyRoot)
{
    // No records is still a success: callers can tell an empty answer, a root without children,
    // from an unreadable one, which gives nullptr.
    const qxfa::ITreeDataPtr root = buildTree({});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChildCount(), 0);
}

// ---- libraries by name -----------------------------------------------------------------

TEST(LoadLibHandle, FindsTheCommonLibraryBesideTheHostUnderEveryName)
{
    const qxfa::LibHandle h = qxfa::LoadLibHandle(QStringLiteral("qxCommon.dll"));
    ASSERT_NE(h, nullptr);
    // Compared as QFileInfo, so the check is about the place and not about how the path is
    // spelled.
    EXPECT_EQ(QFileInfo(qxfa::HostLibraryFolder()), QFileInfo(QCoreApplication::applicationDirPath()));
    // Repeated loading and every spelling give the same handle: the Windows name, the Linux file
    // name, and each of them with the folder in front.
    EXPECT_EQ(qxfa::LoadLibHandle(QStringLiteral("qxCommon.dll")), h);
    EXPECT_EQ(qxfa::LoadLibHandle(QStringLiteral("libqxCommon.so")), h);
    EXPECT_EQ(qxfa::LoadLibHandle(qxfa::HostLibraryFolder() + QStringLiteral("/libqxCommon.so")), h);
    EXPECT_EQ(qxfa::LoadLibHandle(qxfa::HostLibraryFolder() + QStringLiteral("/qxCommon.dll")), h);
}

TEST(LoadLibHandle, AMissingLibraryGivesNoHandle)
{
    // The third name is a library that exists, but in a folder where it is not: a given path
    // counts and is not dropped in favour of the host's folder. Empty and blank names give no
    // handle either.
    for (const QString &name : {QStringLiteral("NoSuchLibrary.dll"), QStringLiteral("libNoSuchLibrary.so"),
                                QStringLiteral("missing/qxCommon.dll"), QString(), QStringLiteral("  ")})
        EXPECT_EQ(qxfa::LoadLibHandle(name), nullptr) << name.toStdString();
}

TEST(GetLibProcAddress, PresentAndMissingProcedures)
{
    EXPECT_NE(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "FillDictionaryToItems"), nullptr);
    EXPECT_NE(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "GetDatabaseDate"), nullptr);
    EXPECT_NE(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "CurrentModuleInfo"), nullptr);
    EXPECT_EQ(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "NoSuchProcedure"), nullptr);
    // An empty or null procedure name gives nullptr like an unknown one, and so does a known
    // procedure in a library that cannot be loaded.
    EXPECT_EQ(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), ""), nullptr);
    EXPECT_EQ(qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), nullptr), nullptr);
    EXPECT_EQ(qxfa::GetLibProcAddress(QStringLiteral("NoSuchLibrary.dll"), "FillDictionaryToItems"), nullptr);
}

// ---- Trunc -----------------------------------------------------------------------------

TEST(Trunc, TowardZeroWithinThe32BitRange)
{
    struct Case {
        double in;
        int out;
    };
    // 18:00 is three quarters of a day, so 39532.75 becomes 39532. -1.5 gives -1, where rounding
    // down would give -2. Values beyond the int range stop at its ends and NaN gives 0; a plain
    // cast of those would be undefined behaviour in C++.
    const Case cases[] = {
        {testsupport::march25At18(), 39532},
        {39532.0, 39532},
        {0.999, 0},
        {-1.5, -1},
        {-0.25, 0},
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qxfa::Trunc(c.in), c.out) << c.in;
}

} // namespace
