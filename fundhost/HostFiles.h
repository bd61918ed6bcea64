#pragma once
// The host's own files, shared by fundhost and fundhost-call: its settings file and the demo
// books that belong to a settings file. In a build tree both lie beside the programs; an
// installed host keeps them in the user's settings and data folders (plat::ProgramFolders).

#include "fundhost/FundhostExport.h"

#include <QString>

namespace fundhost {

// fundhost.ini in the host's settings folder.
FUNDHOST_EXPORT QString hostIniFile();

// The demo books of a settings file, used when its [Database] names no Path: for the host's
// own file, fundhost-demo.db in the data folder; for any other, fundhost-demo.db beside it.
FUNDHOST_EXPORT QString demoBooksFor(const QString &iniFile);

} // namespace fundhost
