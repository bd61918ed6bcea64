#pragma once
// A deterministic demo set of books: the same options give the same database, and a
// date's prices and positions depend on that date alone, whenever they are generated.
//
// Account sets: 1 稳健增长证券投资基金, 2 优选蓝筹混合型证券投资基金, 3 纯债债券型证券投资基金
// (fund account sets), 4 专户一号资产管理计划, 5 集合理财二号资产管理计划 (management).
// Users: admin 系统管理员 (1-4), zhangsan 张三 (1, 2), lisi 李四 (3, 5).
// Ten portfolios ZH101..ZH502; ZH109 "指数增强组合" of set 1 is the one `bigPortfolioSize`
// scales. Portfolio ZH302 holds three securities that never have a closing price.
// Data dates: the ten business days up to `businessDate` and every calendar day of the week
// up to `today` plus one day ahead (the operator's working date is the database date plus a
// configured step).

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

#include <QDate>

namespace fundhost {

struct DemoOptions {
    QDate businessDate = QDate(2026, 12, 21);
    QDate today = QDate::currentDate();
    // Positions of portfolio ZH109; 0 keeps its ordinary mix of some hundred securities.
    int bigPortfolioSize = 0;
};

struct FUNDHOST_EXPORT DemoSummary {
    int accountSets = 0, users = 0, portfolios = 0, securities = 0, positions = 0, prices = 0;
    QList<QDate> dates;
};

// Fills a database that holds no books yet, in one transaction; ServiceError otherwise.
FUNDHOST_EXPORT DemoSummary generateDemoData(Database &db, const DemoOptions &options = {});

// The markets and investment types every set of books lists (the demo's and new empty ones),
// inside the caller's transaction.
FUNDHOST_EXPORT void insertStandardLists(Database &db);

// The days that carry demo prices and positions for these options, ascending.
FUNDHOST_EXPORT QList<QDate> demoDates(const DemoOptions &options);

} // namespace fundhost
