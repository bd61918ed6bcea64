#pragma once
// The logged-in user's settings (the list windows' column layouts and the like), kept in an
// ini file beside the host's settings file: fundhost.ini keeps its users' settings in
// fundhost.users.ini, one section per user, so that each operator finds his own windows
// again. The host installs it for the plug-in and its own windows (plat::UserSettings).

#include "platform/ui/UserSettings.h"

#include <QSettings>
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
    QString path(const QString &key) const;

    mutable QSettings m_file;
    QString m_user;
};

} // namespace fundhost::app
