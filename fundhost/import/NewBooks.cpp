// Empty books for one's own data: the lists every import refers to (markets, investment
// types) and the user who imports, and nothing else; the account sets, portfolios,
// securities, prices and positions come from the operator's files.

#include "fundhost/import/BooksImport.h"

#include "fundhost/DemoData.h"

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
    insertStandardLists(db);
    QSqlQuery user = db.prepare(QStringLiteral("INSERT INTO users (vc_code, vc_name) VALUES (?, ?)"));
    Database::exec(user, {userCode, userName});
    tx.commit();
}

} // namespace fundhost
