#pragma once
// The logged-in user's settings (the list windows' column layouts and the like), kept in an
// ini file beside the host's settings file: fundhost.ini keeps its users' settings in
// fundhost.users.ini, one section per user, so that each operator finds his own windows
// again. The host installs it for the plug-in and its own windows (plat::UserSettings).
//
// Only the user's own section is read and written (IniSection): another user's broken line
// or garbage in the file never costs this user anything, and a save rewrites this section
// alone, atomically. A section of this user that cannot be read is ignored, with one
// warning, and is replaced by the next save.

#include "fundhost/app/IniSection.h"
#include "platform/ui/UserSettings.h"

#include <QMap>
#include <QString>

namespace fundhost::app {

class UserSettingsFile : public plat::UserSettings {
public:
    // The file for the settings file hostIni, for the user userCode.
    UserSettingsFile(const QString &hostIni, const QString &userCode);
    static QString fileFor(const QString &hostIni);

    QString value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    // Reads the section again when another session changed the file.
    void refresh() const;
    void change(const std::function<void(QMap<QString, QString> &)> &edit);

    IniSection m_section;
    mutable QMap<QString, QString> m_values;
    mutable QPair<QDateTime, qint64> m_stamp;
    mutable bool m_loaded = false;
    mutable bool m_warned = false;
};

} // namespace fundhost::app
