// The account-set methods: the tree of account sets and portfolios, and the sets that
// may receive a transfer.

#include "fundhost/AccountMethods.h"

#include "fundhost/Answers.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"

#include <vector>

namespace fundhost {

// --- "Account_List_User1" ----------------------------------------------------------------

ServiceAnswer AccountMethods::accountListUser(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    // Zero asks for all of the user's sets, so only a named set is checked. The call is made for
    // the check alone; its result is not used.
    if (fundId != 0)
        m_session.usableAccountSet(fundId, QStringLiteral("账套"));

    // One statement at a time: a server connection streams a single result set.
    struct Set {
        qint64 id;
        QString name;
        int kind;
        QVariant closedThrough; // day number, or null
        bool mayClose;
    };
    // The sets are copied here and the block ends the first query before the second one is
    // executed.
    std::vector<Set> sets;
    {
        // The number is bound twice: 0 makes the first half of the condition true for every set,
        // while 7 leaves only set 7. The join limits both cases to sets assigned to the user.
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT a.l_id, a.vc_name, a.l_kind, a.l_closed_through, u.c_close FROM account_sets a"
            " JOIN user_account_sets u ON u.l_fund = a.l_id WHERE u.l_user = ? AND (? = 0 OR a.l_id = ?) ORDER BY a.l_id"));
        Database::exec(q, {m_session.userId(), fundId, fundId});
        while (q.next())
            sets.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(), q.value(3),
                            q.value(4).toString() == u"1"});
    }
    // Sorted by set number like the first query; the merge below depends on both orders being the
    // same.
    QSqlQuery combis = m_db.prepare(QStringLiteral(
        "SELECT p.l_fund, p.vc_code, p.vc_name FROM portfolios p JOIN user_account_sets u ON u.l_fund = p.l_fund"
        " WHERE u.l_user = ? AND (? = 0 OR p.l_fund = ?) ORDER BY p.l_fund, p.vc_code"));
    Database::exec(combis, {m_session.userId(), fundId, fundId});

    // Account sets are type 1 (fund) or 2 (management); portfolios type 3 under their set. A
    // set's row also gives the day its books are closed up to (d_jzrq, none while open) and
    // whether the user may close them (c_jzqx "1").
    plat::RowsetXmlWriter w({field("VC_CODE", plat::FieldType::Text, 40, false),
                             field("VC_SJCODE", plat::FieldType::Text, 40),
                             field("VC_NAME", plat::FieldType::Text, 100),
                             field("VC_ZTLX", plat::FieldType::Int32, -1, false),
                             field("d_jzrq", plat::FieldType::DateTime),
                             field("c_jzqx", plat::FieldType::Text, 1)});
    // The query stands one row ahead of the output: its current row is the next portfolio not yet
    // written.
    bool moreCombis = combis.next();
    for (const Set &set : sets) {
        const QString setCode = QString::number(set.id);
        // The set's row goes out before its portfolios and has a null parent code; the portfolios
        // name setCode as theirs.
        w.addRow({plat::Variant(setCode), plat::Variant::null(), plat::Variant(set.name), plat::Variant(set.kind),
                  set.closedThrough.isNull() ? plat::Variant::null()
                                             : plat::Variant::dateTime(double(set.closedThrough.toLongLong())),
                  plat::Variant(set.mayClose ? QStringLiteral("1") : QStringLiteral("0"))});
        // With sets 1 and 3 and portfolios of sets 1, 1 and 3, the first pass writes two rows and
        // stops at the third, which waits for set 3. The comparison is "<=" so that a portfolio
        // whose set is missing from the list is stepped over; with "==" it would block all
        // portfolios after it.
        while (moreCombis && combis.value(0).toLongLong() <= set.id) {
            if (combis.value(0).toLongLong() == set.id)
                w.addRow({plat::Variant(combis.value(1).toString()), plat::Variant(setCode),
                          plat::Variant(combis.value(2).toString()), plat::Variant(3), plat::Variant::null(),
                          plat::Variant::null()});
            moreCombis = combis.next();
        }
    }
    return {w.finish(), {}};
}

// --- "Get_HrZtList1" ---------------------------------------------------------------------

ServiceAnswer AccountMethods::receivingAccountSets(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    // The giving set is required here, unlike in accountListUser: with 0 the condition below would
    // exclude nothing and offer every set of the user.
    if (fundId == 0)
        throw ServiceError(QStringLiteral("请指定划出账套"));
    m_session.usableAccountSet(fundId, QStringLiteral("划出账套"));

    // A user assigned sets 1, 2 and 5 who transfers out of 2 is offered 1 and 5; a set cannot
    // receive from itself.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT a.l_id, a.vc_name FROM account_sets a JOIN user_account_sets u ON u.l_fund = a.l_id"
        " WHERE u.l_user = ? AND a.l_id <> ? ORDER BY a.l_id"));
    Database::exec(q, {m_session.userId(), fundId});
    plat::RowsetXmlWriter w({field("L_ID", plat::FieldType::Int32, -1, false),
                             field("VC_NAME", plat::FieldType::Text, 100)});
    // A user with no other set gets an answer with the fields and no rows, not an error.
    while (q.next())
        w.addRow({plat::Variant(q.value(0).toInt()), plat::Variant(q.value(1).toString())});
    return {w.finish(), {}};
}

} // namespace fundhost
