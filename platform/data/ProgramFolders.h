#pragma once
// Where the running program's files are. Run from its build tree, everything lies beside the
// executable, as it always has. Installed, which the program knows by its private library
// folder beside its own folder (bin/../lib/<triplet>/fundhost), its libraries are there and
// the user's files go to the user's own folders (XDG, through QStandardPaths): settings under
// the config folder, data such as demo books under the data folder, each in a folder named
// after the package. Nothing is ever written beside an installed program.
//
// Works with or without an application object; every function may be called from any thread.

#include <QString>

namespace plat {

class ProgramFolders {
public:
    // The running executable's folder, symbolic links resolved.
    static QString programFolder();
    // Whether the program runs from an installed location.
    static bool isInstalled();
    // The host's own libraries and its plug-in.
    static QString libraryFolder();
    // The user's settings ("~/.config/fundhost" installed); not created here.
    static QString settingsFolder();
    // The user's data ("~/.local/share/fundhost" installed); not created here.
    static QString dataFolder();
};

} // namespace plat
