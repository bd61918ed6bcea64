// The transfer journal: listing the entries, their lines and their history, and the second
// person's check ("CombiZC_List", "CombiZC_Lines", "CombiZC_Events", "CombiZC_Verify",
// "CombiZC_UnVerify"). The reversal is ReversalMethod.cpp, the red entry RedEntryMethod.cpp.
// No check changes in a closed period.
//
// An entry is made ('0'), verified ('1') by a user other than its maker, or reversed ('2').
// The listing's 状态 (L_XGBZ) gives 1 for a made entry and 3 for a reversed one, neither of
// which a second person has checked, and 0 for a verified one.

#include "fundhost/JournalMethods.h"

#include "fundhost/Answers.h"
#include "fundhost/JournalEvents.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"
#include "fundhost/PostingPeriods.h"
#include "fundhost/ServiceMethods.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace fundhost {

namespace {

// NULL or empty text gives Null. Text that does not parse as a time is passed on as it stands, so
// the user still sees what is stored.
plat::Variant timeValue(const QVariant &text)
{
    if (text.isNull() || text.toString().isEmpty())
        return plat::Variant::null();
    const QDateTime t = QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? plat::Variant::dateTime(t) : plat::Variant(text.toString());
}

plat::Variant textOrNull(const QVariant &v)
{
    return v.isNull() ? plat::Variant::null() : plat::Variant(v.toString());
}

// Characters other than '1' and '2' count as made, as in stateText, so the code and the caption of
// a row agree.
int statusCode(QChar state)
{
    return state == u'1' ? 0 : state == u'2' ? 3 : 1;
}

QString stateText(QChar state)
{
    return state == u'1' ? QStringLiteral("已复核") : state == u'2' ? QStringLiteral("已撤销") : QStringLiteral("未复核");
}

// Joins id and name with an underscore: id 7 and name "A" give "7_A".
QString setText(const QVariant &id, const QVariant &name)
{
    return QStringLiteral("%1_%2").arg(id.toString(), name.toString());
}

// The lines of one entry: a live one's refer to their holdings, a reversed one keeps its own,
// and a red entry has its own (negative) ones.
const QString kAllLines = QStringLiteral(
    "(SELECT l.l_transfer, l.l_holding, l.l_security, h.en_quantity, h.en_cost, h.en_interest, h.en_int_adjust,"
    " h.en_fv_change, l.en_value FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding"
    " UNION ALL SELECT r.l_transfer, r.l_holding, r.l_security, r.en_quantity, r.en_cost, r.en_interest,"
    " r.en_int_adjust, r.en_fv_change, r.en_value FROM reversed_lines r"
    " UNION ALL SELECT r.l_transfer, r.l_holding, r.l_security, r.en_quantity, r.en_cost, r.en_interest,"
    " r.en_int_adjust, r.en_fv_change, r.en_value FROM red_lines r)");

// What ties a red entry and the entry it takes back, for the journal's 冲销 column.
QString redLinkText(const QVariant &reverses, const QVariant &reversedBy)
{
    // Empty when the entry has no link in either direction; if both are set, both texts appear,
    // separated by "；".
    QStringList parts;
    if (!reverses.isNull())
        parts << QStringLiteral("红字冲销调出 %1").arg(reverses.toLongLong());
    if (!reversedBy.isNull())
        parts << QStringLiteral("已由调出 %1 红字冲销").arg(reversedBy.toLongLong());
    return parts.join(QStringLiteral("；"));
}

} // namespace

// --- "CombiZC_List" ----------------------------------------------------------------------

ServiceAnswer JournalMethods::listTransfers(const QString &param)
{
    // Works in two passes with the same filter: first the sums per transfer and currency are
    // collected into `totals`, then the transfers are read and each row is completed from that
    // map. The sums have to come first because the currencies found decide which columns the
    // rowset has.
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const qint64 begin = p.dayNumber("BeginDate");
    const qint64 end = p.dayNumber("EndDate");
    if (begin > end)
        throw ServiceError(QStringLiteral("业务日期范围无效：起始日期 %1 晚于截止日期 %2").arg(dayText(begin), dayText(end)));
    // Id 0 stands for no chosen account set, and the `? = 0` in the filter then lets either side
    // through. The EXISTS clause still limits the list to the user's own sets.
    if (fundId != 0)
        m_session.usableAccountSet(fundId, QStringLiteral("账套"));

    // The entries the user sees: those touching one of the user's account sets (and the
    // chosen one, when one is chosen).
    const QString visible = QStringLiteral(
        "t.l_date BETWEEN ? AND ? AND (? = 0 OR t.l_fund_from = ? OR t.l_fund_to = ?)"
        " AND EXISTS (SELECT 1 FROM user_account_sets u WHERE u.l_user = ?"
        " AND u.l_fund IN (t.l_fund_from, t.l_fund_to))");
    // Binds the six placeholders of `visible` in their order, the fund id three times. Both
    // queries embed that text and have no other placeholders, so a change to the filter must be
    // matched here.
    const auto bind = [&](QSqlQuery &q) { Database::exec(q, {begin, end, fundId, fundId, fundId, m_session.userId()}); };

    // One statement at a time: a server connection streams a single result set.
    QHash<qint64, QList<QPair<QString, qint64>>> totals;
    {
        // The listed entries first (by day), then their lines: what is asked, not every line
        // ever booked. A live entry's lines are in transfer_lines, a reversed one's apart.
        for (const char *lines : {"transfer_lines", "reversed_lines", "red_lines"}) {
            // A transfer with lines in two currencies yields two rows here, and so two pairs in
            // `totals`. The sum is cast to text so that it reads back as an integer whatever type
            // the database gives to SUM.
            QSqlQuery q = m_db.prepare(QStringLiteral(
                "SELECT t.l_id, s.vc_jsbz, CAST(SUM(l.en_value) AS TEXT) FROM transfers t"
                " JOIN %1 l ON l.l_transfer = t.l_id JOIN securities s ON s.l_id = l.l_security"
                " WHERE %2 GROUP BY t.l_id, s.vc_jsbz")
                                            .arg(QLatin1String(lines), visible));
            bind(q);
            while (q.next())
                totals[q.value(0).toLongLong()].append({q.value(1).toString(), q.value(2).toString().toLongLong()});
        }
    }

    // The columns are read by position below, so a new one belongs at the end or the indices
    // shift. Verifier, undoer and linked entry are LEFT JOINs because many transfers lack them,
    // and an inner join would drop those rows. The link `lk` works in both directions: a red entry
    // gets the day of the entry it takes back, and that entry gets the day of its red one.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT t.l_id, t.c_state, t.l_date, t.l_fund_from, af.vc_name, t.l_fund_to, ar.vc_name, c.vc_code, c.vc_name,"
        " t.l_price_mode, t.l_lines, t.en_value, um.vc_code, t.d_time, uv.vc_code, t.d_verify, uu.vc_code, t.d_undo,"
        " t.l_reverses, t.l_reversed_by, lk.l_date"
        " FROM transfers t JOIN account_sets af ON af.l_id = t.l_fund_from JOIN account_sets ar ON ar.l_id = t.l_fund_to"
        " JOIN portfolios c ON c.l_id = t.l_combi_from JOIN users um ON um.l_id = t.l_user"
        " LEFT JOIN users uv ON uv.l_id = t.l_verifier LEFT JOIN users uu ON uu.l_id = t.l_undoer"
        " LEFT JOIN transfers lk ON lk.l_id = COALESCE(t.l_reverses, t.l_reversed_by)"
        " WHERE %1 ORDER BY t.l_id")
                                    .arg(visible));
    bind(q);

    // 金额合计 also as numbers, one field per currency ("en_hj_CNY"), so that the list's
    // totals and its export add them up; a transfer without that currency has Null.
    QStringList currencies;
    // Collects each currency once over the listed transfers. QHash iterates in no fixed order, so
    // without the sort below the columns could change places between two calls.
    for (const auto &perTransfer : std::as_const(totals))
        for (const auto &[currency, units] : perTransfer)
            if (!currencies.contains(currency))
                currencies.append(currency);
    std::sort(currencies.begin(), currencies.end(), currencyBefore);

    using plat::FieldType;
    // These 24 fields and the values of `row` below correspond by position; a field added to one
    // must be added at the same place in the other. The currency fields follow them in the order
    // of `currencies`.
    QList<plat::FieldInfo> fields{
        field("l_id", FieldType::Int64, -1, false),
        field("L_XGBZ", FieldType::Int32, -1, false),
        field("d_ywrq", FieldType::DateTime),
        field("l_fund_zc", FieldType::Int32),
        field("vc_fund_zc", FieldType::Text, 120),
        field("vc_zhbm", FieldType::Text, 40),
        field("vc_zhmc", FieldType::Text, 100),
        field("l_fund_zr", FieldType::Int32),
        field("vc_fund_zr", FieldType::Text, 120),
        field("l_jgtype", FieldType::Int32),
        field("l_lines", FieldType::Int32),
        field("en_value", FieldType::Numeric),
        field("vc_hj", FieldType::Text, 200),
        field("vc_zt", FieldType::Text, 10),
        field("VC_MAKER", FieldType::Text, 40),
        field("d_make", FieldType::DateTime),
        field("VC_FHR", FieldType::Text, 40),
        field("d_verify", FieldType::DateTime),
        field("VC_CXR", FieldType::Text, 40),
        field("d_undo", FieldType::DateTime),
        // A red entry names the entry it takes back; that entry names its live red entry.
        field("l_reverses", FieldType::Int64),
        field("l_reversed_by", FieldType::Int64),
        field("vc_cx", FieldType::Text, 40),
        field("d_cx_ywrq", FieldType::DateTime), // the business day of the entry it is linked to
    };
    for (const QString &currency : std::as_const(currencies))
        fields.append({QStringLiteral("en_hj_") + currency, FieldType::Numeric, 19, 4});
    plat::RowsetXmlWriter w(fields);
    QList<plat::Variant> row;
    while (q.next()) {
        // The state code and the caption can differ on purpose: a verified entry taken back by a
        // red one keeps code 0 from its c_state, while its caption reads 已冲销 because l_reversed_by
        // is set.
        const qint64 id = q.value(0).toLongLong();
        const QChar state = entryState(q.value(1));
        const QVariant reverses = q.value(18), reversedBy = q.value(19);
        const auto idOrNull = [](const QVariant &v) { return v.isNull() ? plat::Variant::null() : plat::Variant(v.toLongLong()); };
        // Assigning the whole list also drops the currency values appended for the previous
        // transfer.
        row = {
            plat::Variant(id),
            plat::Variant(statusCode(state)),
            plat::Variant::dateTime(double(q.value(2).toLongLong())),
            plat::Variant(q.value(3).toInt()),
            plat::Variant(setText(q.value(3), q.value(4))),
            plat::Variant(q.value(7).toString()),
            plat::Variant(q.value(8).toString()),
            plat::Variant(q.value(5).toInt()),
            plat::Variant(setText(q.value(5), q.value(6))),
            plat::Variant(q.value(9).toInt()),
            plat::Variant(q.value(10).toInt()),
            plat::Variant(amount(q.value(11).toLongLong())),
            plat::Variant(currencyTotalsText(totals.value(id))),
            plat::Variant(reversedBy.isNull() ? stateText(state) : QStringLiteral("已冲销")),
            plat::Variant(q.value(12).toString()),
            timeValue(q.value(13)),
            textOrNull(q.value(14)),
            timeValue(q.value(15)),
            textOrNull(q.value(16)),
            timeValue(q.value(17)),
            idOrNull(reverses),
            idOrNull(reversedBy),
            plat::Variant(redLinkText(reverses, reversedBy)),
            q.value(20).isNull() ? plat::Variant::null() : plat::Variant::dateTime(double(q.value(20).toLongLong())),
        };
        // With the columns CNY and USD, a transfer that has CNY lines alone gets its sum and then
        // a Null, not a zero. A value is appended for either outcome, which keeps the row as long
        // as the field list.
        const QList<QPair<QString, qint64>> own = totals.value(id);
        for (const QString &currency : std::as_const(currencies)) {
            const auto it = std::find_if(own.begin(), own.end(), [&](const auto &t) { return t.first == currency; });
            row.append(it == own.end() ? plat::Variant::null() : plat::Variant(amount(it->second)));
        }
        w.addRow(row);
    }
    return {w.finish(), {}};
}

// --- "CombiZC_Lines" ---------------------------------------------------------------------

ServiceAnswer JournalMethods::transferLines(const QString &param)
{
    const ParamText p(param);
    const qint64 id = p.integer("TransferID");
    // Refuses an unknown or foreign transfer before its lines are read; the query below filters by
    // transfer alone and does not look at the user.
    m_entries.requireReadable(id);

    // The union of the three line tables lets one query serve live, reversed and red entries. For
    // a live entry the quantity and cost figures come from the joined holding, while en_value
    // comes from the transfer line. The holding id as second sort key keeps several lines of one
    // security in a stable order.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT l.l_holding, s.vc_code, s.vc_name, s.l_sclb, s.l_tzlx, l.en_quantity, l.en_cost, l.en_interest,"
        " l.en_int_adjust, l.en_fv_change, l.en_value, s.vc_jsbz FROM %1 l JOIN securities s ON s.l_id = l.l_security"
        " WHERE l.l_transfer = ? ORDER BY s.vc_code, l.l_holding")
                                    .arg(kAllLines));
    Database::exec(q, {id});
    using plat::FieldType;
    plat::RowsetXmlWriter w({
        field("l_id", FieldType::Int64, -1, false),
        field("vc_zqdm", FieldType::Text, 20),
        field("vc_zqjc", FieldType::Text, 60),
        field("l_sclb", FieldType::Int32),
        field("l_tzlx", FieldType::Int32),
        field("EN_QUANTITY", FieldType::Numeric),
        field("en_ybcb", FieldType::Numeric),
        field("en_yblx", FieldType::Numeric),
        field("en_ybzyj", FieldType::Numeric),
        field("en_ybgzzz", FieldType::Numeric),
        field("en_value", FieldType::Numeric),
        field("vc_jsbz", FieldType::Text, 10),
    });
    while (q.next()) {
        // Twelve values in the order of the fields above; the count passed to addRow has to follow
        // when a column is added.
        const plat::Variant row[12] = {
            plat::Variant(q.value(0).toLongLong()),
            plat::Variant(q.value(1).toString()),
            plat::Variant(q.value(2).toString()),
            plat::Variant(q.value(3).toInt()),
            plat::Variant(q.value(4).toInt()),
            plat::Variant(amount(q.value(5).toLongLong())),
            plat::Variant(amount(q.value(6).toLongLong())),
            plat::Variant(amount(q.value(7).toLongLong())),
            plat::Variant(amount(q.value(8).toLongLong())),
            plat::Variant(amount(q.value(9).toLongLong())),
            plat::Variant(amount(q.value(10).toLongLong())),
            plat::Variant(q.value(11).toString()),
        };
        w.addRow(row, 12);
    }
    return {w.finish(), {}};
}

// --- "CombiZC_Verify", "CombiZC_UnVerify" ------------------------------------------------

ServiceAnswer JournalMethods::verifyTransfer(const QString &param)
{
    // Opened before the entry is read, because the row locks taken by entry() last as long as the
    // transaction. The checks below therefore judge a state that a concurrent writer cannot change
    // before the commit on PostgreSQL.
    WriteTransaction tx(m_db);
    const JournalEntry e = m_entries.entry(param, true);
    // Both account sets must be open on the entry's own business day, not on today's. The test
    // runs after the locks are taken.
    requireOpenForPostings(m_db, {e.from.id, e.to.id}, e.day, QStringLiteral("复核调出 %1（%2）").arg(e.id).arg(dayText(e.day)));
    if (e.state == u'1')
        throw ServiceError(QStringLiteral("调出 %1 已由%2复核").arg(e.id).arg(e.verifierName));
    if (e.state == u'2')
        throw ServiceError(QStringLiteral("调出 %1 已撤销，不能复核").arg(e.id));
    // The second person's rule: the user who made the transfer cannot also verify it.
    if (e.maker == m_session.userId())
        throw ServiceError(QStringLiteral("调出 %1 由您本人（%2）调出，须由另一位用户复核").arg(e.id).arg(m_session.userName()));
    // The condition on c_state repeats the check in the statement itself. If the entry is no
    // longer in state '0', no row is updated, and the affected count turns that into an error
    // instead of a second verification.
    QSqlQuery u = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET c_state = '1', l_verifier = ?, d_verify = ? WHERE l_id = ? AND c_state = '0'"));
    Database::exec(u, {m_session.userId(), m_entries.now(), e.id});
    if (u.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    // Written before the commit, so that the new state and its event are stored together or not at
    // all. The reason stays empty, as verifying asks for none.
    journal::appendEvent(m_db, {e.id, QStringLiteral("CombiZC_Verify"), journal::kMade, journal::kVerified, m_session.userId(), {}});
    tx.commit();
    return {{}, QStringLiteral("已复核调出 %1").arg(e.id)};
}

ServiceAnswer JournalMethods::unVerifyTransfer(const QString &param)
{
    // Read before the transaction begins, so an overlong reason is refused without taking a lock.
    const QString reason = JournalEntries::reasonOf(param);
    WriteTransaction tx(m_db);
    const JournalEntry e = m_entries.entry(param, true);
    requireOpenForPostings(m_db, {e.from.id, e.to.id}, e.day,
                           QStringLiteral("取消调出 %1（%2）的复核").arg(e.id).arg(dayText(e.day)));
    // The refusals run from state to person, so the user learns first what is wrong with the entry
    // itself: not verified yet, taken back by a red entry, reversed, and last that the user is its
    // maker.
    if (e.state == u'0')
        throw ServiceError(QStringLiteral("调出 %1 尚未复核").arg(e.id));
    // Its check stands while a red entry takes it back: the pair reads as booked.
    if (e.reversedBy != 0)
        throw ServiceError(QStringLiteral("调出 %1 已由调出 %2 红字冲销，不能取消复核").arg(e.id).arg(e.reversedBy));
    if (e.state == u'2')
        throw ServiceError(QStringLiteral("调出 %1 已撤销").arg(e.id));
    // The maker could otherwise withdraw the second person's check and reverse alone.
    if (e.maker == m_session.userId())
        throw ServiceError(QStringLiteral("调出 %1 由您本人（%2）调出，不能取消其复核").arg(e.id).arg(m_session.userName()));
    // The entry reads unverified again; its history keeps who verified it and when.
    QSqlQuery u = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET c_state = '0', l_verifier = NULL, d_verify = NULL WHERE l_id = ? AND c_state = '1'"));
    // As in verifyTransfer, an affected count other than 1 means that the entry had left state '1'
    // in the meantime, and nothing is committed.
    Database::exec(u, {e.id});
    if (u.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    // Clearing l_verifier and d_verify removes the check from the entry's row, so this event
    // records who withdrew it and why.
    journal::appendEvent(m_db, {e.id, QStringLiteral("CombiZC_UnVerify"), journal::kVerified, journal::kMade, m_session.userId(), reason});
    tx.commit();
    return {{}, QStringLiteral("已取消调出 %1 的复核").arg(e.id)};
}

namespace {

// What the history calls the change a method made.
QString actionCaption(const QString &method)
{
    // Falls back to the method's own name when the method is not found or has no action text, so
    // that an event is listed with a caption either way.
    const ServiceMethod *m = findServiceMethod(method);
    return m && m->action ? QString::fromUtf8(m->action) : method;
}

plat::Variant eventTime(const QString &text)
{
    // appendEvent writes times with milliseconds, so that form is tried first; text with whole
    // seconds is accepted as well, and anything else is shown as stored.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? plat::Variant::dateTime(t) : plat::Variant(text);
}

} // namespace

// --- "CombiZC_Events" --------------------------------------------------------------------

ServiceAnswer JournalMethods::transferEvents(const QString &param)
{
    // The account set's history is chosen when FundID comes without TransferID. If both are given,
    // the transfer wins; if neither is, the call goes on to ask for TransferID.
    const ParamText p(param);
    // An entry's events, or (FundID) the account set's own: its closings and reopenings.
    const bool ofSet = p.text("FundID").has_value() && !p.text("TransferID").has_value();
    // Holds an account set's id or a transfer's id, depending on `ofSet`; the query's single
    // placeholder and the two id columns of each row follow that choice. Each branch checks the
    // user's access in its own way before the query runs.
    qint64 id = 0;
    if (ofSet) {
        id = m_session.usableAccountSet(p.accountSetId("FundID"), QStringLiteral("账套")).id;
    } else {
        id = p.integer("TransferID");
        m_entries.requireReadable(id);
    }

    // Sorted by event number rather than by time, which is the order of the hash chain and stays
    // correct if the server's clock is set back.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT e.l_id, e.d_time, u.vc_code, u.vc_name, e.vc_method, e.vc_from, e.vc_to, e.vc_reason"
        " FROM journal_events e JOIN users u ON u.l_id = e.l_user WHERE %1 ORDER BY e.l_id")
                                   .arg(ofSet ? QStringLiteral("e.l_fund = ? AND e.l_transfer IS NULL")
                                              : QStringLiteral("e.l_transfer = ?")));
    Database::exec(q, {id});
    using plat::FieldType;
    plat::RowsetXmlWriter w({
        field("l_id", FieldType::Int64, -1, false),
        field("l_transfer", FieldType::Int64),
        field("d_time", FieldType::DateTime),
        field("VC_USER", FieldType::Text, 40),
        field("vc_user_name", FieldType::Text, 60),
        field("vc_method", FieldType::Text, 40),
        field("vc_action", FieldType::Text, 20),
        field("vc_from", FieldType::Text, 10),
        field("vc_to", FieldType::Text, 10),
        field("vc_reason", FieldType::Text, 500),
        field("l_fund", FieldType::Int64),
    });
    while (q.next()) {
        // A new entry's event has NULL as its former state. The row tests the column itself and
        // gives Null there, because stateCaption would return empty text.
        const QString from = q.value(5).toString();
        // Each row fills either l_transfer or l_fund and leaves the other Null, which tells the
        // reader whose history it is.
        const plat::Variant row[11] = {
            plat::Variant(q.value(0).toLongLong()),
            ofSet ? plat::Variant::null() : plat::Variant(id),
            eventTime(q.value(1).toString()),
            plat::Variant(q.value(2).toString()),
            plat::Variant(q.value(3).toString()),
            plat::Variant(q.value(4).toString()),
            plat::Variant(actionCaption(q.value(4).toString())),
            q.value(5).isNull() ? plat::Variant::null() : plat::Variant(journal::stateCaption(from)),
            plat::Variant(journal::stateCaption(q.value(6).toString())),
            q.value(7).isNull() ? plat::Variant::null() : plat::Variant(q.value(7).toString()),
            ofSet ? plat::Variant(id) : plat::Variant::null(),
        };
        w.addRow(row, 11);
    }
    return {w.finish(), {}};
}

} // namespace fundhost
