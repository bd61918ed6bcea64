// Importing the books from operators' files, on SQLite and PostgreSQL: a realistic workbook
// and CSV set read into books that the business methods then list as imported; a file of
// broken rows refused with every reason and nothing written; the same files twice changing
// nothing; a portfolio's day read as its whole holdings; the refusals that keep the journal
// and the ledger in agreement and the closed periods as published.

#include "FundhostFixture.h"

#include "fundhost/import/BooksImport.h"
#include "tests/sheets/SheetFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

using fundhost::ImportKind;
using fundhost::ImportReport;

namespace {

// GB18030 is not one of the encodings built into QStringConverter, so the encoder is looked up by
// name and needs a Qt that supports it. positions.csv goes through here to give the import
// something other than UTF-8 to recognise.
QByteArray gb18030(const QString &text)
{
    QStringEncoder e("GB18030");
    return e.encode(text);
}

// A cell of a sheet row: "s:3" shared string 3, "t:text" inline, "n:1.5" number,
// "f:A1*2=3" formula with its value, "F:A1*2" a formula without one, "" nothing.
QByteArray cellXml(const QString &ref, const QString &spec)
{
    // Drops the letter and the colon. An empty spec leaves an empty string here, which the switch
    // below never uses.
    const QString v = spec.mid(2);
    const QByteArray r = ref.toUtf8();
    // An empty spec is turned into a space so that it reaches the default branch and writes no
    // element at all. The cells after it keep their own references, so a blank in the middle of a
    // row does not shift them.
    switch (spec.isEmpty() ? u' ' : spec[0].unicode()) {
    // The number is an index into the shared list handed to workbookOf, so reordering that list
    // changes what these cells say.
    case u's': return "<c r=\"" + r + "\" t=\"s\"><v>" + v.toUtf8() + "</v></c>";
    // Inline text is escaped because it goes straight into XML, where a bare ampersand or angle
    // bracket would break the sheet.
    case u't': return "<c r=\"" + r + "\" t=\"inlineStr\"><is><t>" + v.toHtmlEscaped().toUtf8() + "</t></is></c>";
    case u'n': return "<c r=\"" + r + "\"><v>" + v.toUtf8() + "</v></c>";
    // Splits at the first equals sign: "f:E2*3.25-F2=15000" gives the formula E2*3.25-F2 and the
    // stored value 15000. A formula that itself contains an equals sign cannot be written this
    // way, as the rest of it would land in the value.
    case u'f':
        return "<c r=\"" + r + "\"><f>" + v.section(u'=', 0, 0).toHtmlEscaped().toUtf8() + "</f><v>"
            + v.section(u'=', 1).toUtf8() + "</v></c>";
    // Without a v element the cell has no stored result, which is the case the broken workbook
    // needs for its refusal.
    case u'F': return "<c r=\"" + r + "\"><f>" + v.toHtmlEscaped().toUtf8() + "</f></c>";
    default: return {};
    }
}

// Builds the rows of one sheet from specs. Row numbers start at 1 and list indexes at 0, so
// rows[0], the header, becomes row 1 and the first data row is row 2, the number that the expected
// problem texts quote.
QByteArray rowsXml(const QList<QStringList> &rows)
{
    QByteArray out;
    for (int r = 0; r < rows.size(); ++r) {
        out += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows[r].size(); ++c)
            out += cellXml(plat::columnName(c) + QString::number(r + 1), rows[r][c]);
        out += "</row>";
    }
    return out;
}

} // namespace

// Every TEST_P below runs once for each backend in the instantiation at the end, on the books the
// fixture provides. The helpers write input files, run the import, and read the result back
// through the business methods rather than from the tables alone.
class ImportTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    // Hands the test parameter to the base fixture, which is how one test body serves both
    // databases.
    Backend backend() const override { return GetParam(); }

    // Puts an input file into the test's temporary directory and returns its path. A name used
    // again replaces the earlier file, and the name matters, since problem texts begin with it.
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller reads
    // the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Runs one import with a fresh BooksImport, so nothing is carried from one run to the next
    // except what is in the books. The user code comes from the chosen service, and with it the
    // rights the import checks; without one the fixture's own service is used.
    ImportReport import(const QStringList &paths, bool dryRun = false, fundhost::FundServices *as = nullptr)
    {
        fundhost::FundServices &svc = as ? *as : *m_svc;
        fundhost::BooksImport books(svc.database(), svc.userCode());
        return books.run(paths, dryRun);
    }

    // A lookup that yields no number comes back as 0, so callers that go on to use the id should
    // check it first.
    qint64 setIdOf(const QString &code) const
    {
        return scalar(QStringLiteral("SELECT l_id FROM account_sets WHERE vc_code = ?"), {code}).toLongLong();
    }

    // A holdings list as "code|quantity|cost|interest|adjustment|fair value", after generating it.
    QStringList holdings(qint64 fund, const QString &combi, const QDate &d)
    {
        // The day has to be generated before it can be listed. This changes the books: a generated
        // day refuses later imports that would alter it, so call holdings() only after the imports
        // meant for that day, and take fingerprints with that in mind.
        const CallResult rec = call(QStringLiteral("CombiCC_record"), recordParam(int(fund), combi, day(d)));
        EXPECT_EQ(rec.status, 0) << rec.text.toStdString();
        // The list takes its date as ISO text, while the record call above takes the form that
        // day() gives.
        const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(int(fund), combi, d.toString(Qt::ISODate)));
        EXPECT_EQ(list.status, 0) << list.text.toStdString();
        QStringList rows = rowsOf(list.rs, {u"vc_zqdm"_qs, u"EN_QUANTITY"_qs, u"en_ybcb"_qs, u"en_yblx"_qs, u"en_ybzyj"_qs, u"en_ybgzzz"_qs});
        // Amounts as written in the files: "100" for the list's "100.0000".
        static const QRegularExpression zeros(QStringLiteral("(\\.\\d*?)0+(?=\\||$)"));
        // The first replacement cuts trailing zeros after a decimal point, the second a point left
        // bare before a separator: "230000.5000|" becomes "230000.5|" and "310000.0000|" becomes
        // "310000.|" and then "310000|". Whole numbers without a point, and codes such as 003816,
        // are left alone.
        for (QString &r : rows)
            r.replace(zeros, QStringLiteral("\\1")).replace(QStringLiteral(".|"), QStringLiteral("|"));
        // The last field has no separator after it, so its bare point survives the loop above:
        // "15000.0000" is "15000." by now and loses the point here.
        for (QString &r : rows)
            if (r.endsWith(u'.'))
                r.chop(1);
        return rows;
    }

    // Each text carries the place (file, sheet, row, column) as well as the reason, so it serves
    // both for comparison and as the message of a failed check.
    static QStringList reasons(const ImportReport &r)
    {
        QStringList out;
        for (const fundhost::ImportProblem &p : r.problems)
            out << p.text();
        return out;
    }

    // The custodian's workbook of a new account set: shared and inline strings, columns in
    // another order on one sheet, dates as date cells, a formula kept with its value.
    QString workbook()
    {
        // Sheets refer to these by position: s:0 is the column heading for the security code, s:1
        // to s:3 the three codes. As strings the codes keep their leading zeros.
        const QStringList shared = {u"证券代码"_qs, u"003816"_qs, u"688981"_qs, u"019999"_qs};
        // The sheets depend on one another: portfolios name the account set, and positions name
        // portfolios and securities that exist only in this same workbook. 46377 is the serial
        // number of 2026-12-21. Market and investment type appear both as names and as numbers;
        // 688981 has market 1 on its own sheet and 上海 on the price sheet. The fair value changes
        // follow from the prices: 100000 × 3.25 − 310000 = 15000, and 5000 × 45.6 − 230000.5 =
        // −2000.5.
        return file(u"books.xlsx"_qs, sheettest::workbookOf({
            {u"账套"_qs, rowsXml({{u"t:基金代码"_qs, u"t:账套名称"_qs, u"t:账套类型"_qs},
                                 {u"t:300001"_qs, u"t:鑫源稳健混合型证券投资基金"_qs, u"t:基金账套"_qs}})},
            {u"投资组合"_qs, rowsXml({{u"t:组合名称"_qs, u"t:组合编码"_qs, u"t:基金代码"_qs},
                                    {u"t:股票组合"_qs, u"t:ZH801"_qs, u"t:300001"_qs},
                                    {u"t:债券组合"_qs, u"t:ZH802"_qs, u"t:300001"_qs}})},
            {u"证券"_qs, rowsXml({{u"s:0"_qs, u"t:证券名称"_qs, u"t:市场类别"_qs, u"t:投资类型"_qs, u"t:结算币种"_qs},
                                 {u"s:1"_qs, u"t:中国广核"_qs, u"t:深圳"_qs, u"t:交易性金融资产"_qs, u"t:CNY"_qs},
                                 {u"s:2"_qs, u"t:中芯国际"_qs, u"n:1"_qs, u"n:1"_qs},
                                 {u"s:3"_qs, u"t:22国债99"_qs, u"t:上海"_qs, u"t:持有至到期投资"_qs}})},
            {u"收盘价"_qs, rowsXml({{u"s:0"_qs, u"t:市场类别"_qs, u"t:业务日期"_qs, u"t:收盘价"_qs},
                                   {u"s:1"_qs, u"t:深圳"_qs, u"n:46377"_qs, u"n:3.25"_qs},
                                   {u"s:2"_qs, u"t:上海"_qs, u"n:46377"_qs, u"n:45.6"_qs},
                                   {u"s:3"_qs, u"t:上海"_qs, u"n:46377"_qs, u"n:101.2345"_qs}})},
            {u"持仓"_qs, rowsXml({{u"t:基金代码"_qs, u"t:组合编码"_qs, u"s:0"_qs, u"t:业务日期"_qs, u"t:持仓数量"_qs, u"t:成本"_qs,
                                  u"t:应收利息"_qs, u"t:利息调整"_qs, u"t:公允价值变动"_qs},
                                 {u"t:300001"_qs, u"t:ZH801"_qs, u"s:1"_qs, u"n:46377"_qs, u"n:100000"_qs, u"n:310000"_qs,
                                  u""_qs, u""_qs, u"f:E2*3.25-F2=15000"_qs},
                                 {u"t:300001"_qs, u"t:ZH801"_qs, u"s:2"_qs, u"n:46377"_qs, u"n:5000"_qs, u"n:230000.5"_qs,
                                  u"n:0"_qs, u"n:0"_qs, u"n:-2000.5"_qs},
                                 {u"t:300001"_qs, u"t:ZH802"_qs, u"s:3"_qs, u"n:46377"_qs, u"n:2000"_qs, u"n:200000"_qs,
                                  u"n:1234.56"_qs, u"n:-50"_qs, u"n:0"_qs}})},
        }, shared));
    }

    // The next day's prices (UTF-8, semicolons, columns in another order) and positions
    // (GB18030 as Excel saves it, thousands separators, a quoted field).
    QStringList csvSet()
    {
        // Dates come in two more spellings, 2026/12/22 and 20261222, and the price file heads its
        // date column 日期 instead of 业务日期. Amounts with thousands separators must be quoted, since
        // the comma also separates the fields. The first position again agrees with its price:
        // 120000 × 3.30 − 310000 = 86000. Only ZH801 is listed; the account set and securities
        // come from the workbook, which must already be in the books or be imported in the same
        // run.
        return {file(u"prices.csv"_qs, QStringLiteral("收盘价;日期;证券代码;市场类别\n3.30;2026/12/22;003816;深圳\n"
                                                      "46.1;2026/12/22;688981;上海\n").toUtf8()),
                file(u"positions.csv"_qs,
                     gb18030(QStringLiteral("组合编码,证券代码,基金代码,业务日期,成本,持仓数量,公允价值变动\r\n"
                                            "ZH801,003816,300001,20261222,\"310,000.00\",\"120,000\",86000\r\n"
                                            "ZH801,688981,300001,20261222,230000.5,5000,571.5\r\n")))};
    }
};

TEST_P(ImportTest, AWorkbookAndACsvSetMakeBooksThatListAsImported)
{
    // Taken before the dry run, which must count what it would add and still leave the books
    // exactly as they were.
    const QString before = fingerprint();
    const ImportReport dry = import({workbook()}, true);
    EXPECT_FALSE(dry.hasProblems()) << reasons(dry).join(u'\n').toStdString();
    EXPECT_FALSE(dry.written);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(dry.counts[std::size_t(ImportKind::Positions)].added, 3);

    // The same workbook for real. The dry run left nothing behind, so everything still counts as
    // added.
    const ImportReport book = import({workbook()});
    ASSERT_FALSE(book.hasProblems()) << reasons(book).join(u'\n').toStdString();
    EXPECT_TRUE(book.written);
    for (const auto &[kind, added] : {std::pair{ImportKind::AccountSets, 1}, {ImportKind::Portfolios, 2},
                                      {ImportKind::Securities, 3}, {ImportKind::Prices, 3}, {ImportKind::Positions, 3}})
        EXPECT_EQ(book.counts[std::size_t(kind)].added, added) << fundhost::importKindName(kind).toStdString();
    const ImportReport csv = import(csvSet());
    ASSERT_FALSE(csv.hasProblems()) << reasons(csv).join(u'\n').toStdString();
    // ZH801 already holds both securities from the 21st, so their rows for the 22nd count as
    // changes to a holding and not as additions.
    EXPECT_EQ(csv.counts[std::size_t(ImportKind::Positions)].added, 0);
    EXPECT_EQ(csv.counts[std::size_t(ImportKind::Positions)].changed, 2);

    // The new account set is the importing user's, and its portfolios list in the tree.
    const qint64 set = setIdOf(u"300001"_qs);
    // Stops here if the account set was not found, before its id goes into all the calls that
    // follow.
    ASSERT_GT(set, 5);
    const CallResult tree = call(QStringLiteral("Account_List_User1"), moduleParam(int(set)));
    // The root of the tree shows the account set's id as its code, not the fund code 300001; the
    // portfolios below it show their own codes.
    EXPECT_EQ(rowsOf(tree.rs, {u"VC_CODE"_qs, u"VC_NAME"_qs}),
              (QStringList{u"%1|鑫源稳健混合型证券投资基金"_qs.arg(set), u"ZH801|股票组合"_qs, u"ZH802|债券组合"_qs}));
    // Read after the CSV files for the 22nd went in, so this also shows that a later day's import
    // leaves the earlier day's figures alone.
    EXPECT_EQ(holdings(set, u"ZH801"_qs, QDate(2026, 12, 21)),
              (QStringList{u"003816|100000|310000|0|0|15000"_qs, u"688981|5000|230000.5|0|0|-2000.5"_qs}));
    EXPECT_EQ(holdings(set, u"ZH802"_qs, QDate(2026, 12, 21)), (QStringList{u"019999|2000|200000|1234.56|-50|0"_qs}));
    EXPECT_EQ(holdings(set, u"ZH801"_qs, QDate(2026, 12, 22)),
              (QStringList{u"003816|120000|310000|0|0|86000"_qs, u"688981|5000|230000.5|0|0|571.5"_qs}));
    // At the imported prices: 100,000 × 3.25 + 5,000 × 45.60.
    const CallResult transfer = call(QStringLiteral("CombiCC_ZC"), transferParam(int(set), u"ZH801"_qs, 1, 1, day()));
    EXPECT_EQ(transfer.status, 0) << transfer.text.toStdString();
    // The transfer is dated the 21st, so it must use that day's quantities and prices. With those
    // of the 22nd the total would be 120,000 × 3.30 + 5,000 × 46.10 = 626,500.
    EXPECT_TRUE(transfer.text.contains(u"金额合计 553,000.00"_qs)) << transfer.text.toStdString();
}

TEST_P(ImportTest, TheSameFilesTwiceChangeNothingTheSecondTime)
{
    // All three files go into a single run, with the positions of both days together.
    const QStringList files = QStringList{workbook()} + csvSet();
    ASSERT_TRUE(import(files).written);
    const QString once = fingerprint();
    const ImportReport again = import(files);
    EXPECT_FALSE(again.hasProblems()) << reasons(again).join(u'\n').toStdString();
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.totalChanges(), 0);
    // Three positions from the workbook and two from the CSV file.
    EXPECT_EQ(again.counts[std::size_t(ImportKind::Positions)].unchanged, 5);
    EXPECT_EQ(fingerprint(), once);
    EXPECT_TRUE(again.outcome().contains(u"未作修改"_qs));
}

TEST_P(ImportTest, BrokenRowsAreRefusedWithEveryReasonAndNothingIsWritten)
{
    // Picks an existing security whose code begins with zeros; the ordering makes the choice the
    // same on every run.
    const QString twinOf = scalar(QStringLiteral("SELECT vc_code FROM securities WHERE vc_code LIKE '000%' ORDER BY vc_code")).toString();
    // Passing through a number drops the zeros, as a spreadsheet does: 000001 would become 1.
    const QString stripped = QString::number(twinOf.toInt());
    const QString positions = file(u"broken.csv"_qs, QStringLiteral(
        "基金代码,组合编码,证券代码,业务日期,持仓数量,成本\n"
        "100001,ZH999,%1,2026-12-21,100,1000\n"            // 2: no such portfolio
        "100001,ZH101,%1,2026-12-21,1O0,1000\n"            // 3: quantity not a number
        "100001,ZH101,%1,2026-13-01,100,1000\n"            // 4: not a date
        "100001,ZH101,%1,2026-12-21,100,1000000000000000\n" // 5: beyond the books' range
        "100001,ZH101,%1,2026-12-21,-100,1000\n"           // 6: negative quantity
        "100001,ZH101,%2,2026-12-21,100,1000\n"            // 7: a code that lost its leading zeros
        "100001,ZH101,%1,2026-12-21,1.23456,1000\n"        // 8: more than four decimals
        "100003,ZH301,%1,2026-12-21,100,1000\n"            // 9: an account set zhangsan may not use
    ).arg(twinOf, stripped).toUtf8());
    // Row 2 is sound and must still not be written, because a run with problems writes nothing.
    // Row 3 repeats its code and market under another name. Row 4 has two faults, and both must be
    // reported.
    const QString securities = file(u"broken.xlsx"_qs, sheettest::workbookOf({
        {u"证券"_qs, rowsXml({{u"t:证券代码"_qs, u"t:证券名称"_qs, u"t:市场类别"_qs, u"t:投资类型"_qs},
                             {u"t:688001"_qs, u"t:甲公司"_qs, u"t:上海"_qs, u"t:交易性金融资产"_qs},
                             {u"t:688001"_qs, u"t:乙公司"_qs, u"t:上海"_qs, u"t:交易性金融资产"_qs},
                             {u"t:688002"_qs, u"F:CONCAT(\"丙\",\"公司\")"_qs, u"t:火星"_qs, u"t:交易性金融资产"_qs}})},
    }));
    auto zhangsan = openService(u"zhangsan"_qs);
    // Taken after zhangsan's service is opened, so that the comparison covers the import alone.
    const QString before = fingerprint();
    // Run as zhangsan, since the row for fund 100003 is only refused to a user without rights to
    // that account set. Both files go in together, so the reasons of one must not hide those of
    // the other.
    const ImportReport r = import({positions, securities}, false, zhangsan.get());
    EXPECT_FALSE(r.written);
    EXPECT_EQ(fingerprint(), before);
    const QStringList got = reasons(r);
    // These are the beginnings of the texts, not always the whole of them. CSV places are given by
    // column number, workbook places by sheet and column letter.
    const QStringList expected = {
        u"broken.csv 第 2 行 第 2 列（组合编码）：未知的投资组合“ZH999”"_qs,
        u"broken.csv 第 3 行 第 5 列（持仓数量）：不是数字：“1O0”"_qs,
        u"broken.csv 第 4 行 第 4 列（业务日期）：不是日期：“2026-13-01”"_qs,
        u"broken.csv 第 5 行 第 6 列（成本）：超出账簿的金额范围"_qs,
        u"broken.csv 第 6 行 第 5 列（持仓数量）：持仓数量不能为负数"_qs,
        u"broken.csv 第 7 行 第 3 列（证券代码）：证券代码“%1”与“%2”只差前导零"_qs.arg(stripped, twinOf),
        u"broken.csv 第 8 行 第 5 列（持仓数量）：小数位数超过 4 位"_qs,
        u"broken.csv 第 9 行 第 1 列（基金代码）：无权使用账套 3"_qs,
        u"broken.xlsx 工作表“证券” 第 3 行 A 列（证券代码）：证券“688001”（上海）在第 2 行已有，名称"_qs,
        u"broken.xlsx 工作表“证券” 第 4 行 B 列（证券名称）：是公式（CONCAT(\"丙\",\"公司\")），但文件中没有它的计算结果"_qs,
        u"broken.xlsx 工作表“证券” 第 4 行 C 列（市场类别）：未知的市场类别“火星”"_qs,
    };
    for (const QString &e : expected)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&e](const QString &g) { return g.startsWith(e); }))
            << "missing: " << e.toStdString() << "\ngot:\n" << got.join(u'\n').toStdString();
    // Together with the search above, which ignores order, this rules out extra reasons: eight
    // from the CSV file and three from the workbook.
    EXPECT_EQ(got.size(), expected.size()) << got.join(u'\n').toStdString();
    EXPECT_TRUE(r.outcome().contains(u"账簿未作任何修改"_qs));
}

TEST_P(ImportTest, APortfoliosDayIsItsWholeHoldingsAndLaterDaysFollowTheFile)
{
    // ZH101 on two new days: two securities it holds on the first, one of them on the second.
    const qint64 combi = combiId(1, u"ZH101"_qs);
    // The shared tail of three queries: what ZH101 holds on the 22nd, leaving out rows with
    // quantity zero, which are closed positions.
    const QString held22 = QStringLiteral("FROM positions p JOIN securities s ON s.l_id = p.l_security"
                                          " WHERE p.l_combi = %1 AND p.l_date = %2 AND p.en_quantity <> 0").arg(combi).arg(day(QDate(2026, 12, 22)));
    // The holdings with the lowest and the highest id, each as "code/market". The test needs ZH101
    // to hold at least two securities on that day, or both would be the same one.
    const QStringList two = {scalar(u"SELECT s.vc_code || '/' || s.l_sclb "_qs + held22 + u" ORDER BY s.l_id"_qs).toString(),
                             scalar(u"SELECT s.vc_code || '/' || s.l_sclb "_qs + held22 + u" ORDER BY s.l_id DESC"_qs).toString()};
    const qint64 held = scalar(u"SELECT COUNT(*) "_qs + held22).toLongLong();
    // Splits "code/market" into the two columns and appends the date, quantity and cost as given.
    const auto row = [](const QString &codeMarket, const QString &rest) {
        return QStringLiteral("100001,ZH101,%1,%2,%3\n").arg(codeMarket.section(u'/', 0, 0), codeMarket.section(u'/', 1), rest);
    };
    // The first security is left out on the 24th on purpose: its absence from that day's rows is
    // what should close it.
    const QString csv = file(u"days.csv"_qs, (QStringLiteral("基金代码,组合编码,证券代码,市场类别,业务日期,持仓数量,成本\n")
                                             + row(two[0], u"2026-12-23,100,1000"_qs) + row(two[1], u"2026-12-23,200,2000"_qs)
                                             + row(two[1], u"2026-12-24,300,3000"_qs)).toUtf8());
    const ImportReport r = import({csv});
    ASSERT_FALSE(r.hasProblems()) << reasons(r).join(u'\n').toStdString();
    // Every other security ZH101 held is closed out on the first day, the first one on the second.
    EXPECT_EQ(r.counts[std::size_t(ImportKind::Positions)].closedOut, held - 2 + 1);
    const QString first = two[0].section(u'/', 0, 0), second = two[1].section(u'/', 0, 0);
    EXPECT_EQ(holdings(1, u"ZH101"_qs, QDate(2026, 12, 23)),
              (QStringList{u"%1|100|1000|0|0|0"_qs.arg(first), u"%1|200|2000|0|0|0"_qs.arg(second)}));
    EXPECT_EQ(holdings(1, u"ZH101"_qs, QDate(2026, 12, 24)), (QStringList{u"%1|300|3000|0|0|0"_qs.arg(second)}));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) "_qs + held22).toLongLong(), held); // the days before as they were
    // holdings() has generated both days by now, and importing the same file again must still
    // write nothing.
    EXPECT_FALSE(import({csv}).written);
}

TEST_P(ImportTest, PositionsOfGeneratedOrTransferredDaysAreRefusedNamingThem)
{
    const qint64 combi = combiId(1, u"ZH101"_qs);
    // Joins code and market with a comma, so that the one value fills two columns of the CSV row
    // built below.
    const QString code = scalar(QStringLiteral("SELECT s.vc_code || ',' || s.l_sclb FROM positions p JOIN securities s"
                                               " ON s.l_id = p.l_security WHERE p.l_combi = ? AND p.en_quantity <> 0 AND p.l_date = ?"
                                               " ORDER BY s.l_id"), {combi, day()}).toString();
    // A file with a single position of quantity 1 and cost 1. Inside the lambda, day is the text
    // parameter and hides the fixture's day() function.
    const auto positions = [&](const QString &name, const QString &fund, const QString &day) {
        return file(name, QStringLiteral("基金代码,组合编码,证券代码,市场类别,业务日期,持仓数量,成本\n%1,ZH101,%2,%3,1,1\n")
                              .arg(fund, code, day).toUtf8());
    };
    // Generates the day that the first import will try to change. The fingerprint comes after it,
    // since generating writes to the books.
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, u"ZH101"_qs, day())).status, 0);
    const QString before = fingerprint();
    // The row, and the day's other positions it would close out, refused.
    ImportReport r = import({positions(u"a.csv"_qs, u"100001"_qs, u"2026-12-21"_qs)});
    // Two problems from a one-row file: naming one security asks for the rest of the portfolio's
    // day to be closed out, and that is refused too. The close-out comes first and the row itself
    // second, an order the checks by index rely on.
    ASSERT_EQ(r.problems.size(), 2) << reasons(r).join(u'\n').toStdString();
    EXPECT_TRUE(r.problems[0].reason.contains(u"导入需将其结清，但组合“ZH101”"_qs)) << r.problems[0].text().toStdString();
    EXPECT_EQ(r.problems[1].row, 2);
    EXPECT_TRUE(r.problems[1].reason.contains(u"组合“ZH101”（账套 1_稳健增长证券投资基金）2026-12-21 的持仓已生成"_qs))
        << r.problems[1].text().toStdString();
    // A day whose change stops at the ledger's next row leaves the generated day alone.
    EXPECT_FALSE(import({positions(u"b.csv"_qs, u"100001"_qs, u"2026-12-18"_qs)}, true).hasProblems());
    // Still unchanged: the first import was refused and the one for the 18th was a dry run, which
    // keeps the portfolio as it was for the steps below.
    EXPECT_EQ(fingerprint(), before);
    // That day in a closed period: the row and what it would close out refused as well.
    const QString closeSet1 = QStringLiteral("<Param FundID=\"1\" CloseDate=\"%1\" />").arg(day());
    // Closing up to the 21st also covers the 18th, so the file that passed its dry run a moment
    // ago must now be refused.
    ASSERT_EQ(call(QStringLiteral("Account_Close"), closeSet1).status, 0);
    const QString closed = fingerprint();
    r = import({positions(u"b.csv"_qs, u"100001"_qs, u"2026-12-18"_qs)});
    EXPECT_FALSE(r.written);
    ASSERT_EQ(r.problems.size(), 2) << reasons(r).join(u'\n').toStdString();
    // The row's reason is the bare sentence; the close-out's has its own beginning and ends with
    // the same sentence after 但.
    for (const fundhost::ImportProblem &p : r.problems)
        EXPECT_TRUE(p.reason.endsWith(u"但账套 1_稳健增长证券投资基金 已结账至 2026-12-21，不能导入 2026-12-18 的持仓"_qs)
                    || p.reason == u"账套 1_稳健增长证券投资基金 已结账至 2026-12-21，不能导入 2026-12-18 的持仓"_qs)
            << p.text().toStdString();
    EXPECT_EQ(fingerprint(), closed);
    // Without reopening, the imports below would meet the closed period, and not the transfer they
    // are meant to test.
    ASSERT_EQ(call(QStringLiteral("Account_Reopen"), QStringLiteral("<Param FundID=\"1\" />")).status, 0);

    // From here on the refusals come from the transfer. Both account sets have a portfolio ZH101,
    // so the fund code in the file decides whether the giving or the receiving side is meant.
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, u"ZH101"_qs, 2, 2, day())).status, 0);
    // The giving portfolio holds nothing of them from that day on: only the row is refused.
    r = import({positions(u"c.csv"_qs, u"100001"_qs, u"2026-12-21"_qs)});
    ASSERT_EQ(r.problems.size(), 1) << reasons(r).join(u'\n').toStdString();
    EXPECT_TRUE(r.problems[0].reason.contains(u"已调出"_qs)) << r.problems[0].text().toStdString();
    // The receiving portfolio has the transfer's legs from that day on.
    r = import({positions(u"d.csv"_qs, u"100002"_qs, u"2026-12-21"_qs)});
    // Here there are other holdings to close out, so the row is again the second problem.
    ASSERT_EQ(r.problems.size(), 2) << reasons(r).join(u'\n').toStdString();
    EXPECT_TRUE(r.problems[1].reason.contains(u"已有持仓调出或调入的记账（调出 1）"_qs)) << r.problems[1].text().toStdString();
}

// Keeps the template and the reader in step: the sample rows that writeImportTemplate puts in must
// themselves import without a problem.
TEST_P(ImportTest, ReadsBackWhatTheTemplateSays)
{
    const QString path = m_dir.filePath(u"template.xlsx"_qs);
    QString error;
    ASSERT_TRUE(fundhost::writeImportTemplate(path, &error)) << error.toStdString();
    const ImportReport r = import({path});
    ASSERT_FALSE(r.hasProblems()) << reasons(r).join(u'\n').toStdString();
    // The template carries one sample row of each kind, so a new kind needs a row there as well.
    for (int k = 0; k < fundhost::kImportKinds; ++k)
        EXPECT_EQ(r.counts[std::size_t(k)].added, 1) << k;
    EXPECT_EQ(holdings(setIdOf(u"900001"_qs), u"ZH901"_qs, QDate(2026, 12, 21)), (QStringList{u"600999|1000|10000|0|0|500"_qs}));
}

// One's own books from the command line: empty books, the template filled in, a dry run,
// the import, and a broken file refused with the exit status saying so.
TEST(ImportCommandLine, MakesEmptyBooksAndImportsIntoThem)
{
    QTemporaryDir dir;
    // Runs the fundhost-call program that lies beside the test binary and returns its exit status,
    // or -1 after a crash, so that a crash cannot pass for success. Only standard output is
    // captured, and each call replaces what out held before.
    const auto run = [](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"fundhost-call"_qs), args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString db = dir.filePath(u"mine.db"_qs), books = dir.filePath(u"books.xlsx"_qs);
    ASSERT_EQ(run({u"--import-template"_qs, books}), 0);
    ASSERT_EQ(run({u"--db"_qs, db, u"--new-books"_qs}), 0);
    EXPECT_NE(run({u"--db"_qs, db, u"--new-books"_qs}), 0) << "never over existing books";
    QString out;
    // The five are the template's rows, one of each kind.
    EXPECT_EQ(run({u"--db"_qs, db, u"--import"_qs, books, u"--dry-run"_qs}, &out), 0);
    EXPECT_TRUE(out.contains(u"试导入（未写入）：将新增 5 条"_qs)) << out.toStdString();
    // The count is again five, all new, which shows that the dry run before it wrote nothing.
    EXPECT_EQ(run({u"--db"_qs, db, u"--import"_qs, books}, &out), 0);
    EXPECT_TRUE(out.contains(u"已导入：新增 5 条"_qs)) << out.toStdString();
    QFile broken(dir.filePath(u"broken.csv"_qs));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("证券代码,证券名称,市场类别,投资类型\n1,x,火星,1\n");
    // Closing flushes the buffered text to disk; the other process might otherwise read an empty
    // file.
    broken.close();
    // Exactly 1 is expected for refused data, not merely something other than 0.
    EXPECT_EQ(run({u"--db"_qs, db, u"--import"_qs, broken.fileName()}, &out), 1);
    EXPECT_TRUE(out.contains(u"未知的市场类别“火星”"_qs)) << out.toStdString();
}

// The backend's name becomes the last part of each test's name, so a failure shows which database
// it came from. The command line test stands outside this suite and runs once, on a database file
// of its own.
INSTANTIATE_TEST_SUITE_P(Books, ImportTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend> &p) { return backendName(p.param); });
