#include "fundhost/app/PrintedReports.h"

#include "fundhost/FundServices.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/RowsetXml.h"
#include "platform/print/PdfFile.h"
#include "platform/print/RecordsetPrintSource.h"

#include <QDateTime>
#include <QDir>

namespace fundhost::app {

namespace {

struct ColumnDef {
    const char16_t *field, *title;
    double width; // points
    const char16_t *format = nullptr; // numbers and dates
    const char16_t *dictionary = nullptr; // codes shown as the dictionary's captions
    bool numeric = false;
};

const ColumnDef kValuationColumns[] = {
    {u"vc_zhbm", u"组合编码", 44},
    {u"vc_zqdm", u"证券代码", 48},
    {u"vc_zqjc", u"证券名称", 84},
    {u"l_sclb", u"市场", 40, nullptr, u"交易市场"},
    {u"l_tzlx", u"投资类型", 80, nullptr, u"投资类型"},
    {u"EN_QUANTITY", u"数量", 70, u",##0.00", nullptr, true},
    {u"en_dwcb", u"单位成本", 56, u",##0.0000", nullptr, true},
    {u"en_ybcb", u"成本", 80, u",##0.00", nullptr, true},
    {u"en_sj", u"市价", 56, u",##0.0000", nullptr, true},
    {u"en_sz", u"市值", 80, u",##0.00", nullptr, true},
    {u"en_gzzz", u"估值增值", 76, u",##0.00", nullptr, true},
    {u"en_cbzb", u"成本占比(%)", 54, u"0.00", nullptr, true},
    {u"en_szzb", u"市值占比(%)", 54, u"0.00", nullptr, true},
    {u"vc_jsbz", u"币种", 32},
    {u"vc_tpxx", u"停牌信息", 64},
};
// 组合编码, 证券代码, 证券名称 on every page.
constexpr int kValuationFrozen = 3;

const ColumnDef kJournalColumns[] = {
    {u"l_id", u"调出编号", 44, nullptr, nullptr, true},
    {u"d_ywrq", u"业务日期", 60, u"yyyy-mm-dd"},
    {u"vc_fund_zc", u"划出帐套", 110},
    {u"vc_zhbm", u"组合编码", 44},
    {u"vc_zhmc", u"组合名称", 70},
    {u"vc_fund_zr", u"划入帐套", 110},
    {u"l_jgtype", u"价格模式", 48},
    {u"l_lines", u"笔数", 34, nullptr, nullptr, true},
    {u"vc_hj", u"金额合计", 140, nullptr, nullptr, true},
    {u"vc_zt", u"处理状态", 48},
    {u"VC_MAKER", u"调出人", 40},
    {u"d_make", u"调出时间", 86, u"yyyy-mm-dd hh:nn"},
    {u"VC_FHR", u"复核人", 40},
    {u"d_verify", u"复核时间", 86, u"yyyy-mm-dd hh:nn"},
};
constexpr int kJournalFrozen = 1;

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 dayNumber(const QDate &d)
{
    return qint64(plat::toDayNumber(d));
}

// The answer of a list method; nullptr with *error when the services refuse.
plat::RecordsetPtr callForRows(FundServices &services, const QString &method, const QString &param, QString *error)
{
    plat::Variant result;
    QString text;
    if (services.call(method, param, result, text) < 0) {
        *error = text.isEmpty() ? QStringLiteral("%1 失败").arg(method) : text;
        return nullptr;
    }
    QString why;
    plat::RecordsetPtr rs = plat::readRowsetXml(result.toBinary(), &why);
    if (!rs)
        *error = QStringLiteral("%1 的应答无法读取：%2").arg(method, why);
    return rs;
}

// The account set's "id_name", as the windows show it; empty when the user may not use it.
QString accountSetText(FundServices &services, int fund)
{
    QStringList codes, captions;
    services.dictionary(QStringLiteral("用户账套"), codes, captions);
    const int i = int(codes.indexOf(QString::number(fund)));
    return i < 0 ? QString() : QStringLiteral("%1_%2").arg(codes[i], captions[i]);
}

// The table's columns and the record set's, from definitions.
struct Columns {
    QList<plat::PrintColumn> printed;
    QList<plat::RecordsetPrintSource::Column> sources;
};

Columns columnsOf(FundServices &services, const ColumnDef *begin, const ColumnDef *end)
{
    Columns out;
    for (const ColumnDef *c = begin; c != end; ++c) {
        plat::PrintColumn p;
        p.title = QString::fromUtf16(c->title);
        p.width = c->width;
        p.numeric = c->numeric;
        p.alignment = c->numeric ? Qt::AlignRight : Qt::AlignLeft;
        out.printed << p;
        plat::RecordsetPrintSource::Column s;
        s.field = QString::fromUtf16(c->field);
        if (c->format)
            s.format = QString::fromUtf16(c->format);
        if (c->dictionary) {
            QStringList codes, captions;
            services.dictionary(QString::fromUtf16(c->dictionary), codes, captions);
            for (int i = 0; i < codes.size() && i < captions.size(); ++i)
                s.captions.insert(codes[i], captions[i]);
        }
        out.sources << s;
    }
    return out;
}

QString printedBy(FundServices &services)
{
    return QStringLiteral("打印：%1（%2） %3")
        .arg(services.userName(), services.userCode(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

bool write(const plat::PrintTable &table, const ReportRequest &r, QString *error)
{
    plat::PrintOptions options;
    options.fitToWidth = r.fitToWidth;
    const plat::PrintResult result = plat::writeTablePdf(table, options, r.pdf);
    if (!result.ok)
        *error = result.error;
    return result.ok;
}

bool writeValuation(const ReportRequest &r, FundServices &services, QString *error)
{
    const QString param = QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />")
                              .arg(r.fund)
                              .arg(r.combi.toHtmlEscaped())
                              .arg(dayNumber(r.to));
    const plat::RecordsetPtr rs = callForRows(services, QStringLiteral("Valuation_List"), param, error);
    if (!rs)
        return false;
    const Columns columns = columnsOf(services, std::begin(kValuationColumns), std::end(kValuationColumns));

    // The totals (the last rows, 合计 per currency) close the table; sums in bold, holdings
    // without a price shaded.
    const int kind = rs->fieldIndex(u"l_hjlx");
    const int note = rs->fieldIndex(u"vc_tpxx");
    int body = rs->recordCount();
    while (body > 0 && rs->valueAt(body, kind).toInt64() == 3)
        --body;
    const auto style = [kind, note](const plat::Recordset &rows, int p) {
        plat::PrintRowStyle s;
        s.bold = rows.valueAt(p, kind).toInt64() != 0;
        s.shaded = rows.valueAt(p, note).toString() == u"无行情";
        return s;
    };
    const plat::RecordsetPrintSource source(rs, columns.sources, style, body);

    plat::PrintTable table;
    table.title = QStringLiteral("持仓估值表");
    table.details = {QStringLiteral("账套：%1").arg(accountSetText(services, r.fund)),
                     QStringLiteral("组合：%1").arg(r.combi.isEmpty() ? QStringLiteral("全部") : r.combi),
                     QStringLiteral("估值日期：%1").arg(dateText(r.to)), printedBy(services)};
    table.columns = columns.printed;
    table.frozenColumns = kValuationFrozen;
    table.rows = &source;
    for (int p = body + 1; p <= rs->recordCount(); ++p) {
        plat::PrintRow row;
        for (int c = 0; c < columns.sources.size(); ++c)
            row.cells << source.text(c, rs->valueAt(p, rs->fieldIndex(columns.sources[c].field)));
        table.totals << row;
    }
    return write(table, r, error);
}

bool writeJournal(const ReportRequest &r, FundServices &services, QString *error)
{
    const QString param = QStringLiteral("<Param FundID=\"%1\" BeginDate=\"%2\" EndDate=\"%3\" />")
                              .arg(r.fund)
                              .arg(dayNumber(r.from))
                              .arg(dayNumber(r.to));
    const plat::RecordsetPtr rs = callForRows(services, QStringLiteral("CombiZC_List"), param, error);
    if (!rs)
        return false;
    Columns columns = columnsOf(services, std::begin(kJournalColumns), std::end(kJournalColumns));
    columns.sources[6].captions = {{QStringLiteral("1"), QStringLiteral("按市值")}, {QStringLiteral("2"), QStringLiteral("按成本")}};
    const int state = rs->fieldIndex(u"L_XGBZ");
    const auto style = [state](const plat::Recordset &rows, int p) {
        plat::PrintRowStyle s;
        if (rows.valueAt(p, state).toInt64() != 0) // not verified: red, as the window draws it
            s.color = QColor(0xc0, 0, 0);
        return s;
    };
    const plat::RecordsetPrintSource source(rs, columns.sources, style);

    plat::PrintTable table;
    table.title = QStringLiteral("调出记录");
    table.details = {QStringLiteral("账套：%1").arg(r.fund == 0 ? QStringLiteral("全部") : accountSetText(services, r.fund)),
                     QStringLiteral("业务日期：%1 至 %2").arg(dateText(r.from), dateText(r.to)), printedBy(services)};
    table.columns = columns.printed;
    table.frozenColumns = kJournalFrozen;
    table.rows = &source;
    // Amounts are per currency in each transfer's text; the totals count transfers and lines.
    qint64 lines = 0;
    const int linesField = rs->fieldIndex(u"l_lines");
    for (int p = 1; p <= rs->recordCount(); ++p)
        lines += rs->valueAt(p, linesField).toInt64();
    plat::PrintRow total;
    total.cells = QStringList(columns.sources.size(), QString());
    total.cells[0] = QStringLiteral("共 %1 笔").arg(rs->recordCount());
    total.cells[7] = QString::number(lines);
    table.totals << total;
    return write(table, r, error);
}

} // namespace

bool checkReportRequest(const ReportRequest &r, QString *error)
{
    if (r.pdf.isEmpty())
        *error = QStringLiteral("未指定 PDF 文件（--pdf FILE）");
    else if (r.kind == ReportRequest::Valuation && r.fund <= 0)
        *error = QStringLiteral("持仓估值表需要账套：--fund ID");
    else if (!r.to.isValid() || !r.from.isValid())
        *error = r.kind == ReportRequest::Valuation ? QStringLiteral("持仓估值表需要估值日期：--date yyyy-MM-dd")
                                                    : QStringLiteral("调出记录需要业务日期：--date yyyy-MM-dd，或 --from 与 --to");
    else if (r.from > r.to)
        *error = QStringLiteral("业务日期范围无效：%1 晚于 %2").arg(dateText(r.from), dateText(r.to));
    else
        return true;
    return false;
}

bool writeReport(const ReportRequest &r, FundServices &services, QString *error)
{
    if (!checkReportRequest(r, error))
        return false;
    return r.kind == ReportRequest::Valuation ? writeValuation(r, services, error) : writeJournal(r, services, error);
}

} // namespace fundhost::app
