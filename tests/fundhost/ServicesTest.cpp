/*
 * Checks the service layer end to end: a test opens the service for a user, sends a named method
 * with a parameter text, and compares the answer with rows read by direct SQL from the same books.
 * The holdings tests depend on order, because "CombiCC_record" must generate lines before
 * "CombiCC_List" can list them or "CombiCC_ZC" can move them. Expected texts and codes come from
 * the demo books, so changing that data means changing them here too. Amounts are stored as whole
 * ten-thousandths and compared as integers or exact decimals, without floating point.
 */
#include "FundhostFixture.h"

#include "fundhost/ServiceMethods.h"

#include <QRegularExpression>

#include <pugixml.hpp>

using plat::Decimal;
using plat::FieldType;

namespace {

// The order is part of the check: the list answer is compared with these names position by
// position. The comparison is case-sensitive, so EN_QUANTITY must stay in capitals among its
// lower-case neighbours.
const QStringList kHoldingFields = {
    QStringLiteral("l_id"), QStringLiteral("l_ztbh"), QStringLiteral("vc_fund_code"), QStringLiteral("vc_zhbm"),
    QStringLiteral("d_ywrq"), QStringLiteral("vc_zqdm"), QStringLiteral("vc_zqjc"), QStringLiteral("l_sclb"),
    QStringLiteral("l_tzlx"), QStringLiteral("en_ybcb"), QStringLiteral("EN_QUANTITY"), QStringLiteral("vc_sx"),
    QStringLiteral("en_yblx"), QStringLiteral("en_ybzyj"), QStringLiteral("en_ybgzzz"), QStringLiteral("vc_jsbz"),
    QStringLiteral("c_finish")};

} // namespace

TEST_F(FundhostTest, OpeningAgainKeepsSchemaAndBooks)
{
    // Given a migrated database with demo books, when it is opened a second time,
    // then no migration runs again and the books are intact.
    const QString before = fingerprint();
    // The first opening, done before the test body, must already have brought the schema to the
    // latest version; otherwise the second opening below would have migrations left to run.
    EXPECT_EQ(m_svc->database().schemaVersion(), fundhost::Database::latestSchemaVersion());
    auto again = openService();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->database().schemaVersion(), fundhost::Database::latestSchemaVersion());
    // schema_version holds one row per migration, so its row count equals the latest version
    // number. A migration recorded twice would make the count too high even though the version
    // still looked right.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(),
              fundhost::Database::latestSchemaVersion());
    EXPECT_EQ(fingerprint(), before);
}

TEST_F(FundhostTest, UnknownUserCannotLogIn)
{
    QString error;
    auto svc = fundhost::FundServices::open(fundhost::DatabaseSettings::sqliteFile(m_path), QStringLiteral("nobody"), &error);
    EXPECT_FALSE(svc);
    // The refusal has to name the rejected user, not just fail.
    EXPECT_TRUE(error.contains(QStringLiteral("nobody")));
}

TEST_F(FundhostTest, DictionariesGiveCodesAndCaptions)
{
    struct Case {
        QString name;
        QStringList codes;
        QString firstCaption;
    } cases[] = {
        {QStringLiteral("基金账套"), {"1", "2", "3"}, QStringLiteral("稳健增长证券投资基金")},
        {QStringLiteral("管理账套"), {"4", "5"}, QStringLiteral("专户一号资产管理计划")},
        {QStringLiteral("用户账套"), {"1", "2", "3", "4"}, QStringLiteral("稳健增长证券投资基金")},
        {QStringLiteral("交易市场"), {"1", "2", "3", "4"}, QStringLiteral("上海")},
        {QStringLiteral("投资类型"), {"1", "2", "3", "4"}, QStringLiteral("交易性金融资产")},
        {QStringLiteral("用户列表"), {"admin", "lisi", "zhangsan"}, QStringLiteral("系统管理员")},
    };
    for (const Case &c : cases) {
        // Both lists start with a leftover entry to prove that the call replaces their contents.
        // If it appended, codes would begin with "stale" and differ from the expected list.
        QStringList codes{QStringLiteral("stale")}, captions{QStringLiteral("stale")};
        ASSERT_TRUE(m_svc->dictionary(c.name, codes, captions)) << c.name.toStdString();
        EXPECT_EQ(codes, c.codes) << c.name.toStdString();
        // Codes and captions belong together by index, so a difference in length would attach
        // captions to the wrong codes.
        ASSERT_EQ(captions.size(), codes.size());
        EXPECT_EQ(captions.first(), c.firstCaption);
    }
    QStringList codes, captions;
    // The name differs from the first case by a single character, 帐 instead of 账. Lookup is by
    // exact name, and an unknown one returns false.
    EXPECT_FALSE(m_svc->dictionary(QStringLiteral("基金帐套"), codes, captions));
}

TEST_F(FundhostTest, UserAccountSetsFollowTheLoggedInUser)
{
    auto lisi = openService(QStringLiteral("lisi"));
    QStringList codes, captions;
    ASSERT_TRUE(lisi->dictionary(QStringLiteral("用户账套"), codes, captions));
    // The same dictionary name gave admin sets 1 to 4 above. The result depends on the user the
    // service was opened for, not on the name alone.
    EXPECT_EQ(codes, QStringList({"3", "5"}));
}

TEST_F(FundhostTest, DatabaseDateAndModuleInfo)
{
    const double now = plat::toDayNumber(QDateTime::currentDateTime());
    EXPECT_NEAR(m_svc->databaseDate(), now, 1.0 / 24 / 60); // the same clock, within a minute

    // The bytes are kept in a variable because constData() points into them; a temporary would be
    // gone before load_buffer reads it.
    const QByteArray info = m_svc->moduleInfo().toUtf8();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(info.constData(), size_t(info.size())));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.attribute("UserCode").value(), "admin");
    // pugixml returns UTF-8 bytes, so the Chinese name is converted before it is compared with a
    // QString.
    EXPECT_EQ(QString::fromUtf8(root.attribute("UserName").value()), QStringLiteral("系统管理员"));
    EXPECT_STREQ(root.attribute("Module").value(), "duRedoz");
    // empty() on the attribute handle is true only when the attribute is absent; FundID="" would
    // fail here.
    EXPECT_TRUE(root.attribute("FundID").empty());
}

TEST_F(FundhostTest, AccountListGivesAccountSetsWithTheirPortfolios)
{
    // Given admin may use account sets 1-4, when all are asked for (FundID 0),
    // then each set comes with its portfolios below it, portfolios of type 3.
    const CallResult all = call(QStringLiteral("Account_List_User1"), moduleParam(0));
    ASSERT_EQ(all.status, 0) << all.text.toStdString();
    ASSERT_TRUE(all.rs);
    const QStringList f = {"VC_CODE", "VC_SJCODE", "VC_NAME", "VC_ZTLX"};
    // Each row is its fields joined by "|", so "1||…" is a set without a parent, and "ZH101|1|…"
    // is a portfolio whose VC_SJCODE names set 1. Rows are compared in order: each set comes
    // directly before its portfolios.
    EXPECT_EQ(rowsOf(all.rs, f),
              QStringList({QStringLiteral("1||稳健增长证券投资基金|1"), QStringLiteral("ZH101|1|股票组合|3"),
                           QStringLiteral("ZH102|1|债券组合|3"), QStringLiteral("ZH109|1|指数增强组合|3"),
                           QStringLiteral("2||优选蓝筹混合型证券投资基金|1"), QStringLiteral("ZH201|2|蓝筹精选组合|3"),
                           QStringLiteral("ZH202|2|可转债组合|3"), QStringLiteral("3||纯债债券型证券投资基金|1"),
                           QStringLiteral("ZH301|3|利率债组合|3"), QStringLiteral("ZH302|3|信用债组合|3"),
                           QStringLiteral("4||专户一号资产管理计划|2"), QStringLiteral("ZH401|4|专户权益组合|3")}));
    // The joined text above shows null and an empty string alike, so null is checked on the field
    // itself. Records count from 1 and fields from 0: row 1 is account set 1, the first line of
    // the list.
    EXPECT_TRUE(all.rs->isNullAt(1, all.rs->fieldIndex(u"VC_SJCODE")));
    EXPECT_EQ(all.rs->fieldInfo(all.rs->fieldIndex(u"VC_ZTLX")).type, FieldType::Int32);

    const CallResult one = call(QStringLiteral("Account_List_User1"), moduleParam(2));
    ASSERT_EQ(one.status, 0) << one.text.toStdString();
    EXPECT_EQ(rowsOf(one.rs, {"VC_CODE", "VC_SJCODE"}), QStringList({"2|", "ZH201|2", "ZH202|2"}));
}

TEST_F(FundhostTest, GeneratedHoldingsAreTheLatestNonZeroPositions)
{
    // Given the ledger of ZH101, with one security sold out on the day,
    const qint64 d = day();
    const qint64 combi = scalar(QStringLiteral("SELECT l_id FROM portfolios WHERE vc_code = 'ZH101'")).toLongLong();
    // MIN makes the choice repeatable; any security the portfolio has held would do.
    const qint64 soldOut = scalar(QStringLiteral("SELECT MIN(l_security) FROM positions WHERE l_combi = ? AND en_quantity <> 0"),
                                  {combi}).toLongLong();
    // Only the row of this day becomes zero, and earlier rows keep their quantity. Code that
    // dropped zero rows before looking for the latest date would fall back to an earlier row and
    // list the security as still held.
    execSql(QStringLiteral("UPDATE positions SET en_quantity = 0 WHERE l_combi = ? AND l_security = ? AND l_date = ?"),
            {combi, soldOut, d});

    // when its holdings are generated for the day,
    const CallResult gen = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d));
    ASSERT_EQ(gen.status, 0) << gen.text.toStdString();

    // then there is one line per security whose latest position at or before the day is
    // not zero, carrying that position's amounts exactly.
    const QString expected = QStringLiteral(
        "SELECT COUNT(*) || ':' || SUM(p.en_quantity) || ':' || SUM(p.en_cost) || ':' || SUM(p.en_fv_change)"
        " FROM positions p JOIN (SELECT l_security, MAX(l_date) AS d FROM positions WHERE l_combi = ? AND l_date <= ?"
        " GROUP BY l_security) m ON m.l_security = p.l_security AND m.d = p.l_date"
        " WHERE p.l_combi = ? AND p.en_quantity <> 0");
    // Count and sums are joined into one text, so one comparison covers them all. In the expected
    // query the inner select takes the latest date with zero rows included, and the outer one then
    // drops the zeros. The join matches security and date only, so l_combi is needed a second time
    // to keep out other portfolios; hence combi is bound twice.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) || ':' || SUM(en_cost) || ':'"
                                    " || SUM(en_fv_change) FROM holdings WHERE l_combi = ? AND l_date = ?"),
                     {combi, d}).toString(),
              scalar(expected, {combi, d, combi}).toString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_security = ?"), {soldOut}).toInt(), 0);
    // The message must state the number of lines generated. Counting without a date works here
    // because only one day has been generated so far.
    EXPECT_TRUE(gen.text.contains(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_combi = ?"), {combi}).toString()));

    // A later day without ledger rows takes the latest earlier positions.
    const qint64 later = day(QDate(2027, 1, 11));
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), later)).status, 0);
    // The expected side reads the single last date of the whole ledger, which relies on the demo
    // books giving ZH101's securities a row on that date. The zero was set only on d, so a later
    // row of the sold-out security counts again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM holdings WHERE l_combi = ? AND l_date = ?"),
                     {combi, later}).toString(),
              scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM positions WHERE l_combi = ?"
                                    " AND en_quantity <> 0 AND l_date = (SELECT MAX(l_date) FROM positions)"),
                     {combi}).toString());
}

TEST_F(FundhostTest, RegeneratingReplacesAnUntransferredGeneration)
{
    const QString p = recordParam(1, QStringLiteral("ZH102"), day());
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), p).status, 0);
    // The highest id of the first generation is the dividing line: after the second run no row may
    // be at or below it. This proves the old lines were deleted and new ones inserted, not updated
    // in place, and it relies on ids not being reused.
    const qint64 firstMax = scalar(QStringLiteral("SELECT MAX(l_id) FROM holdings")).toLongLong();
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();
    // With no lines at all, the checks below would pass without proving anything.
    ASSERT_GT(n, 0);

    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), p).status, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt(), n);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_id <= ?"), {firstMax}).toInt(), 0);
}

TEST_F(FundhostTest, ListAnswersTheHoldingsWithTypesAndExactAmounts)
{
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(3, QStringLiteral("ZH301"), day())).status, 0);
    const CallResult r = call(QStringLiteral("CombiCC_List"), listParam(3, QStringLiteral("ZH301"), QStringLiteral("2026-12-21")));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    ASSERT_TRUE(r.rs) << r.xml.left(400).toStdString();
    ASSERT_EQ(r.rs->fieldCount(), kHoldingFields.size());
    for (int i = 0; i < kHoldingFields.size(); ++i)
        EXPECT_EQ(r.rs->fieldInfo(i).name, kHoldingFields[i]);

    for (const char *amount : {"en_ybcb", "EN_QUANTITY", "en_yblx", "en_ybzyj", "en_ybgzzz"}) {
        const plat::FieldInfo &f = r.rs->fieldInfo(r.rs->fieldIndex(QString::fromLatin1(amount)));
        EXPECT_EQ(f.type, FieldType::Numeric) << amount;
        EXPECT_EQ(f.scale, 4) << amount;
    }
    EXPECT_EQ(r.rs->fieldInfo(r.rs->fieldIndex(u"l_sclb")).type, FieldType::Int32);
    EXPECT_EQ(r.rs->fieldInfo(r.rs->fieldIndex(u"d_ywrq")).type, FieldType::DateTime);

    // Each row against the ledger, amounts compared as exact decimals.
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();
    // The loop below checks only the rows that are present, so a short answer has to be caught
    // here.
    ASSERT_EQ(r.rs->recordCount(), n);
    for (r.rs->moveFirst(); !r.rs->eof(); r.rs->moveNext()) {
        const qint64 id = r.rs->value(u"l_id").toInt64();
        QSqlQuery q(m_svc->database().connection());
        q.prepare(QStringLiteral("SELECT h.en_quantity, h.en_cost, h.en_interest, h.en_int_adjust, h.en_fv_change,"
                                 " s.vc_code, s.l_sclb, s.l_tzlx FROM holdings h JOIN securities s ON s.l_id = h.l_security"
                                 " WHERE h.l_id = ?"));
        q.bindValue(0, id);
        ASSERT_TRUE(q.exec() && q.next());
        // Stored units become a decimal with four places, 12345 being 1.2345. The answer names its
        // fields differently from the books: en_ybcb is en_cost, en_yblx is en_interest, en_ybzyj
        // is en_int_adjust and en_ybgzzz is en_fv_change.
        EXPECT_EQ(r.rs->value(u"EN_QUANTITY").toDecimal(), Decimal(q.value(0).toLongLong(), 4));
        EXPECT_EQ(r.rs->value(u"en_ybcb").toDecimal(), Decimal(q.value(1).toLongLong(), 4));
        EXPECT_EQ(r.rs->value(u"en_yblx").toDecimal(), Decimal(q.value(2).toLongLong(), 4));
        EXPECT_EQ(r.rs->value(u"en_ybzyj").toDecimal(), Decimal(q.value(3).toLongLong(), 4));
        EXPECT_EQ(r.rs->value(u"en_ybgzzz").toDecimal(), Decimal(q.value(4).toLongLong(), 4));
        EXPECT_EQ(r.rs->value(u"vc_zqdm").toString(), q.value(5).toString());
        EXPECT_EQ(r.rs->value(u"l_sclb").toInt(), q.value(6).toInt());
        EXPECT_EQ(r.rs->value(u"l_tzlx").toInt(), q.value(7).toInt());
        EXPECT_EQ(r.rs->value(u"l_ztbh").toInt(), 3);
        EXPECT_EQ(r.rs->value(u"vc_fund_code").toString(), QStringLiteral("100003"));
        EXPECT_EQ(r.rs->value(u"vc_zhbm").toString(), QStringLiteral("ZH301"));
        EXPECT_EQ(r.rs->value(u"d_ywrq").toString(), QStringLiteral("2026-12-21"));
        // "0" marks a line not yet transferred; a transfer sets it to "1".
        EXPECT_EQ(r.rs->value(u"c_finish").toString(), QStringLiteral("0"));
    }
}

TEST_F(FundhostTest, ListReadsEveryDateForm)
{
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(2, QStringLiteral("ZH202"), day())).status, 0);
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();
    // All five forms name the same day, and a time of day, where given, must not affect which
    // lines are found.
    for (const char *date : {"2026-12-21", "2026-12-21 15:42:07", "20261221", "2026/12/21", "2026-12-21T09:00:00"}) {
        const CallResult r = call(QStringLiteral("CombiCC_List"), listParam(2, QStringLiteral("ZH202"), QLatin1String(date)));
        ASSERT_EQ(r.status, 0) << date << ' ' << r.text.toStdString();
        EXPECT_EQ(r.rs->recordCount(), n) << date;
    }
    // Another day has its own (here: no) lines.
    const CallResult other = call(QStringLiteral("CombiCC_List"), listParam(2, QStringLiteral("ZH202"), QStringLiteral("2026-12-18")));
    ASSERT_EQ(other.status, 0);
    // A day without lines is not an error: the answer still carries a recordset with all its
    // fields and no rows.
    ASSERT_TRUE(other.rs);
    EXPECT_EQ(other.rs->recordCount(), 0);
    EXPECT_EQ(other.rs->fieldCount(), kHoldingFields.size());
}

TEST_F(FundhostTest, ReceivingAccountSetsAreTheUsersOthers)
{
    const CallResult r = call(QStringLiteral("Get_HrZtList1"), moduleParam(1));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    // Admin may use sets 1 to 4. Set 1 is the giving one and drops out, and set 5 is missing
    // because admin has no right to it.
    EXPECT_EQ(rowsOf(r.rs, {"L_ID", "VC_NAME"}),
              QStringList({QStringLiteral("2|优选蓝筹混合型证券投资基金"), QStringLiteral("3|纯债债券型证券投资基金"),
                           QStringLiteral("4|专户一号资产管理计划")}));
    EXPECT_EQ(r.rs->fieldInfo(0).type, FieldType::Int32);
}

TEST_F(FundhostTest, PortfolioCodesWithMarkupTravelAsText)
{
    // A code full of XML's special characters, escaped in the parameter text as the
    // gateway does, reaches the books and comes back unchanged in the answers.
    const QString code = QStringLiteral("A&B<\"1'>");
    // The code is bound as a parameter, so its quote characters need no escaping in SQL.
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (1, ?, '特殊组合')"), {code});
    const qint64 combi = scalar(QStringLiteral("SELECT l_id FROM portfolios WHERE vc_code = ?"), {code}).toLongLong();
    // The new portfolio has no ledger rows, so it borrows those of portfolio 1; otherwise there
    // would be nothing to generate, list or transfer.
    execSql(QStringLiteral("INSERT INTO positions SELECT ?, l_security, l_date, en_quantity, en_cost, en_interest,"
                           " en_int_adjust, en_fv_change FROM positions WHERE l_combi = 1"), {combi});

    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, code, day())).status, 0);
    const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(1, code, QStringLiteral("2026-12-21")));
    ASSERT_EQ(list.status, 0) << list.text.toStdString();
    ASSERT_GT(list.rs->recordCount(), 0);
    EXPECT_EQ(list.rs->valueAt(1, list.rs->fieldIndex(u"vc_zhbm")).toString(), code);
    const CallResult tree = call(QStringLiteral("Account_List_User1"), moduleParam(1));
    EXPECT_TRUE(rowsOf(tree.rs, {"VC_CODE", "VC_SJCODE"}).contains(code + QStringLiteral("|1")));
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, code, 2, 2, day())).status, 0);
    // The transfer creates a portfolio of the same code in set 2. Finding exactly one under the
    // raw code shows that it was not stored in escaped form.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM portfolios WHERE l_fund = 2 AND vc_code = ?"), {code}).toInt(), 1);
}

// The one table the services dispatch through: a name twice would leave its second row
// unreachable, and every row must answer the name it has.
TEST_F(FundhostTest, EveryMethodOfTheTableIsNamedOnceAndAnswers)
{
    QStringList seen;
    for (const fundhost::ServiceMethod &m : fundhost::serviceMethods()) {
        const QString name = QString::fromLatin1(m.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name));
        seen << name;
        // Addresses are compared, so the lookup must return the table's own row. The loop variable
        // has to stay a reference, as a copy would have another address.
        EXPECT_EQ(fundhost::findServiceMethod(name), &m);
        // The two texts must be non-empty: *m.zh and *m.en read the first character, which is zero
        // for an empty string.
        EXPECT_TRUE(m.run && m.parameters && *m.zh && *m.en);
        // A parameter text without attributes reaches the method itself.
        const CallResult r = call(name, QStringLiteral("<Param/>"));
        // The status is left unchecked because a method may well refuse missing parameters; what
        // matters is that the name was recognised.
        EXPECT_FALSE(r.text.contains(QStringLiteral("未知的业务方法"))) << r.text.toStdString();
    }
    // The published names must match the table in order as well as in content.
    EXPECT_EQ(seen, fundhost::FundServices::methodNames());
    EXPECT_EQ(fundhost::findServiceMethod(u"CombiCC_Delete"), nullptr);
}
