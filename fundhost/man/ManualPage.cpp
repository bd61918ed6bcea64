// fundhost-manual: finishes a manual page from its template (already configured by CMake).
// fundhost-call's pages get the synopsis and options from the program's own table
// (fundhost/CallOptions.h) and the methods and dictionaries from the services' own lists; a
// method without a description here, or a description of a method the services do not
// have, fails the build, so the page always lists exactly what the program answers. Chinese
// pages get break points between Chinese characters, which troff cannot break by itself,
// and their source lines join without a space.
//
//   fundhost-manual zh|en TEMPLATE OUTPUT
//
// The template's lines '.\" generated: synopsis' (options, methods, dictionaries) are
// replaced by the generated lines.

#include "fundhost/CallOptions.h"
#include "fundhost/FundServices.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

struct Method {
    const char *name;
    const char *parameters; // the parameter text's attributes
    const char *zh;
    const char *en;
};

const Method kMethods[] = {
    {"Account_List_User1", "<ModuleInfo ... FundID=\"ID\"/>",
     "账套及其投资组合的树形列表（FundID 为 0 时为全部账套）：VC_CODE、VC_SJCODE、VC_NAME、VC_ZTLX。",
     "the account sets, each followed by its portfolios (FundID 0: every set): VC_CODE, VC_SJCODE, "
     "VC_NAME, VC_ZTLX."},
    {"CombiCC_record", "FundID, CombiID, ywrq (day number)",
     "生成投资组合在业务日期的持仓；已调出的日期不再重新生成。",
     "generates the portfolio's holdings of the business day; a day already transferred is not "
     "generated again."},
    {"CombiCC_List", "FundID, CombiID, YWRQ (yyyy-MM-dd)",
     "列出投资组合在业务日期的持仓（l_id、vc_zqdm、EN_QUANTITY、en_ybcb 等，c_finish 为 1 表示已调出）。",
     "lists the portfolio's holdings of the business day (l_id, vc_zqdm, EN_QUANTITY, en_ybcb and "
     "more; c_finish 1 marks a transferred line)."},
    {"Get_HrZtList1", "<ModuleInfo ... FundID=\"ID\"/>",
     "可接收调出的账套：L_ID、VC_NAME。", "the account sets that can receive a transfer: L_ID, VC_NAME."},
    {"CombiCC_ZC", "FundID_ZC, CombiID, FundID_ZR, a_l_jgtype (1 market value, 2 cost), ywrq",
     "把投资组合在业务日期的持仓调出到另一账套的同代码组合，按市值（1）或按成本（2），并记入调出记录。",
     "transfers the portfolio's holdings of the business day into the portfolio of the same code "
     "in another account set, at market value (1) or at cost (2), and journals the transfer."},
    {"CombiZC_List", "FundID (0: all the user's), BeginDate, EndDate (day numbers)",
     "列出业务日期范围内的调出记录（状态：未复核、已复核、已撤销）。",
     "lists the journal's transfers of those business days (state: made, verified, reversed)."},
    {"CombiZC_Lines", "TransferID", "列出一笔调出的明细行。", "lists a transfer's lines."},
    {"CombiZC_Verify", "TransferID", "复核一笔调出；复核人不能是制单人。",
     "verifies a transfer; the verifier must not be its maker."},
    {"CombiZC_UnVerify", "TransferID, Reason (optional)", "取消一笔调出的复核；操作人不能是制单人。原复核留在处理历史中。",
     "takes a transfer's check back; not by its maker. The check stays in the transfer's history."},
    {"CombiZC_Undo", "TransferID, Reason (optional)",
     "撤销一笔未复核的调出：两个账套的台账恢复原状，当日持仓恢复为未调整；其后的调出用到了它记账后的持仓时不能撤销，须先撤销那笔调出。",
     "reverses a transfer not yet verified: both account sets' ledgers are as before and the day's "
     "holdings list as not adjusted again; refused, naming it, while a later transfer used what it "
     "booked (reverse that one first)."},
    {"CombiZC_Events", "TransferID",
     "一笔调出的处理历史（调出、复核、取消复核、撤销）：时间、用户、原状态、新状态、原因；历史只增不改。",
     "a transfer's history (made, verified, check cancelled, reversed): time, user, the state before "
     "and after, the reason given; the history is only ever added to."},
    {"Valuation_List", "FundID, CombiID (empty: every portfolio of the set), ywrq (day number)",
     "持仓估值表：按当日台账和收盘价列出每只证券的数量、成本、市价、市值、估值增值和占比（无收盘价的标“无行情”，按成本计），"
     "附投资类型小计、组合小计和各币种合计（l_hjlx 为 0 明细、1 投资类型小计、2 组合小计、3 合计）。",
     "the holdings valuation table: per security the quantity, cost, closing price, market value, "
     "gain and shares of the portfolio as the ledger holds them on the day (without a closing "
     "price marked 无行情 and carried at cost), with subtotals per investment type and portfolio and "
     "totals per currency (l_hjlx 0 holding, 1 type subtotal, 2 portfolio subtotal, 3 total)."},
};

// Text for a troff line: backslashes escaped, and a leading dot or quote kept as text.
QString roff(const QString &text)
{
    QString s = text;
    s.replace(u'\\', QLatin1String("\\e"));
    if (s.startsWith(u'.') || s.startsWith(u'\''))
        s.prepend(QLatin1String("\\&"));
    return s;
}

// An option or a method name in bold, its hyphens as hyphens for copying and searching.
QString bold(const QString &name)
{
    QString s = roff(name);
    s.replace(u'-', QLatin1String("\\-"));
    return QStringLiteral("\\fB") + s + QStringLiteral("\\fR");
}

QStringList synopsis()
{
    QStringList lines;
    for (const char *line : fundhost::call::kSynopsis) {
        lines << QStringLiteral(".br") << bold(QStringLiteral("fundhost-call")) + u' '
                                               + roff(QString::fromLatin1(line)).replace(u'-', QLatin1String("\\-"));
    }
    lines.removeFirst(); // no break before the first
    return lines;
}

QStringList options(bool zh)
{
    QStringList lines;
    for (const fundhost::call::Option &o : fundhost::call::kOptions) {
        QString head = bold(QString::fromLatin1(o.name));
        if (o.argument)
            head += QStringLiteral(" \\fI") + QString::fromLatin1(o.argument) + QStringLiteral("\\fR");
        lines << QStringLiteral(".TP") << head << roff(QString::fromUtf8(zh ? o.zh : o.en));
    }
    return lines;
}

bool methods(bool zh, QStringList &lines)
{
    const QStringList names = fundhost::FundServices::methodNames();
    QSet<QString> described;
    for (const Method &m : kMethods)
        described.insert(QString::fromLatin1(m.name));
    bool ok = true;
    for (const QString &name : names) {
        if (!described.contains(name)) {
            std::fprintf(stderr, "fundhost-manual: no description of method %s\n", qPrintable(name));
            ok = false;
        }
    }
    for (const Method &m : kMethods) {
        const QString name = QString::fromLatin1(m.name);
        if (!names.contains(name)) {
            std::fprintf(stderr, "fundhost-manual: the services have no method %s\n", m.name);
            ok = false;
        }
    }
    // In the services' own order.
    for (const QString &name : names) {
        for (const Method &m : kMethods) {
            if (name != QLatin1String(m.name))
                continue;
            lines << QStringLiteral(".TP") << bold(name) + QStringLiteral(" \\fI") + roff(QString::fromUtf8(m.parameters))
                                                   + QStringLiteral("\\fR")
                  << roff(QString::fromUtf8(zh ? m.zh : m.en));
        }
    }
    return ok;
}

bool isChinese(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// A troff break point (\:) after every Chinese character that another character follows
// directly; comments stay as they are.
QString withBreakPoints(const QString &line)
{
    if (line.startsWith(QLatin1String(".\\\"")))
        return line;
    const QList<uint> chars = line.toUcs4();
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[i]), 1);
        if (isChinese(chars[i]) && i + 1 < chars.size() && chars[i + 1] != u' ')
            out += QLatin1String("\\:");
    }
    return out;
}

QStringList dictionaries()
{
    QStringList lines;
    for (const QString &name : fundhost::FundServices::dictionaryNames())
        lines << QStringLiteral(".IP \\(bu 2") << roff(name);
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "zh") != 0 && std::strcmp(argv[1], "en") != 0)) {
        std::fprintf(stderr, "usage: fundhost-manual zh|en TEMPLATE OUTPUT\n");
        return 2;
    }
    const bool zh = std::strcmp(argv[1], "zh") == 0;
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "fundhost-manual: %s: %s\n", argv[2], qPrintable(in.errorString()));
        return 1;
    }
    QStringList methodLines;
    if (!methods(zh, methodLines))
        return 1;

    QStringList page;
    const QString marker = QStringLiteral(".\\\" generated: ");
    for (const QString &line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        if (line == marker + QLatin1String("synopsis"))
            page << synopsis();
        else if (line == marker + QLatin1String("options"))
            page << options(zh);
        else if (line == marker + QLatin1String("methods"))
            page << methodLines;
        else if (line == marker + QLatin1String("dictionaries"))
            page << dictionaries();
        else
            page << line;
    }
    if (zh) {
        for (qsizetype i = 0; i < page.size(); ++i) {
            // A line break between Chinese texts is no space: the next line joins on.
            const bool joins = i + 1 < page.size() && !page[i].startsWith(u'.') && !page[i].isEmpty()
                && isChinese(page[i].back().unicode()) && !page[i + 1].startsWith(u'.') && !page[i + 1].isEmpty();
            page[i] = withBreakPoints(page[i]);
            if (joins)
                page[i] += QLatin1String("\\c");
        }
    }

    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(page.join(u'\n').toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "fundhost-manual: %s: %s\n", argv[3], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
