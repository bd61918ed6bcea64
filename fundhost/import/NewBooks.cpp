// Empty books for one's own data: the lists every import refers to (markets, investment
// types) and the user who imports, and nothing else; the account sets, portfolios,
// securities, prices and positions come from the operator's files.

#include "fundhost/import/BooksImport.h"

#include <QSqlQuery>

namespace fundhost {

void makeEmptyBooks(Database &db, const QString &userCode, const QString &userName)
{
    WriteTransaction tx(db);
    QSqlQuery q = db.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM account_sets)"));
    Database::exec(q);
    if (q.next() && q.value(0).toLongLong() > 0)
        throw ServiceError(QStringLiteral("数据库中已有账簿（用户或账套），不会再新建"));
    q.finish();
    const auto run = [&db](const QString &sql, const QList<QList<QVariant>> &rows) {
        QSqlQuery insert = db.prepare(sql);
        for (const QList<QVariant> &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row[i]);
            Database::exec(insert);
        }
    };
    run(QStringLiteral("INSERT INTO markets (l_code, vc_name) VALUES (?, ?)"),
        {{1, QStringLiteral("上海")}, {2, QStringLiteral("深圳")}, {3, QStringLiteral("银行间")}, {4, QStringLiteral("场外")}});
    run(QStringLiteral("INSERT INTO invest_types (l_code, vc_name) VALUES (?, ?)"),
        {{1, QStringLiteral("交易性金融资产")}, {2, QStringLiteral("可供出售金融资产")},
         {3, QStringLiteral("持有至到期投资")}, {4, QStringLiteral("应收款项类投资")}});
    run(QStringLiteral("INSERT INTO users (vc_code, vc_name) VALUES (?, ?)"), {{userCode, userName}});
    tx.commit();
}

} // namespace fundhost
