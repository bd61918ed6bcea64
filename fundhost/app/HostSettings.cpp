/*
 * Reads the host's ini file into a settings struct, checks the values, and produces the commented
 * default file. load fills a local copy and hands it over at the end, so a failure leaves the
 * caller's struct as it was. The demo books' path, worked out from the ini file's path, links the
 * parts: load stores it, isDefaultDemoFile compares the database with it, and defaultText writes
 * it into the text that writeDefault saves.
 */
#include "fundhost/app/HostSettings.h"

#include "fundhost/HostFiles.h"
#include "fundhost/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fundhost::app {

QString readIniText(const QString &iniFile, const QString &section, const QString &key)
{
    IniFile ini;
    return ini.load(iniFile) ? ini.value(section, key) : QString();
}

bool HostSettings::load(const QString &iniFile, HostSettings &out, QString *error)
{
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    HostSettings s;
    s.iniFile = QFileInfo(iniFile).absoluteFilePath();
    s.demoBooks = demoBooksFor(s.iniFile);
    IniFile ini;
    if (QString why; !ini.load(s.iniFile, &why))
        return fail(why);
    QString dbError;
    // Success is read from dbError, not from the return value. The demo path must be set by now,
    // because it is passed in here.
    s.database = DatabaseSettings::fromIni(s.iniFile, &dbError, s.demoBooks);
    if (!dbError.isEmpty())
        return fail(dbError);

    const QString demo = ini.value(QStringLiteral("Database"), QStringLiteral("DemoData"));
    // An empty or absent value keeps the default, true. "No" in any letter case turns it off,
    // "YES" turns it on, and "2" is an error rather than a guess.
    if (!demo.isEmpty()) {
        if (demo == QLatin1String("0") || demo.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || demo.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            s.demoData = false;
        else if (demo == QLatin1String("1") || demo.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 || demo.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            s.demoData = true;
        else
            return fail(QStringLiteral("[Database] DemoData 的值无效：%1（应为 0 或 1）").arg(demo));
    }
    if (const QString user = ini.value(QStringLiteral("Login"), QStringLiteral("User")); !user.isEmpty())
        s.userCode = user;
    out = s;
    return true;
}

bool HostSettings::isDefaultDemoFile() const
{
    // By path: comparing QFileInfo objects of files that do not exist is undefined.
    return database.isSqlite()
        && QDir::cleanPath(QFileInfo(database.path).absoluteFilePath()) == QDir::cleanPath(demoBooks);
}

QString HostSettings::defaultText(const QString &iniFile)
{
    // The demo books beside the file are named relative to it, as an operator would; books
    // kept elsewhere (an installed host's data folder) are where a file without Path points.
    const QString books = demoBooksFor(iniFile);
    // Folders are compared, not files, as neither file need exist yet.
    const bool beside = QFileInfo(books).absolutePath() == QFileInfo(iniFile).absolutePath();
    const QString pathLines = beside
        ? QStringLiteral("; QSQLITE: the file, relative to this file's folder\n"
                         "Path=%1\n").arg(QFileInfo(books).fileName())
        : QStringLiteral("; QSQLITE: the file, relative to this file's folder; without Path, the\n"
                         "; program's own demo books:\n"
                         ";Path=%1\n").arg(books);
    // DemoData=1 and User=admin repeat the struct's initial values, so change both together. The
    // two arguments go into one arg call, so a path that contains "%2" is not itself substituted.
    return QStringLiteral(
        "; fundhost settings. Section and key names are matched without regard to case.\n"
        "\n"
        "[Database]\n"
        "; QSQLITE: an embedded database file; QPSQL: a PostgreSQL server\n"
        "Driver=QSQLITE\n"
        "%1"
        "; QPSQL: the server and the database; the password comes from the environment\n"
        "; variable named by PasswordEnv, never from this file\n"
        ";Host=localhost\n"
        ";Port=5432\n"
        ";Name=fund\n"
        ";User=fund\n"
        ";PasswordEnv=FUNDHOST_DB_PASSWORD\n"
        "; milliseconds a locked database is waited for\n"
        "BusyTimeout=5000\n"
        "; 1: the program's own demo file (%2) gets the demo books when it has none; 0: never.\n"
        "; Other databases get demo books only when fundhost is started with --demo.\n"
        "DemoData=1\n"
        "\n"
        "[Login]\n"
        "; the code of the logged-in user (demo books: admin, zhangsan, lisi)\n"
        "User=admin\n"
        "\n"
        "[SysInfo]\n"
        "; days added to the database date to give the business date (may be negative)\n"
        "AccountDateStep=0\n"
        "; an account set for host windows; the adjustment window always opens on <全部>\n"
        ";FundID=1\n")
        .arg(pathLines, beside ? QFileInfo(books).fileName() : books);
}

bool HostSettings::writeDefault(const QString &iniFile, QString *error)
{
    // The text goes to a temporary file that commit() renames over the target, so a failed write
    // leaves an existing file intact.
    QSaveFile f(iniFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The result of write is not needed here: QSaveFile remembers a write error and commit() then
    // fails.
    f.write(defaultText(iniFile).toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace fundhost::app
