// Generating and listing a portfolio's holdings of a day.

#include "fundhost/HoldingsMethods.h"

#include "fundhost/Answers.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"
#include "fundhost/PostingPeriods.h"

#include <optional>
#include <vector>

namespace fundhost {

// --- "CombiCC_record" --------------------------------------------------------------------

namespace {

// Per security the latest ledger position at or before the day, when it holds anything:
// what generating a day's holdings gives. Bound: the portfolio, the day.
const QString kGenerated = QStringLiteral(
    "SELECT p.l_security, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust, p.en_fv_change FROM positions p"
    " WHERE p.l_combi = ? AND p.en_quantity <> 0 AND p.l_date = (SELECT MAX(q.l_date) FROM positions q"
    " WHERE q.l_combi = p.l_combi AND q.l_security = p.l_security AND q.l_date <= ?)");

} // namespace

ServiceAnswer HoldingsMethods::generateHoldings(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const QString code = p.portfolioCode("CombiID");
    const qint64 day = p.dayNumber("ywrq");
    const AccountSet set = m_session.usableAccountSet(fundId, QStringLiteral("账套"));

    // Read-only books are not written: a day is listed as generated while that still is
    // what the ledger holds.
    std::optional<WriteTransaction> tx;
    if (!m_db.isReadOnly())
        tx.emplace(m_db);
    const Portfolio combi = m_session.requirePortfolio(set, code);
    if (tx)
        m_session.lockPortfolios(combi.id, combi.id);

    // Lines already transferred stay as they were booked: the day is listed as it is, the
    // transferred lines flagged, instead of being generated again.
    QSqlQuery done = m_db.prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN c_finish = '1' THEN 1 ELSE 0 END), 0) FROM holdings"
        " WHERE l_combi = ? AND l_date = ?"));
    Database::exec(done, {combi.id, day});
    done.next();
    const qint64 lines = done.value(0).toLongLong(), finished = done.value(1).toLongLong();
    done.finish();
    if (finished > 0)
        return {{}, QStringLiteral("组合“%1”%2 的持仓已调出（共 %3 条，已调整 %4 条），未重新生成")
                        .arg(combi.code, dayText(day))
                        .arg(lines)
                        .arg(finished)};
    // A closed day lists as it was booked: generating anew could differ from what was published.
    if (!tx)
        return generatedAsTheyAre(combi, day, lines, QStringLiteral("账簿为只读"));
    // Read after holding the set's closing: a close under way is waited for and then seen.
    holdClosing(m_db, {set.id});
    if (!isOpenForPostings(m_db, set.id, day))
        return generatedAsTheyAre(combi, day, lines, closedText(m_db, set.id));

    QSqlQuery del = m_db.prepare(QStringLiteral(
        "DELETE FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '0'"));
    Database::exec(del, {combi.id, day});

    QSqlQuery ins = m_db.prepare(QStringLiteral(
        "INSERT INTO holdings (l_combi, l_date, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change, c_finish) SELECT ?, ?, g.l_security, g.en_quantity, g.en_cost, g.en_interest, g.en_int_adjust,"
        " g.en_fv_change, '0' FROM (%1) g ORDER BY g.l_security")
                                      .arg(kGenerated));
    Database::exec(ins, {combi.id, day, combi.id, day});
    const int n = ins.numRowsAffected();
    tx->commit();
    return {{}, QStringLiteral("已生成组合“%1”%2 的 %3 条持仓").arg(combi.code, dayText(day)).arg(n)};
}

ServiceAnswer HoldingsMethods::generatedAsTheyAre(const Portfolio &combi, qint64 day, qint64 lines, const QString &why)
{
    const QString cannot = QStringLiteral("%1，不能生成组合“%2”%3 的持仓").arg(why, combi.code, dayText(day));
    if (lines == 0)
        throw ServiceError(cannot + QStringLiteral("（该日的持仓尚未生成）"));
    // Each way: a generated line the ledger no longer holds, a position without its line.
    const QString stored = QStringLiteral("SELECT l_security, en_quantity, en_cost, en_interest, en_int_adjust, en_fv_change"
                                          " FROM holdings WHERE l_combi = ? AND l_date = ?");
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM (%1 EXCEPT %2) a),"
                                               " (SELECT COUNT(*) FROM (%2 EXCEPT %1) b)")
                                    .arg(kGenerated, stored));
    Database::exec(q, {combi.id, day, combi.id, day, combi.id, day, combi.id, day});
    q.next();
    if (q.value(0).toLongLong() != 0 || q.value(1).toLongLong() != 0)
        throw ServiceError(cannot + QStringLiteral("（该日生成持仓之后台账已有变动）"));
    return {{}, QStringLiteral("%1：组合“%2”%3 的 %4 条持仓按已生成的列出，未重新生成")
                    .arg(why, combi.code, dayText(day))
                    .arg(lines)};
}

// --- "CombiCC_List" ----------------------------------------------------------------------

ServiceAnswer HoldingsMethods::listHoldings(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const QString code = p.portfolioCode("CombiID");
    const qint64 day = p.dateText("YWRQ");
    const AccountSet set = m_session.usableAccountSet(fundId, QStringLiteral("账套"));
    const Portfolio combi = m_session.requirePortfolio(set, code);

    // The index on (portfolio, day, security) gives the rows in generation order unsorted.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT h.l_id, s.vc_code, s.vc_name, s.l_sclb, s.l_tzlx, h.en_cost, h.en_quantity, s.vc_sx,"
        " h.en_interest, h.en_int_adjust, h.en_fv_change, s.vc_jsbz, h.c_finish"
        " FROM holdings h JOIN securities s ON s.l_id = h.l_security"
        " WHERE h.l_combi = ? AND h.l_date = ? ORDER BY h.l_security"));
    Database::exec(q, {combi.id, day});

    using plat::FieldType;
    plat::RowsetXmlWriter w({
        field("l_id", FieldType::Int64, -1, false),
        field("l_ztbh", FieldType::Int32, -1, false),
        field("vc_fund_code", FieldType::Text, 20),
        field("vc_zhbm", FieldType::Text, 40),
        field("d_ywrq", FieldType::DateTime),
        field("vc_zqdm", FieldType::Text, 20),
        field("vc_zqjc", FieldType::Text, 60),
        field("l_sclb", FieldType::Int32),
        field("l_tzlx", FieldType::Int32),
        field("en_ybcb", FieldType::Numeric),
        field("EN_QUANTITY", FieldType::Numeric),
        field("vc_sx", FieldType::Text, 20),
        field("en_yblx", FieldType::Numeric),
        field("en_ybzyj", FieldType::Numeric),
        field("en_ybgzzz", FieldType::Numeric),
        field("vc_jsbz", FieldType::Text, 10),
        field("c_finish", FieldType::Text, 1),
    });
    const plat::Variant setId(qint64(set.id)), fundCode(set.code), combiCode(combi.code);
    const plat::Variant date = plat::Variant::dateTime(double(day));
    const plat::Variant unfinished(QStringLiteral("0")), finished(QStringLiteral("1"));
    while (q.next()) {
        const QString flag = q.value(12).toString();
        const plat::Variant row[17] = {
            plat::Variant(q.value(0).toLongLong()),
            setId,
            fundCode,
            combiCode,
            date,
            plat::Variant(q.value(1).toString()),
            plat::Variant(q.value(2).toString()),
            plat::Variant(q.value(3).toInt()),
            plat::Variant(q.value(4).toInt()),
            plat::Variant(amount(q.value(5).toLongLong())),
            plat::Variant(amount(q.value(6).toLongLong())),
            plat::Variant(q.value(7).toString()),
            plat::Variant(amount(q.value(8).toLongLong())),
            plat::Variant(amount(q.value(9).toLongLong())),
            plat::Variant(amount(q.value(10).toLongLong())),
            plat::Variant(q.value(11).toString()),
            flag == u"1" ? finished : flag == u"0" ? unfinished : plat::Variant(flag),
        };
        w.addRow(row, 17);
    }
    return {w.finish(), {}};
}

} // namespace fundhost
