#include "platform/ui/UserSettings.h"

namespace plat {

namespace {
UserSettings *g_settings = nullptr; // the host's, for the process; used on the UI thread
} // namespace

UserSettings *installUserSettings(UserSettings *settings)
{
    UserSettings *previous = g_settings;
    g_settings = settings;
    return previous;
}

UserSettings *installedUserSettings() { return g_settings; }

} // namespace plat
