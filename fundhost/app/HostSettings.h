#pragma once
// The host program's settings, read from its ini file (fundhost.ini beside the executable
// unless --ini names another):
//
//   [Database]   where the books live (see fundhost/DatabaseSettings.h), plus
//                DemoData=1: a database without books gets the demo books (0: never)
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
    DatabaseSettings database;
    bool demoData = true;
    QString userCode = QStringLiteral("admin");

    // Reads the file; a missing file gives the defaults (the books in fundhost-demo.db beside
    // it). False with *error for unusable values.
    static bool load(const QString &iniFile, HostSettings &out, QString *error);

    // Writes the commented default file, so that the operator sees every setting.
    static bool writeDefault(const QString &iniFile, QString *error);
    static QString defaultText();
};

// A text value of an ini file, section and key without regard to case; empty when absent.
QString readIniText(const QString &iniFile, const QString &section, const QString &key);

} // namespace fundhost::app
