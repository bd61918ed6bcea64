#include "fundhost/Database.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>

namespace fundhost {

namespace {

QAtomicInt connectionCounter;

struct Migration {
    int version;
    QStringList statements;
};

// {ID} is the dialect's auto-numbered key column.
const QList<Migration> &migrations()
{
    static const QList<Migration> list = {
        {1,
         {
             QStringLiteral("CREATE TABLE users (l_id {ID}, vc_code TEXT NOT NULL UNIQUE, vc_name TEXT NOT NULL)"),
             // l_kind: 1 fund account set, 2 management account set
             QStringLiteral("CREATE TABLE account_sets (l_id {ID}, vc_code TEXT NOT NULL UNIQUE, vc_name TEXT NOT NULL,"
                            " l_kind INTEGER NOT NULL CHECK (l_kind IN (1, 2)))"),
             QStringLiteral("CREATE TABLE user_account_sets (l_user BIGINT NOT NULL REFERENCES users (l_id),"
                            " l_fund BIGINT NOT NULL REFERENCES account_sets (l_id), PRIMARY KEY (l_user, l_fund))"),
             QStringLiteral("CREATE TABLE markets (l_code INTEGER NOT NULL PRIMARY KEY, vc_name TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE invest_types (l_code INTEGER NOT NULL PRIMARY KEY, vc_name TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE securities (l_id {ID}, vc_code TEXT NOT NULL, vc_name TEXT NOT NULL,"
                            " l_sclb INTEGER NOT NULL REFERENCES markets (l_code),"
                            " l_tzlx INTEGER NOT NULL REFERENCES invest_types (l_code),"
                            " vc_jsbz TEXT NOT NULL DEFAULT 'CNY', vc_sx TEXT NOT NULL DEFAULT '',"
                            " UNIQUE (vc_code, l_sclb))"),
             QStringLiteral("CREATE TABLE portfolios (l_id {ID}, l_fund BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " vc_code TEXT NOT NULL, vc_name TEXT NOT NULL, UNIQUE (l_fund, vc_code))"),
             // Amounts and quantities are integers in ten-thousandths; dates are day numbers.
             QStringLiteral("CREATE TABLE positions (l_combi BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_security BIGINT NOT NULL REFERENCES securities (l_id), l_date INTEGER NOT NULL,"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL DEFAULT 0,"
                            " en_interest BIGINT NOT NULL DEFAULT 0, en_int_adjust BIGINT NOT NULL DEFAULT 0,"
                            " en_fv_change BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (l_combi, l_security, l_date))"),
             QStringLiteral("CREATE TABLE prices (l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " l_date INTEGER NOT NULL, en_close BIGINT NOT NULL, PRIMARY KEY (l_security, l_date))"),
             QStringLiteral("CREATE TABLE transfers (l_id {ID}, l_user BIGINT NOT NULL REFERENCES users (l_id),"
                            " d_time TEXT NOT NULL, l_fund_from BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " l_fund_to BIGINT NOT NULL REFERENCES account_sets (l_id),"
                            " l_combi_from BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_combi_to BIGINT NOT NULL REFERENCES portfolios (l_id), l_date INTEGER NOT NULL,"
                            " l_price_mode INTEGER NOT NULL CHECK (l_price_mode IN (1, 2)),"
                            " l_lines INTEGER NOT NULL, en_value BIGINT NOT NULL)"),
             QStringLiteral("CREATE TABLE holdings (l_id {ID}, l_combi BIGINT NOT NULL REFERENCES portfolios (l_id),"
                            " l_date INTEGER NOT NULL, l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " en_quantity BIGINT NOT NULL, en_cost BIGINT NOT NULL, en_interest BIGINT NOT NULL,"
                            " en_int_adjust BIGINT NOT NULL, en_fv_change BIGINT NOT NULL,"
                            " c_finish CHAR(1) NOT NULL DEFAULT '0' CHECK (c_finish IN ('0', '1')),"
                            " l_transfer BIGINT REFERENCES transfers (l_id),"
                            " UNIQUE (l_combi, l_date, l_security))"),
             QStringLiteral("CREATE TABLE transfer_lines (l_transfer BIGINT NOT NULL REFERENCES transfers (l_id),"
                            " l_holding BIGINT NOT NULL REFERENCES holdings (l_id),"
                            " l_security BIGINT NOT NULL REFERENCES securities (l_id),"
                            " en_quantity BIGINT NOT NULL, en_value BIGINT NOT NULL, PRIMARY KEY (l_transfer, l_holding))"),
             // Deleting regenerated holdings checks this reference; without the index every
             // deleted row would scan the journal.
             QStringLiteral("CREATE INDEX transfer_lines_holding ON transfer_lines (l_holding)"),
             QStringLiteral("CREATE INDEX holdings_transfer ON holdings (l_transfer)"),
         }},
    };
    return list;
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t;
}

bool isBusy(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") // SQLITE_BUSY, SQLITE_LOCKED
        || code == QLatin1String("55P03") || code == QLatin1String("40P01"); // lock not available, deadlock
}

} // namespace

std::unique_ptr<Database> Database::open(const DatabaseSettings &settings, QString *error)
{
    std::unique_ptr<Database> db(new Database);
    db->m_settings = settings;
    db->m_name = QStringLiteral("fundhost-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return nullptr;
    };

    if (settings.isSqlite()) {
        db->m_dialect = Dialect::Sqlite;
        if (settings.path.isEmpty())
            return fail(QStringLiteral("未指定数据库文件"));
    } else if (settings.isPostgres()) {
        db->m_dialect = Dialect::Postgres;
    } else {
        return fail(QStringLiteral("不支持的数据库驱动：%1").arg(settings.driver));
    }

    QSqlDatabase c = QSqlDatabase::addDatabase(settings.driver.toUpper(), db->m_name);
    if (!c.isValid())
        return fail(QStringLiteral("数据库驱动 %1 不可用").arg(settings.driver));
    if (db->m_dialect == Dialect::Sqlite) {
        c.setDatabaseName(settings.path);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs));
    } else {
        c.setHostName(settings.host);
        if (settings.port > 0)
            c.setPort(settings.port);
        c.setDatabaseName(settings.name);
        c.setUserName(settings.user);
        if (!settings.password.isEmpty())
            c.setPassword(settings.password);
        c.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, settings.busyTimeoutMs / 1000)));
    }
    if (!c.open())
        return fail(QStringLiteral("无法打开数据库：%1").arg(errorText(c.lastError())));

    try {
        if (db->m_dialect == Dialect::Sqlite) {
            // WAL lets readers go on while one writer works; NORMAL is durable enough with WAL.
            db->execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
            db->execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
            db->execDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
        } else {
            db->execDirect(QStringLiteral("SET lock_timeout = %1").arg(settings.busyTimeoutMs));
            db->execDirect(QStringLiteral("SET client_min_messages = warning"));
        }
        db->migrate();
    } catch (const ServiceError &e) {
        return fail(e.message());
    }
    return db;
}

Database::~Database()
{
    {
        QSqlDatabase c = QSqlDatabase::database(m_name, false);
        if (c.isOpen())
            c.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Database::prepare(const QString &sql) const
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ServiceError(QStringLiteral("数据库语句错误：%1").arg(errorText(q.lastError())));
    return q;
}

void Database::exec(QSqlQuery &q, std::initializer_list<QVariant> values)
{
    int i = 0;
    for (const QVariant &v : values)
        q.bindValue(i++, v);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        if (isBusy(e))
            throw ServiceError(QStringLiteral("数据库正忙，请稍后再试（%1）").arg(errorText(e)));
        throw ServiceError(QStringLiteral("数据库操作失败：%1").arg(errorText(e)));
    }
}

void Database::execDirect(const QString &sql) const
{
    QSqlQuery q(connection());
    if (!q.exec(sql))
        throw ServiceError(QStringLiteral("数据库操作失败：%1").arg(errorText(q.lastError())));
}

QString Database::forUpdate() const
{
    return m_dialect == Dialect::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

int Database::latestSchemaVersion()
{
    return migrations().constLast().version;
}

int Database::schemaVersion() const
{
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
    for (const Migration &m : migrations()) {
        if (m.version <= schemaVersion())
            continue;
        WriteTransaction tx(*this);
        // Another process may have migrated while this one waited for the lock.
        if (m.version <= schemaVersion())
            continue;
        for (QString sql : m.statements) {
            sql.replace(QLatin1String("{ID}"), idColumn);
            execDirect(sql);
        }
        QSqlQuery q = prepare(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
        exec(q, {m.version, QDateTime::currentDateTime().toString(Qt::ISODate)});
        tx.commit();
    }
}

QDateTime Database::serverNow() const
{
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

WriteTransaction::WriteTransaction(const Database &db) : m_db(db)
{
    const QString begin = db.dialect() == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    // SQLite's own busy handler waits up to the busy timeout per attempt; a few attempts
    // bound the total wait, after which the operator is told instead of left hanging.
    constexpr int attempts = 3;
    QSqlError last;
    for (int i = 0; i < attempts; ++i) {
        QSqlQuery q(db.connection());
        if (q.exec(begin)) {
            m_open = true;
            return;
        }
        last = q.lastError();
        if (!isBusy(last))
            break;
        QThread::msleep(20);
    }
    if (isBusy(last))
        throw ServiceError(QStringLiteral("数据库正忙（其他操作正在写入），请稍后再试"));
    throw ServiceError(QStringLiteral("无法开始数据库事务：%1").arg(errorText(last)));
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        QSqlQuery q(m_db.connection());
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

void WriteTransaction::commit()
{
    QSqlQuery q(m_db.connection());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QString msg = errorText(q.lastError());
        QSqlQuery r(m_db.connection());
        r.exec(QStringLiteral("ROLLBACK"));
        m_open = false;
        throw ServiceError(QStringLiteral("提交数据库事务失败：%1").arg(msg));
    }
    m_open = false;
}

} // namespace fundhost
