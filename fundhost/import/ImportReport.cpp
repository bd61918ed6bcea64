#include "fundhost/import/ImportReport.h"

namespace fundhost {

QString importKindName(ImportKind kind)
{
    switch (kind) {
    case ImportKind::AccountSets: return QStringLiteral("账套");
    case ImportKind::Portfolios: return QStringLiteral("投资组合");
    case ImportKind::Securities: return QStringLiteral("证券");
    case ImportKind::Prices: return QStringLiteral("收盘价");
    case ImportKind::Positions: break;
    }
    return QStringLiteral("持仓");
}

QString ImportProblem::text() const
{
    QString place = where;
    if (row > 0)
        place += QStringLiteral(" 第 %1 行").arg(row);
    if (!column.isEmpty())
        place += u' ' + column;
    return QStringLiteral("%1：%2").arg(place, reason);
}

qint64 ImportReport::totalChanges() const
{
    qint64 n = 0;
    for (const ImportCounts &c : counts)
        n += c.added + c.changed + c.closedOut;
    return n;
}

QString ImportReport::outcome() const
{
    if (cancelled)
        return QStringLiteral("导入已取消，账簿未作任何修改");
    if (hasProblems())
        return QStringLiteral("发现 %1 处问题，账簿未作任何修改").arg(problems.size() + moreProblems);
    qint64 added = 0, changed = 0, unchanged = 0;
    for (const ImportCounts &c : counts) {
        added += c.added;
        changed += c.changed + c.closedOut;
        unchanged += c.unchanged;
    }
    const QString figures = QStringLiteral("新增 %1 条，修改 %2 条，未变 %3 条").arg(added).arg(changed).arg(unchanged);
    if (dryRun)
        return QStringLiteral("试导入（未写入）：将%1").arg(figures);
    if (!written)
        return QStringLiteral("文件与账簿一致，未作修改（未变 %1 条）").arg(unchanged);
    return QStringLiteral("已导入：%1").arg(figures);
}

QString ImportReport::text() const
{
    QStringList lines;
    for (const QString &s : sources)
        lines << s;
    lines << QStringLiteral("%1  %2  %3  %4  %5  %6")
                 .arg(QStringLiteral("种类"), -8)
                 .arg(QStringLiteral("行数"), 8)
                 .arg(QStringLiteral("新增"), 8)
                 .arg(QStringLiteral("修改"), 8)
                 .arg(QStringLiteral("结清"), 8)
                 .arg(QStringLiteral("未变"), 8);
    for (int k = 0; k < kImportKinds; ++k) {
        const ImportCounts &c = counts[std::size_t(k)];
        if (c.rows == 0 && c.closedOut == 0)
            continue;
        lines << QStringLiteral("%1  %2  %3  %4  %5  %6")
                     .arg(importKindName(ImportKind(k)), -8)
                     .arg(c.rows, 10)
                     .arg(c.added, 10)
                     .arg(c.changed, 10)
                     .arg(c.closedOut, 10)
                     .arg(c.unchanged, 10);
    }
    if (!changes.isEmpty()) {
        lines << QStringLiteral("修改：");
        for (const QString &c : changes)
            lines << QStringLiteral("  ") + c;
        if (moreChanges > 0)
            lines << QStringLiteral("  …另有 %1 处修改未列出").arg(moreChanges);
    }
    if (hasProblems()) {
        lines << QStringLiteral("问题：");
        for (const ImportProblem &p : problems)
            lines << QStringLiteral("  ") + p.text();
        if (moreProblems > 0)
            lines << QStringLiteral("  …另有 %1 处问题未列出").arg(moreProblems);
    }
    lines << outcome();
    return lines.join(u'\n');
}

} // namespace fundhost
