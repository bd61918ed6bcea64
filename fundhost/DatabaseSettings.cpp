/*
 * Builds connection settings, either from a bare SQLite path or by laying the ini file's values
 * over the struct's defaults. The default path is set before the file is loaded, so a failed load
 * still returns it. Problems go into *error while a settings object is returned regardless, so
 * callers must check *error too.
 */
#include "fundhost/DatabaseSettings.h"

#include "fundhost/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace fundhost {

DatabaseSettings DatabaseSettings::sqliteFile(const QString &path)
{
    DatabaseSettings s;
    s.path = path;
    return s;
}

DatabaseSettings DatabaseSettings::fromIni(const QString &iniFile, QString *error, const QString &defaultPath)
{
    DatabaseSettings s;
    const QFileInfo info(iniFile);
    const QDir base = info.absoluteDir();
    s.path = defaultPath.isEmpty() ? base.filePath(QStringLiteral("fundhost.db")) : defaultPath;

    IniFile ini;
    if (!ini.load(iniFile, error))
        return s;
    auto value = [&ini](const QString &key) { return ini.value(QStringLiteral("Database"), key); };
    // Reading goes on after a bad value, so with two of them the later message is the one kept.
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
    };

    if (const QString d = value(QStringLiteral("Driver")); !d.isEmpty())
        s.driver = d.toUpper();
    if (!s.isSqlite() && !s.isPostgres())
        fail(QStringLiteral("不支持的数据库驱动：%1").arg(s.driver));
    if (const QString p = value(QStringLiteral("Path")); !p.isEmpty())
        s.path = QDir::isAbsolutePath(p) ? p : base.filePath(p);
    s.host = value(QStringLiteral("Host"));
    s.name = value(QStringLiteral("Name"));
    s.user = value(QStringLiteral("User"));
    if (const QString p = value(QStringLiteral("Port")); !p.isEmpty()) {
        bool ok = false;
        s.port = p.toInt(&ok);
        // Port 0 is refused when written out, though it is the default for a missing key;
        // Database::open() then leaves the port to the driver.
        if (!ok || s.port <= 0 || s.port > 65535)
            fail(QStringLiteral("数据库端口无效：%1").arg(p));
    }
    if (const QString t = value(QStringLiteral("BusyTimeout")); !t.isEmpty()) {
        bool ok = false;
        s.busyTimeoutMs = t.toInt(&ok);
        if (!ok || s.busyTimeoutMs < 0)
            fail(QStringLiteral("数据库等待时间无效：%1").arg(t));
    }
    QString envName = value(QStringLiteral("PasswordEnv"));
    if (envName.isEmpty())
        envName = QStringLiteral("FUNDHOST_DB_PASSWORD");
    // An unset variable gives an empty password, which Database::open() does not pass on.
    s.password = qEnvironmentVariable(envName.toLocal8Bit().constData());
    return s;
}

} // namespace fundhost
