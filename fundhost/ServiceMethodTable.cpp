// The business methods, one row each: the table ServiceMethods.h describes.
#include "fundhost/ServiceMethods.h"

#include "fundhost/AccountMethods.h"
#include "fundhost/ClosingMethods.h"
#include "fundhost/HoldingsMethods.h"
#include "fundhost/JournalMethods.h"
#include "fundhost/RedEntryMethod.h"
#include "fundhost/ReversalMethod.h"
#include "fundhost/TransferMethod.h"
#include "fundhost/ValuationMethod.h"

namespace fundhost {

namespace {

// "CombiCC_record" writes too, but on read-only books (as on a closed day) lists a day as it
// was generated (HoldingsMethods.cpp).
const ServiceMethod kMethods[] = {
    {"Account_List_User1",
     [](const ServiceSession &s, const QString &p) { return AccountMethods(s).accountListUser(p); },
     nullptr, nullptr,
     "<ModuleInfo ... FundID=\"ID\"/>",
     "账套及其投资组合的树形列表（FundID 为 0 时为全部账套）：VC_CODE、VC_SJCODE、VC_NAME、VC_ZTLX，"
     "账套行另有 d_jzrq（结账至该日，未结账为空）和 c_jzqx（用户有结账权限为 1）。",
     "the account sets, each followed by its portfolios (FundID 0: every set): VC_CODE, VC_SJCODE, "
     "VC_NAME, VC_ZTLX; a set's row also gives d_jzrq (the day its books are closed up to, empty "
     "while open) and c_jzqx (1 when the user has the closing right)."},
    {"CombiCC_record",
     [](const ServiceSession &s, const QString &p) { return HoldingsMethods(s).generateHoldings(p); },
     nullptr, nullptr,
     "FundID, CombiID, ywrq (day number)",
     "生成投资组合在业务日期的持仓；已调出的日期不再重新生成，已结账的日期按已生成的列出。",
     "generates the portfolio's holdings of the business day; a day already transferred is not "
     "generated again, and a closed day lists as it was generated."},
    {"CombiCC_List",
     [](const ServiceSession &s, const QString &p) { return HoldingsMethods(s).listHoldings(p); },
     nullptr, nullptr,
     "FundID, CombiID, YWRQ (yyyy-MM-dd)",
     "列出投资组合在业务日期的持仓（l_id、vc_zqdm、EN_QUANTITY、en_ybcb 等，c_finish 为 1 表示已调出）。",
     "lists the portfolio's holdings of the business day (l_id, vc_zqdm, EN_QUANTITY, en_ybcb and "
     "more; c_finish 1 marks a transferred line)."},
    {"Get_HrZtList1",
     [](const ServiceSession &s, const QString &p) { return AccountMethods(s).receivingAccountSets(p); },
     nullptr, nullptr,
     "<ModuleInfo ... FundID=\"ID\"/>",
     "可接收调出的账套：L_ID、VC_NAME。", "the account sets that can receive a transfer: L_ID, VC_NAME."},
    {"CombiCC_ZC",
     [](const ServiceSession &s, const QString &p) { return TransferMethod(s).transferHoldings(p); },
     "调出持仓", "调出",
     "FundID_ZC, CombiID, FundID_ZR, a_l_jgtype (1 market value, 2 cost), ywrq",
     "把投资组合在业务日期的持仓调出到另一账套的同代码组合，按市值（1）或按成本（2），并记入调出记录。",
     "transfers the portfolio's holdings of the business day into the portfolio of the same code "
     "in another account set, at market value (1) or at cost (2), and journals the transfer."},
    {"CombiZC_List",
     [](const ServiceSession &s, const QString &p) { return JournalMethods(s).listTransfers(p); },
     nullptr, nullptr,
     "FundID (0: all the user's), BeginDate, EndDate (day numbers)",
     "列出业务日期范围内的调出记录（状态：未复核、已复核、已撤销）。",
     "lists the journal's transfers of those business days (state: made, verified, reversed)."},
    {"CombiZC_Lines",
     [](const ServiceSession &s, const QString &p) { return JournalMethods(s).transferLines(p); },
     nullptr, nullptr,
     "TransferID", "列出一笔调出的明细行。", "lists a transfer's lines."},
    {"CombiZC_Verify",
     [](const ServiceSession &s, const QString &p) { return JournalMethods(s).verifyTransfer(p); },
     "复核", "复核",
     "TransferID", "复核一笔调出；复核人不能是制单人。",
     "verifies a transfer; the verifier must not be its maker."},
    {"CombiZC_UnVerify",
     [](const ServiceSession &s, const QString &p) { return JournalMethods(s).unVerifyTransfer(p); },
     "取消复核", "取消复核",
     "TransferID, Reason (optional)", "取消一笔调出的复核；操作人不能是制单人。原复核留在处理历史中。",
     "takes a transfer's check back; not by its maker. The check stays in the transfer's history."},
    {"CombiZC_Undo",
     [](const ServiceSession &s, const QString &p) { return ReversalMethod(s).undoTransfer(p); },
     "撤销调出", "撤销",
     "TransferID, Reason (optional)",
     "撤销一笔未复核的调出：两个账套的台账恢复原状，当日持仓恢复为未调整；其后的调出用到了它记账后的持仓时不能撤销，须先撤销那笔调出。",
     "reverses a transfer not yet verified: both account sets' ledgers are as before and the day's "
     "holdings list as not adjusted again; refused, naming it, while a later transfer used what it "
     "booked (reverse that one first)."},
    {"CombiZC_Events",
     [](const ServiceSession &s, const QString &p) { return JournalMethods(s).transferEvents(p); },
     nullptr, nullptr,
     "TransferID (or FundID)",
     "一笔调出的处理历史（调出、复核、取消复核、撤销、红字冲销）：时间、用户、原状态、新状态、原因；"
     "给 FundID 时为该账套的结账和反结账。历史只增不改，每条以哈希与前一条相连（--check-journal 检查）。",
     "a transfer's history (made, verified, check cancelled, reversed, red-reversed): time, user, the "
     "state before and after, the reason given; with FundID, the account set's closings and "
     "reopenings. The history is only ever added to, each event linked to the one before by a hash "
     "(checked by --check-journal)."},
    {"CombiZC_Reverse",
     [](const ServiceSession &s, const QString &p) { return RedEntryMethod(s).reverseTransfer(p); },
     "红字冲销", "红字冲销",
     "TransferID, ywrq (day number), Reason (optional)",
     "红字冲销一笔已复核（或在已结账期间）的调出：在 ywrq（两个账套都未结账的日期）记一笔相同明细、相反金额的冲销调出，"
     "自该日起两个账套的持仓如同没有原调出，之前的日期不变；原调出标为已冲销并保留。冲销调出须由另一位用户复核；"
     "划入组合已不再持有需调回的证券时拒绝，并列出证券。",
     "takes back a verified transfer (or one in a closed period) by a red entry on ywrq, a day open "
     "in both account sets: the same lines with the opposite amounts, so that from that day on both "
     "sets hold what they would without the original, the days before unchanged; the original is "
     "marked 已冲销 and stays listed. The red entry is verified by another user like any transfer; "
     "refused, naming the securities, while the receiving portfolio no longer holds what it would "
     "take back."},
    {"Account_Close",
     [](const ServiceSession &s, const QString &p) { return ClosingMethods(s).closeBooks(p); },
     "结账", "结账",
     "FundID, CloseDate (day number), Reason (optional)",
     "结账：账套的账簿结账至 CloseDate（含该日），此后该日及以前不能调出、生成、复核、取消复核或撤销；"
     "须有该账套的结账权限；该期间有未复核的调出时拒绝，并列出调出。",
     "closes the account set's books up to and including CloseDate: no transfer, generating, check, "
     "cancelled check or reversal dated on or before it any more. Needs the closing right for the "
     "set; refused, naming them, while transfers of the period are unverified."},
    {"Account_Reopen",
     [](const ServiceSession &s, const QString &p) { return ClosingMethods(s).reopenBooks(p); },
     "反结账", "反结账",
     "FundID, CloseDate (optional: day number, 0 or none for none), Reason (optional)",
     "反结账：结账日期回到更早的 CloseDate，或不给时取消全部结账；须有该账套的结账权限。",
     "reopens the account set's books back to an earlier CloseDate, or entirely without one; needs "
     "the closing right for the set."},
    {"Valuation_List",
     [](const ServiceSession &s, const QString &p) { return ValuationMethod(s).listValuation(p); },
     nullptr, nullptr,
     "FundID, CombiID (empty: every portfolio of the set), ywrq (day number)",
     "持仓估值表：按当日台账和收盘价列出每只证券的数量、成本、市价、市值、估值增值和占比（无收盘价的标“无行情”，按成本计），"
     "附投资类型小计、组合小计和各币种合计（l_hjlx 为 0 明细、1 投资类型小计、2 组合小计、3 合计）。",
     "the holdings valuation table: per security the quantity, cost, closing price, market value, "
     "gain and shares of the portfolio as the ledger holds them on the day (without a closing "
     "price marked 无行情 and carried at cost), with subtotals per investment type and portfolio and "
     "totals per currency (l_hjlx 0 holding, 1 type subtotal, 2 portfolio subtotal, 3 total)."},
};
} // namespace

// The span points straight at kMethods: nothing is copied, and it stays valid after the call
// because the array has static storage. The rows are const, so several threads may read them
// together without a lock. Callers get the rows in the order written above, so moving a row moves
// it in whatever lists the table, while a lookup by name does not depend on the order as long as
// the names are unique. A row found through findServiceMethod is the same object as the one in
// this span, not a second copy.
std::span<const ServiceMethod> serviceMethods()
{
    // The array converts to a span that takes its length from the array type, so a row added above
    // is counted without a number to keep in step. This holds only while kMethods is an array: a
    // bare pointer would have no length to pass on.
    return kMethods;
}

// Compares the name with the rows from the top and stops at the first match. For "CombiCC_ZC" it
// passes Account_List_User1, CombiCC_record, CombiCC_List and Get_HrZtList1 and returns the
// address of the fifth row. The pointer leads into the static table, so the caller may keep it and
// must not delete it. It has to be tested before run is called through it, because an unknown name
// gives nullptr. An empty name matches no row, since each row has a name. The table is short
// enough for a plain scan, with no index to keep up to date.
const ServiceMethod *findServiceMethod(QStringView name)
{
    // The row must be taken by reference: the address returned below is then that of the table's
    // own element, where a copy would be gone once the function returns. Names have to be unique,
    // which nothing here checks. With two rows of one name the scan would always stop at the upper
    // one, and the lower one would still be listed by serviceMethods() but could never be found by
    // name.
    for (const ServiceMethod &m : kMethods) {
        // The comparison covers the whole name and is case-sensitive: "combicc_zc" or "CombiCC_ZC"
        // with a trailing space finds nothing. The view wraps the row's char pointer, so no
        // QString is built for each row. It reads one byte as one character, which is right for
        // the plain ASCII names in the table; a name with Chinese characters, stored as several
        // bytes each in UTF-8, would not match here, so names must stay ASCII even though the zh
        // texts beside them are not.
        if (name == QLatin1StringView(m.name))
            return &m;
    }
    // A name outside the table is an ordinary result here, not an exception; how to refuse it is
    // left to the caller, which knows what was asked.
    return nullptr;
}

} // namespace fundhost
