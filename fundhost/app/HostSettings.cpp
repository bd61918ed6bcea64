#include "fundhost/app/HostSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace fundhost::app {

namespace {

const QString kDefaultDatabaseFile = QStringLiteral("fundhost-demo.db");

} // namespace

QString readIniText(const QString &iniFile, const QString &section, const QString &key)
{
    // As the Windows profile functions read it: the first matching key of the first matching
    // section wins, names without regard to case, blanks and one pair of quotes stripped.
    QFile f(iniFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString v = line.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

bool HostSettings::load(const QString &iniFile, HostSettings &out, QString *error)
{
    HostSettings s;
    s.iniFile = QFileInfo(iniFile).absoluteFilePath();
    QString dbError;
    s.database = DatabaseSettings::fromIni(s.iniFile, &dbError);
    if (!dbError.isEmpty()) {
        if (error)
            *error = dbError;
        return false;
    }
    if (readIniText(s.iniFile, QStringLiteral("Database"), QStringLiteral("Path")).isEmpty())
        s.database.path = QFileInfo(s.iniFile).absoluteDir().filePath(kDefaultDatabaseFile);

    const QString demo = readIniText(s.iniFile, QStringLiteral("Database"), QStringLiteral("DemoData"));
    if (!demo.isEmpty()) {
        if (demo == QLatin1String("0") || demo.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || demo.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            s.demoData = false;
        else if (demo == QLatin1String("1") || demo.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 || demo.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            s.demoData = true;
        else {
            if (error)
                *error = QStringLiteral("[Database] DemoData 的值无效：%1（应为 0 或 1）").arg(demo);
            return false;
        }
    }
    if (const QString user = readIniText(s.iniFile, QStringLiteral("Login"), QStringLiteral("User")); !user.isEmpty())
        s.userCode = user;
    out = s;
    return true;
}

QString HostSettings::defaultText()
{
    return QStringLiteral(
        "; fundhost settings. Section and key names are matched without regard to case.\n"
        "\n"
        "[Database]\n"
        "; QSQLITE: an embedded database file; QPSQL: a PostgreSQL server\n"
        "Driver=QSQLITE\n"
        "; QSQLITE: the file, relative to this file's folder\n"
        "Path=%1\n"
        "; QPSQL: the server and the database; the password comes from the environment\n"
        "; variable named by PasswordEnv, never from this file\n"
        ";Host=localhost\n"
        ";Port=5432\n"
        ";Name=fund\n"
        ";User=fund\n"
        ";PasswordEnv=FUNDHOST_DB_PASSWORD\n"
        "; milliseconds a locked database is waited for\n"
        "BusyTimeout=5000\n"
        "; 1: a database without books gets the demo books when it opens; 0: never\n"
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
        .arg(kDefaultDatabaseFile);
}

bool HostSettings::writeDefault(const QString &iniFile, QString *error)
{
    QSaveFile f(iniFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(defaultText().toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace fundhost::app
