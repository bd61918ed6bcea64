#pragma once
// Settings the host keeps for its logged-in user: window layouts and the like, which
// should be found again in the next session. A host installs its store once, as it
// installs its business service; without one, nothing is kept and nothing is found.
// The installer keeps ownership and keeps the store alive while windows may use it.

#include <QString>

namespace plat {

class UserSettings {
public:
    virtual ~UserSettings() = default;
    // The text stored under key, or an empty text.
    virtual QString value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Installs the store (nullptr removes it); returns the one installed before.
UserSettings *installUserSettings(UserSettings *settings);
UserSettings *installedUserSettings();

// Scope guard that installs a store and puts the previous one back.
class UserSettingsInstallation {
public:
    explicit UserSettingsInstallation(UserSettings *s) : m_prev(installUserSettings(s)) {}
    ~UserSettingsInstallation() { installUserSettings(m_prev); }
    UserSettingsInstallation(const UserSettingsInstallation &) = delete;
    UserSettingsInstallation &operator=(const UserSettingsInstallation &) = delete;

private:
    UserSettings *m_prev;
};

} // namespace plat
