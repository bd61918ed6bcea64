#pragma once
// One connection to the host's books, with the schema brought up to date when it opens.
// Each Database has its own Qt connection name and belongs to the thread that opened it
// (Qt SQL connections are not shared between threads).
//
// Waiting for other writers is bounded: all lock waits of one call share one budget of the
// settings' BusyTimeout (WaitBudget), and a wait observer hears when a wait starts and ends,
// so that a window can show the wait cursor meanwhile.

#include "fundhost/DatabaseSettings.h"
#include "fundhost/FundhostExport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

class QSqlError;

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

// A statement the database refused. The message holds the server's primary text only, never
// its DETAIL or HINT lines (they can carry other sessions' data).
class FUNDHOST_EXPORT DatabaseError : public ServiceError {
public:
    enum class Kind {
        Other,
        Busy,     // another writer holds the lock beyond the wait budget
        Conflict, // serialization failure or deadlock: rolled back, worth running again
        Overflow, // an integer result out of range
    };
    DatabaseError(const QString &message, Kind kind, const QString &code)
        : ServiceError(message), m_kind(kind), m_code(code) {}
    Kind kind() const { return m_kind; }
    QString code() const { return m_code; } // SQLSTATE on PostgreSQL, the result code on SQLite

    static DatabaseError from(const QSqlError &e);

private:
    Kind m_kind;
    QString m_code;
};

enum class Dialect { Sqlite, Postgres };

class FUNDHOST_EXPORT Database {
public:
    enum class Create {
        Never,     // only books: a missing, empty or other file or database is an error
        IfMissing, // new books in a missing or empty SQLite file or a server database without tables
    };

    // Opens the connection and applies missing migrations, each in one transaction. Books of
    // a newer schema than this program knows, and files or databases that hold no books, are
    // refused before anything is written. Books this process cannot write (a SQLite file or
    // its folder without write access, a read-only server session) open read-only when
    // their schema is the latest: every write transaction is then refused.
    // nullptr with *error set (naming the file or database) when they cannot be opened.
    static std::unique_ptr<Database> open(const DatabaseSettings &settings, QString *error = nullptr,
                                          Create create = Create::Never);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlDatabase connection() const;
    Dialect dialect() const { return m_dialect; }
    bool isReadOnly() const { return m_readOnly; }
    const DatabaseSettings &settings() const { return m_settings; }
    int schemaVersion() const;
    static int latestSchemaVersion();

    // The server's clock (local time of the server).
    QDateTime serverNow() const;

    // A prepared statement; ServiceError when it does not prepare.
    QSqlQuery prepare(const QString &sql) const;
    // Binds the values in order and executes; DatabaseError on failure.
    static void exec(QSqlQuery &q, std::initializer_list<QVariant> values = {});
    // One-shot statement without parameters; DatabaseError on failure.
    void execDirect(const QString &sql) const;

    // Locks rows inside a write transaction with `selectForUpdate` (a SELECT … FOR UPDATE):
    // first without waiting, then, when another transaction holds them, telling the wait
    // observer and waiting at most the rest of the budget. SQLite needs no row locks (the
    // write transaction holds the database), so there it does nothing.
    void lockRows(const QString &selectForUpdate, std::initializer_list<QVariant> values = {}) const;

    // Told true when a call starts waiting for another writer and false when it stops.
    using WaitObserver = std::function<void(bool waiting)>;
    void setWaitObserver(WaitObserver observer) { m_waitObserver = std::move(observer); }

    // The time left for lock waits: the active WaitBudget's, else a fresh BusyTimeout.
    QDeadlineTimer waitDeadline() const;

private:
    friend class WaitBudget;
    friend class WriteTransaction;
    Database() = default;
    void migrate();
    void notifyWaiting(bool waiting) const;
    bool serverReadOnly() const;
    bool hasNoTables() const;

    QString m_name;
    DatabaseSettings m_settings;
    Dialect m_dialect = Dialect::Sqlite;
    bool m_readOnly = false;
    WaitObserver m_waitObserver;
    const QDeadlineTimer *m_budget = nullptr;
};

// All lock waits while it lives share one BusyTimeout: a call that retries or takes several
// locks still answers within the time the operator was promised.
class FUNDHOST_EXPORT WaitBudget {
public:
    explicit WaitBudget(Database &db);
    ~WaitBudget();
    WaitBudget(const WaitBudget &) = delete;
    WaitBudget &operator=(const WaitBudget &) = delete;

private:
    Database &m_db;
    QDeadlineTimer m_deadline;
    const QDeadlineTimer *m_outer;
};

// A write transaction: SQLite's BEGIN IMMEDIATE (the write lock is taken up front, so two
// writers serialise instead of failing half-way), waiting for another writer at most the
// rest of the wait budget. Rolled back unless committed. ServiceError on read-only books.
class FUNDHOST_EXPORT WriteTransaction {
public:
    explicit WriteTransaction(const Database &db); // ServiceError when it cannot begin
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // DatabaseError when the commit fails (the transaction is rolled back)

private:
    void beginSqlite();
    const Database &m_db;
    bool m_open = false;
};

} // namespace fundhost
