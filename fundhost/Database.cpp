/*
 * Opens one SQL connection for SQLite or PostgreSQL, decides whether what it finds may be used,
 * and brings its schema up to date. open() settles read-only state and version before migrate()
 * changes anything; after that, statements go through prepare(), exec() and execDirect(), which
 * turn driver errors into DatabaseError with a kind that callers can act on. Writers create a
 * WriteTransaction first, then take row locks with lockRows(), and finish with commit(). Both
 * kinds of lock wait draw their time from waitDeadline(), which follows the active WaitBudget if
 * there is one.
 */
#include "fundhost/Database.h"

#include "fundhost/Schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#include <limits>

namespace fundhost {

namespace {

// Makes connection names unique within the process. Only the uniqueness matters, not any ordering
// between threads, so a relaxed increment is enough.
QAtomicInt connectionCounter;

// The server's primary message: the first line, without PostgreSQL's severity prefix and
// without the DETAIL, HINT and CONTEXT lines that follow it.
QString primaryText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    // Cutting to one line comes before the prefix and the code are removed: "ERROR:  integer out
    // of range (22003)" followed by a DETAIL line ends up as "integer out of range".
    t = t.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const char *prefix : {"ERROR:", "FATAL:", "PANIC:"})
        if (t.startsWith(QLatin1String(prefix)))
            t = t.mid(int(qstrlen(prefix))).trimmed();
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    t.remove(state);
    return t;
}

DatabaseError::Kind kindOf(const QSqlError &e)
{
    // SQLSTATEs have five characters; SQLite's result codes are numbers of at most four digits.
    const QString code = e.nativeErrorCode();
    bool numeric = false;
    // Extended code 517 is 0x205, so the mask leaves 5 and it counts as busy.
    const int sqliteCode = code.toInt(&numeric) & 0xff; // extended codes keep the primary in the low byte
    // The length test matters because some SQLSTATEs, such as 22003 and 40001, parse as numbers
    // too; with five characters they go on to the comparisons below.
    if (numeric && code.size() < 5) {
        if (sqliteCode == 5 || sqliteCode == 6) // SQLITE_BUSY, SQLITE_LOCKED
            return DatabaseError::Kind::Busy;
        if (e.databaseText().contains(QLatin1String("integer overflow")))
            return DatabaseError::Kind::Overflow;
        return DatabaseError::Kind::Other;
    }
    if (code == QLatin1String("40001") || code == QLatin1String("40P01")) // serialization failure, deadlock
        return DatabaseError::Kind::Conflict;
    if (code == QLatin1String("55P03") || code == QLatin1String("57014")) // lock not available, cancelled
        return DatabaseError::Kind::Busy;
    if (code == QLatin1String("22003")) // numeric value out of range
        return DatabaseError::Kind::Overflow;
    return DatabaseError::Kind::Other;
}

const QString kBusyMessage = QStringLiteral("数据库正忙（其他操作正在写入），请稍后再试");

// Tells the observer that a wait started, and that it ended when the scope does.
class WaitNotice {
public:
    // The observer hears true here and false from the destructor, so leaving by an exception ends
    // the wait as well. The destructor is implicitly noexcept: an observer that throws there
    // terminates the program.
    explicit WaitNotice(const std::function<void(bool)> &notify) : m_notify(notify) { m_notify(true); }
    ~WaitNotice() { m_notify(false); }
    WaitNotice(const WaitNotice &) = delete;
    WaitNotice &operator=(const WaitNotice &) = delete;

private:
    // Only a reference is kept, so the function must outlive the notice. That is why callers store
    // it in a named variable; a lambda passed directly would become a temporary that is gone after
    // the declaration.
    const std::function<void(bool)> &m_notify;
};

} // namespace

// Busy and Conflict get fixed wording without server text. Overflow shares its message with Other
// but keeps its own kind, so callers can still tell them apart.
DatabaseError DatabaseError::from(const QSqlError &e)
{
    const Kind kind = kindOf(e);
    switch (kind) {
    case Kind::Busy: return DatabaseError(kBusyMessage, kind, e.nativeErrorCode());
    case Kind::Conflict:
        return DatabaseError(QStringLiteral("数据库操作与其他操作冲突，已撤销，请重试"), kind, e.nativeErrorCode());
    case Kind::Overflow:
    case Kind::Other: break;
    }
    return DatabaseError(QStringLiteral("数据库操作失败：%1").arg(primaryText(e)), kind, e.nativeErrorCode());
}

namespace {

// Whether this process may write the SQLite file: the file itself, and beside it the
// journal files that every write transaction makes (or the write-ahead log files, when
// they are there already).
bool sqliteWritable(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isWritable())
        return false;
    if (QFileInfo(file.absolutePath()).isWritable())
        return true;
    // Reached when the folder refuses new files. A writer then needs both existing files, the log
    // and its shared index; a missing one counts as not writable.
    const QFileInfo wal(path + QStringLiteral("-wal")), shm(path + QStringLiteral("-shm"));
    return wal.isWritable() && shm.isWritable();
}

QString fileName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString serverName(const DatabaseSettings &s)
{
    return QStringLiteral("%1/%2").arg(s.host.isEmpty() ? QStringLiteral("localhost") : s.host, s.name);
}

} // namespace

std::unique_ptr<Database> Database::open(const DatabaseSettings &settings, QString *error, Create create)
{
    std::unique_ptr<Database> db(new Database);
    db->m_settings = settings;
    db->m_name = QStringLiteral("fundhost-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    // Returning nullptr from open() also destroys the half-built Database, whose destructor closes
    // and removes the connection.
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return nullptr;
    };

    // Set only for an existing file of zero bytes. A missing file leaves it false and is later
    // recognised as new by hasNoTables().
    bool emptyFile = false;
    if (settings.isSqlite()) {
        db->m_dialect = Dialect::Sqlite;
        if (settings.path.isEmpty())
            return fail(QStringLiteral("未指定数据库文件"));
        const QFileInfo file(settings.path);
        // SQLite would quietly make a new empty file for a mistyped path, and write a schema
        // into any file it is given.
        if (!file.exists()) {
            if (create == Create::Never)
                return fail(QStringLiteral("数据库文件不存在：%1").arg(fileName(settings.path)));
        } else if (file.isDir()) {
            return fail(QStringLiteral("%1 是文件夹，不是数据库文件").arg(fileName(settings.path)));
        } else if (file.size() == 0) {
            if (create == Create::Never)
                return fail(QStringLiteral("数据库文件 %1 是空文件，没有账簿").arg(fileName(settings.path)));
            emptyFile = true;
        } else {
            db->m_readOnly = !sqliteWritable(settings.path);
        }
    } else if (settings.isPostgres()) {
        db->m_dialect = Dialect::Postgres;
    } else {
        return fail(QStringLiteral("不支持的数据库驱动：%1").arg(settings.driver));
    }
    const QString where = db->m_dialect == Dialect::Sqlite ? QStringLiteral("数据库文件 %1").arg(fileName(settings.path))
                                                           : QStringLiteral("数据库 %1").arg(serverName(settings));

    // Qt matches driver names by exact case while the settings accept any, hence toUpper(). This
    // handle is declared after db and so is destroyed before it on every return, which leaves no
    // copy in use when ~Database() removes the connection.
    QSqlDatabase c = QSqlDatabase::addDatabase(settings.driver.toUpper(), db->m_name);
    if (!c.isValid())
        return fail(QStringLiteral("数据库驱动 %1 不可用").arg(settings.driver));
    if (db->m_dialect == Dialect::Sqlite) {
        c.setDatabaseName(settings.path);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                                .arg(settings.busyTimeoutMs)
                                .arg(db->m_readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    } else {
        c.setHostName(settings.host);
        if (settings.port > 0)
            c.setPort(settings.port);
        c.setDatabaseName(settings.name);
        c.setUserName(settings.user);
        if (!settings.password.isEmpty())
            c.setPassword(settings.password);
        // libpq counts in whole seconds and takes 0 as waiting without limit, so 5000 ms becomes 5
        // and 900 ms is raised from 0 to 1.
        c.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, settings.busyTimeoutMs / 1000)));
    }
    if (!c.open())
        return fail(QStringLiteral("无法打开数据库：%1").arg(primaryText(c.lastError())));

    try {
        // Read before anything is written: books of a newer program, and files that are not
        // books, stay untouched.
        int version = 0;
        // SQLite does not look into the file until the first read, so a file of another kind
        // passes c.open() and is only found out here.
        try {
            version = db->schemaVersion();
        } catch (const DatabaseError &e) {
            // SQLITE_NOTADB: some other kind of file.
            if (db->m_dialect == Dialect::Sqlite && (e.code().toInt() & 0xff) == 26)
                return fail(QStringLiteral("%1 不是数据库文件，没有账簿；未作任何修改").arg(where));
            // From here on only a read-only SQLite file gets a second attempt; other errors go to
            // the outer catch and become *error.
            if (!db->m_readOnly || db->m_dialect != Dialect::Sqlite)
                throw;
            // A read-only folder where the write-ahead log's index cannot be made: nothing
            // can change the file, so it is read as it is.
            if (QFileInfo::exists(settings.path + QStringLiteral("-wal")))
                throw;
            // The same connection is reopened under its old name, so schemaVersion() and the other
            // methods, which look it up by name, use the new mode without further change.
            c.close();
            // In a URI a "?" or "#" would end the path, so such characters are percent-encoded and
            // only "/" is kept: "a b?.db" becomes "a%20b%3F.db".
            c.setDatabaseName(QStringLiteral("file:%1?immutable=1")
                                  .arg(QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(settings.path).absoluteFilePath(),
                                                                                 "/"))));
            c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            if (!c.open())
                return fail(QStringLiteral("无法打开数据库：%1").arg(primaryText(c.lastError())));
            version = db->schemaVersion();
        }
        // For SQLite the flag came from file access before connecting; a server can only be asked
        // once the session exists.
        if (db->m_dialect == Dialect::Postgres)
            db->m_readOnly = db->serverReadOnly();
        // Version 0 means no books were found. It is accepted only when creation was asked for,
        // writing is possible and nothing else is stored there; the message depends on which of
        // these failed.
        if (version == 0 && (create == Create::Never || db->m_readOnly || !(emptyFile || db->hasNoTables())))
            return fail(create == Create::Never || db->m_readOnly
                            ? QStringLiteral("%1 中没有账簿；未作任何修改").arg(where)
                            : QStringLiteral("%1 中有其他数据，不是本程序的账簿；未作任何修改").arg(where));
        if (version > latestSchemaVersion())
            return fail(QStringLiteral("数据库的账簿版本为 %1，高于本程序支持的版本 %2；请使用较新的程序打开。"
                                       "本程序未对数据库作任何修改。")
                            .arg(version)
                            .arg(latestSchemaVersion()));
        // Read-only books skip migrate() below, so anything but the latest version would leave the
        // program working on a schema it does not expect.
        if (db->m_readOnly && version < latestSchemaVersion())
            return fail(QStringLiteral("%1 的账簿版本为 %2，须升级到版本 %3 才能使用，但账簿为只读，不能升级；未作任何修改")
                            .arg(where)
                            .arg(version)
                            .arg(latestSchemaVersion()));
        if (db->m_dialect == Dialect::Sqlite) {
            // WAL lets readers go on while one writer works; NORMAL is durable enough with WAL.
            if (!db->m_readOnly)
                db->execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
            // This and foreign_keys are settings of the connection, not of the file, so each open
            // sets them again. SQLite ignores foreign_keys inside a transaction, so it has to come
            // before the migrations.
            db->execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
            db->execDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
        } else {
            // The session's default limit, which WriteTransaction and lockRows() override with SET
            // LOCAL. PostgreSQL reads 0 as no limit, hence the minimum of 1 ms.
            db->execDirect(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, settings.busyTimeoutMs)));
            db->execDirect(QStringLiteral("SET client_min_messages = warning"));
        }
        if (!db->m_readOnly)
            db->migrate();
    } catch (const ServiceError &e) {
        return fail(e.message());
    }
    return db;
}

bool Database::serverReadOnly() const
{
    // Asked outside a transaction, this shows what a new transaction would get, so it covers both
    // a read-only default and a standby server.
    QSqlQuery q = prepare(QStringLiteral("SELECT current_setting('transaction_read_only')"));
    exec(q);
    return q.next() && q.value(0).toString() == QLatin1String("on");
}

bool Database::hasNoTables() const
{
    // Neither query filters by kind of object, so a lone view or index also makes the database
    // count as occupied.
    QSqlQuery q = prepare(m_dialect == Dialect::Sqlite
                              ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master")
                              : QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                               " WHERE n.nspname = current_schema()"));
    exec(q);
    return q.next() && q.value(0).toLongLong() == 0;
}

Database::~Database()
{
    {
        // The inner scope drops this handle before removeDatabase(), which Qt requires to find no
        // copies in use. After an open() that failed before adding the connection, there is simply
        // nothing to close or remove.
        QSqlDatabase c = QSqlDatabase::database(m_name, false);
        if (c.isOpen())
            c.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::connection() const
{
    // The false keeps Qt from opening a closed connection on its own.
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Database::prepare(const QString &sql) const
{
    QSqlQuery q(connection());
    // Rows can only be read once, from first to last, which spares Qt from caching them. It has to
    // be set before the statement runs.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("数据库语句错误：%1").arg(primaryText(q.lastError())),
                            kindOf(q.lastError()), q.lastError().nativeErrorCode());
    return q;
}

void Database::exec(QSqlQuery &q, std::initializer_list<QVariant> values)
{
    int i = 0;
    // Positions count from 0 in the order of the "?" marks. An empty list binds nothing and leaves
    // earlier bindings as they are.
    for (const QVariant &v : values)
        q.bindValue(i++, v);
    if (!q.exec())
        throw DatabaseError::from(q.lastError());
}

void Database::execDirect(const QString &sql) const
{
    QSqlQuery q(connection());
    if (!q.exec(sql))
        throw DatabaseError::from(q.lastError());
}

void Database::notifyWaiting(bool waiting) const
{
    if (m_waitObserver)
        m_waitObserver(waiting);
}

QDeadlineTimer Database::waitDeadline() const
{
    // The copy holds a fixed end time, not a duration: with 5000 ms and 3200 ms already gone, the
    // next wait gets 1800. Without a budget each call starts a full BusyTimeout of its own.
    return m_budget ? *m_budget : QDeadlineTimer(qint64(m_settings.busyTimeoutMs));
}

void Database::lockRows(const QString &selectForUpdate, std::initializer_list<QVariant> values) const
{
    if (m_dialect != Dialect::Postgres)
        return;
    // A refused NOWAIT aborts the whole PostgreSQL transaction; the savepoint lets the work done
    // before it survive for the second attempt. SAVEPOINT is an error outside a transaction, so
    // callers need an open WriteTransaction.
    execDirect(QStringLiteral("SAVEPOINT fundhost_lock"));
    {
        // Freed only after the rollback below: the server refuses to free it in the aborted state.
        QSqlQuery tryLock = prepare(selectForUpdate + QStringLiteral(" NOWAIT"));
        try {
            exec(tryLock, values);
            execDirect(QStringLiteral("RELEASE SAVEPOINT fundhost_lock"));
            return;
        } catch (const DatabaseError &e) {
            if (e.kind() != DatabaseError::Kind::Busy)
                throw;
        }
        execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT fundhost_lock"));
    }
    const std::function<void(bool)> notify = [this](bool w) { notifyWaiting(w); };
    const WaitNotice notice(notify);
    // A deadline without end reports -1 and passes the check below, to become 0, no limit, in SET
    // LOCAL. Only a spent budget gives up here, with the SQLSTATE the server itself uses for a
    // lock timeout.
    const qint64 left = waitDeadline().remainingTime();
    if (left == 0)
        throw DatabaseError(kBusyMessage, DatabaseError::Kind::Busy, QStringLiteral("55P03"));
    // 0 would mean no limit at all.
    execDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(left < 0 ? 0 : qMax<qint64>(1, left)));
    QSqlQuery wait = prepare(selectForUpdate);
    try {
        exec(wait, values);
    } catch (const DatabaseError &) {
        // Out of the aborted state first, so that the statement can be freed; the caller
        // rolls the transaction back (and may run it again).
        execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT fundhost_lock"));
        throw;
    }
    // Releasing the savepoint keeps the row locks, which last until the transaction ends, as does
    // the shortened lock_timeout.
    execDirect(QStringLiteral("RELEASE SAVEPOINT fundhost_lock"));
}

int Database::latestSchemaVersion()
{
    return schema::latestVersion();
}

int Database::schemaVersion() const
{
    const QString exists = m_dialect == Dialect::Sqlite
        ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
        : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                         " WHERE table_schema = current_schema() AND table_name = 'schema_version'");
    // The table is looked up first because selecting from a missing one would be an error rather
    // than version 0. An existing but empty table also gives 0, through COALESCE.
    QSqlQuery t = prepare(exists);
    exec(t);
    if (!t.next() || t.value(0).toInt() == 0)
        return 0;
    QSqlQuery q = prepare(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
    exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

void Database::migrate()
{
    execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL PRIMARY KEY,"
                              " applied_at TEXT NOT NULL)"));
    const QString idColumn = m_dialect == Dialect::Sqlite
        ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") // never reuses a deleted key
        : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    // Versions must come in ascending order: the test compares with the highest one recorded, so a
    // 2 listed after a 3 would be skipped. Books at 3 with a latest version of 5 run 4 and 5, each
    // in its own transaction.
    for (const schema::Migration &m : schema::migrations(m_dialect)) {
        // This first check takes no write lock, so opening books that are up to date does not wait
        // for a writer here.
        if (m.version <= schemaVersion())
            continue;
        WriteTransaction tx(*this);
        // Another process may have migrated while this one waited for the lock; on the server
        // the table lock makes the second one wait here.
        if (m_dialect == Dialect::Postgres)
            execDirect(QStringLiteral("LOCK TABLE schema_version IN SHARE ROW EXCLUSIVE MODE"));
        // Leaving the iteration here destroys tx uncommitted, which rolls it back and frees the
        // lock.
        if (m.version <= schemaVersion())
            continue;
        const auto run = [&](const QStringList &statements) {
            for (QString sql : statements) {
                sql.replace(QLatin1String("{ID}"), idColumn);
                execDirect(sql);
            }
        };
        run(m.statements);
        // The fill step sees the tables as m.statements left them and runs before m.after. It is
        // already inside tx and must not begin a transaction of its own.
        if (m.fill)
            m.fill(*this);
        run(m.after);
        // The version is recorded in the same transaction as the changes, so an interrupted
        // migration leaves neither and runs again at the next open.
        QSqlQuery q = prepare(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
        exec(q, {m.version, QDateTime::currentDateTime().toString(Qt::ISODate)});
        tx.commit();
    }
}

QDateTime Database::serverNow() const
{
    // Both queries produce the same text with three digits of milliseconds, so one format parses
    // either. On PostgreSQL LOCALTIMESTAMP stands still within a transaction: repeated calls there
    // return its start time.
    const QString sql = m_dialect == Dialect::Sqlite
        ? QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')")
        : QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS.MS')");
    QSqlQuery q = prepare(sql);
    exec(q);
    if (!q.next())
        throw ServiceError(QStringLiteral("无法读取数据库时间"));
    const QDateTime dt = QDateTime::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        throw ServiceError(QStringLiteral("数据库时间无效：%1").arg(q.value(0).toString()));
    return dt;
}

WaitBudget::WaitBudget(Database &db)
    : m_db(db), m_deadline(qint64(db.settings().busyTimeoutMs)), m_outer(db.m_budget)
{
    // Only the outermost budget installs its deadline. An inner one created with 2000 ms left does
    // not bring back the full time; its own deadline stays unused.
    if (!m_outer)
        db.m_budget = &m_deadline; // an enclosing budget keeps counting
}

WaitBudget::~WaitBudget()
{
    // Puts back what was active before, null for the outermost. The Database points into this
    // object, so budgets must end in reverse order of their creation.
    m_db.m_budget = m_outer;
}

WriteTransaction::WriteTransaction(const Database &db) : m_db(db)
{
    // The methods say what they cannot do first; this keeps anything else from trying.
    if (db.isReadOnly())
        throw ServiceError(QStringLiteral("账簿为只读，不能写入"));
    if (db.dialect() == Dialect::Sqlite) {
        beginSqlite();
        return;
    }
    db.execDirect(QStringLiteral("BEGIN"));
    m_open = true;
    // BEGIN itself waits for no lock, so a spent budget does not fail here; it becomes 1 ms, and
    // the first contended lock then reports busy. SET LOCAL ends with the transaction, which
    // brings back the session's limit.
    const qint64 left = db.waitDeadline().remainingTime();
    db.execDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(left < 0 ? 0 : qMax<qint64>(1, left)));
}

void WriteTransaction::beginSqlite()
{
    // The first attempt does not wait, so that a wait can be announced before it starts;
    // SQLite's busy handler then waits for at most what is left of the budget.
    const int configured = m_db.settings().busyTimeoutMs;
    auto busyTimeout = [this](qint64 ms) { m_db.execDirect(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)); };
    QSqlQuery q(m_db.connection());
    auto begin = [&](qint64 waitMs) {
        busyTimeout(waitMs);
        const bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        busyTimeout(configured);
        if (ok)
            return true;
        if (kindOf(q.lastError()) != DatabaseError::Kind::Busy)
            throw DatabaseError(QStringLiteral("无法开始数据库事务：%1").arg(primaryText(q.lastError())),
                                kindOf(q.lastError()), q.lastError().nativeErrorCode());
        return false;
    };
    if (begin(0)) {
        m_open = true;
        return;
    }
    const std::function<void(bool)> notify = [this](bool w) { m_db.notifyWaiting(w); };
    const WaitNotice notice(notify);
    const QDeadlineTimer deadline = m_db.waitDeadline();
    // SQLite may report busy before its timeout is over, so the rest is used for another try: back
    // after 1200 of 5000 ms, the next waits up to 3800. With no time left the body never runs and
    // the busy error follows at once.
    for (qint64 left = deadline.remainingTime(); left != 0; left = deadline.remainingTime()) {
        if (begin(left < 0 ? std::numeric_limits<int>::max() : left)) {
            m_open = true;
            return;
        }
    }
    // The code is SQLite's own number for busy, so code() reads the same as for an error from the
    // driver.
    throw DatabaseError(kBusyMessage, DatabaseError::Kind::Busy, QStringLiteral("5"));
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        QSqlQuery q(m_db.connection());
        // Run directly on the query, since execDirect() would throw out of a destructor; a failed
        // rollback is ignored.
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

void WriteTransaction::commit()
{
    QSqlQuery q(m_db.connection());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        // Saved before the rollback. SQLite can refuse a COMMIT and keep the transaction open, so
        // it is ended explicitly, and clearing m_open stops the destructor from rolling back
        // again.
        const QSqlError e = q.lastError();
        QSqlQuery r(m_db.connection());
        r.exec(QStringLiteral("ROLLBACK"));
        m_open = false;
        const DatabaseError d = DatabaseError::from(e);
        // Only the message is wrapped. A serialization failure at commit keeps Kind::Conflict and
        // 40001, so callers can still decide to run the work again.
        throw DatabaseError(QStringLiteral("提交数据库事务失败：%1").arg(d.message()), d.kind(), d.code());
    }
    m_open = false;
}

} // namespace fundhost
