#pragma once
// One connection to the host's books, with the schema brought up to date when it opens.
// Each Database has its own Qt connection name and belongs to the thread that opened it
// (Qt SQL connections are not shared between threads).

#include "fundhost/DatabaseSettings.h"
#include "fundhost/FundhostExport.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace fundhost {

// A failure carrying the operator's message; the services turn it into status -1.
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class Dialect { Sqlite, Postgres };

class FUNDHOST_EXPORT Database {
public:
    // Opens the connection and applies missing migrations, each in one transaction.
    // nullptr with *error set when the database cannot be opened or migrated.
    static std::unique_ptr<Database> open(const DatabaseSettings &settings, QString *error = nullptr);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlDatabase connection() const;
    Dialect dialect() const { return m_dialect; }
    const DatabaseSettings &settings() const { return m_settings; }
    int schemaVersion() const;
    static int latestSchemaVersion();

    // The server's clock (local time of the server).
    QDateTime serverNow() const;

    // A prepared statement; ServiceError when it does not prepare.
    QSqlQuery prepare(const QString &sql) const;
    // Binds the values in order and executes; ServiceError on failure.
    static void exec(QSqlQuery &q, std::initializer_list<QVariant> values = {});
    // One-shot statement without parameters.
    void execDirect(const QString &sql) const;

    // "FOR UPDATE" where the server locks rows; SQLite serialises writers by the file lock.
    QString forUpdate() const;

private:
    Database() = default;
    void migrate();

    QString m_name;
    DatabaseSettings m_settings;
    Dialect m_dialect = Dialect::Sqlite;
};

// A write transaction: SQLite's BEGIN IMMEDIATE (the write lock is taken up front, so two
// writers serialise instead of failing half-way), retried for a bounded time while the
// database is busy. Rolled back unless committed.
class FUNDHOST_EXPORT WriteTransaction {
public:
    explicit WriteTransaction(const Database &db); // ServiceError when it cannot begin
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // ServiceError when the commit fails (the transaction is rolled back)

private:
    const Database &m_db;
    bool m_open = false;
};

} // namespace fundhost
