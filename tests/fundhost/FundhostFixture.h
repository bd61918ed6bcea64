#pragma once
// A fresh demo database in a temporary folder for every test, and the service over it
// logged in as admin (account sets 1-4).

#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "platform/data/RowsetXml.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

struct CallResult {
    int status = 0;
    QString text;
    QString xml;
    plat::RecordsetPtr rs; // the answer read back, when it is rowset XML
};

// One business call, its answer read back with the rowset reader.
CallResult callService(fundhost::FundServices &svc, const QString &method, const QString &param);

// Rows of a record set as "a|b|c" lines over the named fields, in answer order.
QStringList rowsOf(const plat::RecordsetPtr &rs, const QStringList &fields);

class FundhostTest : public ::testing::Test {
protected:
    static QDate businessDate() { return QDate(2026, 12, 21); }
    static qint64 day(const QDate &d = businessDate()) { return qint64(plat::toDayNumber(d)); }

    void SetUp() override;
    std::unique_ptr<fundhost::FundServices> openService(const QString &user = QStringLiteral("admin")) const;
    CallResult call(const QString &method, const QString &param);
    CallResult call(fundhost::FundServices &svc, const QString &method, const QString &param);

    // One line per table summing what a failed call must not change.
    QString fingerprint() const;
    // A scalar from the database, for checks written independently of the services.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    void execSql(const QString &sql, const QVariantList &values = {}) const;

    static QString recordParam(int fund, const QString &combi, qint64 day);
    static QString listParam(int fund, const QString &combi, const QString &date);
    static QString transferParam(int from, const QString &combi, int to, int mode, qint64 day);
    static QString moduleParam(int fund);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<fundhost::FundServices> m_svc;
};
