#pragma once
// Where the host's books live: the [Database] section of the host's ini file.
//
//   [Database]
//   Driver=QSQLITE          ; or QPSQL
//   Path=fundhost.db        ; QSQLITE: the file, relative to the ini file's folder
//   Host=db.example  Port=5432  Name=fund  User=fund   ; QPSQL
//   PasswordEnv=FUNDHOST_DB_PASSWORD   ; QPSQL: the environment variable holding the password
//   BusyTimeout=5000        ; milliseconds a locked database is waited for
//
// The password is never read from the file itself; without it libpq falls back to its own
// means (~/.pgpass, PGPASSWORD). Section and key names are matched without regard to case.

#include "fundhost/FundhostExport.h"

#include <QString>

namespace fundhost {

struct FUNDHOST_EXPORT DatabaseSettings {
    QString driver = QStringLiteral("QSQLITE");
    QString path;            // QSQLITE
    QString host;            // QPSQL
    int port = 0;
    QString name;
    QString user;
    QString password;        // filled from the environment, never from the ini file
    int busyTimeoutMs = 5000;

    static DatabaseSettings sqliteFile(const QString &path);
    // Reads the [Database] section; a missing file or section gives the defaults with
    // Path defaultPath, or "fundhost.db" beside the ini file when that is empty. *error is
    // set for unusable values and for a file that exists but cannot be read or parsed
    // (IniFile).
    static DatabaseSettings fromIni(const QString &iniFile, QString *error = nullptr,
                                    const QString &defaultPath = {});

    bool isSqlite() const { return driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0; }
    bool isPostgres() const { return driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0; }
};

} // namespace fundhost
