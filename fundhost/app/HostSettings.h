#pragma once
// The host program's settings, read from its ini file (fundhost::hostIniFile(): fundhost.ini
// beside the executable, or in the user's settings folder when installed, unless --ini names
// another):
//
//   [Database]   where the books live (see fundhost/DatabaseSettings.h), plus
//                DemoData=1: the program's own demo file (fundhost::demoBooksFor: beside the
//                ini file, or in the user's data folder for an installed host's own file)
//                is made with the demo books when it is missing or has no books (0: never).
//                Any other database gets demo books only when the operator asks for them
//                (fundhost --demo); a missing database file is an error.
//   [Login]      User=admin: the code of the logged-in user
//   [SysInfo]    AccountDateStep, FundID: read by the plug-in itself, from the host's own
//                ini file (the executable's name with ".ini"); shown here for the operator
//
// Section and key names are matched without regard to case.

#include "fundhost/DatabaseSettings.h"

#include <QString>

namespace fundhost::app {

struct HostSettings {
    QString iniFile;            // absolute
    QString demoBooks;          // the program's own demo file for this ini file
    DatabaseSettings database;
    bool demoData = true;
    QString userCode = QStringLiteral("admin");

    // Reads the file; a missing file gives the defaults (the books in the demo file). False with *error for unusable values and for a file that exists but cannot be
    // read or parsed.
    static bool load(const QString &iniFile, HostSettings &out, QString *error);

    // Whether the books are the program's own demo file.
    bool isDefaultDemoFile() const;

    // Writes the commented default file, so that the operator sees every setting; the
    // folder must exist.
    static bool writeDefault(const QString &iniFile, QString *error);
    static QString defaultText(const QString &iniFile);
};

// A text value of an ini file, section and key without regard to case; empty when absent or
// when the file cannot be read (IniFile).
QString readIniText(const QString &iniFile, const QString &section, const QString &key);

} // namespace fundhost::app
