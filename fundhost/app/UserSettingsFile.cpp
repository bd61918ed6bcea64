#include "fundhost/app/UserSettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace fundhost::app {

QString UserSettingsFile::fileFor(const QString &hostIni)
{
    const QFileInfo ini(hostIni);
    return ini.absoluteDir().filePath(ini.completeBaseName() + QStringLiteral(".users.ini"));
}

UserSettingsFile::UserSettingsFile(const QString &hostIni, const QString &userCode)
    : m_file(fileFor(hostIni), QSettings::IniFormat), m_user(userCode)
{
}

QString UserSettingsFile::path(const QString &key) const
{
    // "/" separates sections in QSettings: a user code holding one stays one section.
    QString user = m_user;
    user.replace(u'/', u'_').replace(u'\\', u'_');
    return user + u'/' + key;
}

QString UserSettingsFile::value(const QString &key) const { return m_file.value(path(key)).toString(); }

void UserSettingsFile::setValue(const QString &key, const QString &value)
{
    m_file.setValue(path(key), value);
    m_file.sync(); // another window of the same user reads it next
}

void UserSettingsFile::remove(const QString &key)
{
    m_file.remove(path(key));
    m_file.sync();
}

} // namespace fundhost::app
