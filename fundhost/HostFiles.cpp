#include "fundhost/HostFiles.h"

#include "platform/data/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fundhost {

namespace {

const QString kDemoBooks = QStringLiteral("fundhost-demo.db");

} // namespace

QString hostIniFile()
{
    return QDir(plat::ProgramFolders::settingsFolder()).filePath(QStringLiteral("fundhost.ini"));
}

QString demoBooksFor(const QString &iniFile)
{
    // By path: comparing QFileInfo objects of files that do not exist is undefined.
    const QString ini = QDir::cleanPath(QFileInfo(iniFile).absoluteFilePath());
    if (ini == QDir::cleanPath(hostIniFile()))
        return QDir(plat::ProgramFolders::dataFolder()).filePath(kDemoBooks);
    return QFileInfo(ini).absoluteDir().filePath(kDemoBooks);
}

} // namespace fundhost
