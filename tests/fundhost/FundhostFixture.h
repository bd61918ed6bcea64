#pragma once
// Fresh demo books for every test, and the service over them logged in as admin (account
// sets 1-4): a SQLite file in a temporary folder, or, for a fixture whose backend() is
// Postgres, the database that FUNDHOST_TEST_PG_INI names (wiped first; skipped without it).

#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "platform/data/RowsetXml.h"

#include <QMap>
#include <QSqlDatabase>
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

// Per security, the quantity held on the day (each portfolio's latest ledger row at or
// before it), summed over every portfolio or only over `combi`; securities holding 0 left out.
QMap<qint64, qint64> quantitiesOn(const QSqlDatabase &c, qint64 day, qint64 combi = 0);

// Every ledger row, one "portfolio:security:day:amounts" line each, in key order.
QString positionsDump(const QSqlDatabase &c);

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

enum class Backend { Sqlite, Postgres };
void PrintTo(Backend b, std::ostream *os);
std::string backendName(Backend b);

class FundhostTest : public ::testing::Test {
protected:
    virtual Backend backend() const { return Backend::Sqlite; }
    // The demo books' days: by default the ten business days up to the business date and
    // the week around it.
    virtual fundhost::DemoOptions demoOptions() const
    {
        fundhost::DemoOptions o;
        o.businessDate = businessDate();
        o.today = businessDate();
        return o;
    }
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

    qint64 combiId(int fund, const QString &code) const;
    QMap<qint64, qint64> quantitiesOn(qint64 d, qint64 combi = 0) const
    {
        return ::quantitiesOn(m_svc->database().connection(), d, combi);
    }

    static QString recordParam(int fund, const QString &combi, qint64 day);
    static QString listParam(int fund, const QString &combi, const QString &date);
    static QString transferParam(int from, const QString &combi, int to, int mode, qint64 day);
    static QString moduleParam(int fund);
    // The parameter text of the journal's methods for one entry.
    static QString entryParam(qint64 id) { return QStringLiteral("<Param TransferID=\"%1\" />").arg(id); }

    QTemporaryDir m_dir;
    QString m_path;
    fundhost::DatabaseSettings m_settings;
    std::unique_ptr<fundhost::FundServices> m_svc;
};
