/*
 * Serves one user's settings from a map cached over his section of the file. Reads pass through
 * refresh, which reads the section again only when its stamp differs from the kept one; setValue
 * and remove pass through change, which edits the current values under the section's lock and then
 * caches what was written.
 */
#include "fundhost/app/UserSettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace fundhost::app {

QString UserSettingsFile::fileFor(const QString &hostIni)
{
    // Only the last suffix is dropped: host.test.ini gives host.test.users.ini in the same folder.
    const QFileInfo ini(hostIni);
    return ini.absoluteDir().filePath(ini.completeBaseName() + QStringLiteral(".users.ini"));
}

UserSettingsFile::UserSettingsFile(const QString &hostIni, const QString &userCode)
    : m_section(fileFor(hostIni), userCode)
{
}

void UserSettingsFile::refresh() const
{
    // Taken before the read: if the file changes in between, the older stamp is kept and the next
    // call reads again.
    const auto stamp = m_section.stamp();
    if (m_loaded && stamp == m_stamp)
        return;
    QString problem;
    m_values = m_section.read(&problem);
    m_stamp = stamp;
    m_loaded = true;
    if (!problem.isEmpty() && !m_warned) {
        // refresh runs on each value(), so without this flag a broken section would warn again and
        // again.
        m_warned = true;
        qWarning("fundhost: 用户设置文件 %s 中本用户的一节无法读取（%s），已忽略；下次保存时重写",
                 qPrintable(QDir::toNativeSeparators(m_section.fileName())), qPrintable(problem));
    }
}

QString UserSettingsFile::value(const QString &key) const
{
    refresh();
    return m_values.value(key);
}

void UserSettingsFile::change(const std::function<void(QMap<QString, QString> &)> &edit)
{
    QString error;
    QMap<QString, QString> written;
    // Read again under the lock: another session of the same user may have saved since.
    if (!m_section.update(
            [&](QMap<QString, QString> &values) {
                edit(values);
                written = values;
            },
            &error)) {
        qWarning("fundhost: %s", qPrintable(error));
        // The cache stays as it was, so value() does not return a setting that was not saved.
        return;
    }
    m_values = written;
    m_stamp = m_section.stamp();
    m_loaded = true;
}

void UserSettingsFile::setValue(const QString &key, const QString &value)
{
    change([&](QMap<QString, QString> &values) { values.insert(key, value); });
}

void UserSettingsFile::remove(const QString &key)
{
    change([&](QMap<QString, QString> &values) { values.remove(key); });
}

} // namespace fundhost::app
