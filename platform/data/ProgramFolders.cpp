#include "platform/data/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Set by the build from the install layout (cmake/InstallLayout.cmake).
#ifndef FUND_LIBDIR_FROM_BINDIR
#error "FUND_LIBDIR_FROM_BINDIR: the private library folder relative to the programs' folder"
#endif
#ifndef FUND_PACKAGE_NAME
#error "FUND_PACKAGE_NAME: the package's name, which names the user's folders"
#endif

namespace plat {

namespace {

QString installedLibraryFolder()
{
    return QDir::cleanPath(ProgramFolders::programFolder() + u'/' + QStringLiteral(FUND_LIBDIR_FROM_BINDIR));
}

QString userFolder(QStandardPaths::StandardLocation kind)
{
    return QDir(QStandardPaths::writableLocation(kind)).filePath(QStringLiteral(FUND_PACKAGE_NAME));
}

} // namespace

QString ProgramFolders::programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Service hosts and command-line tools may run without an application object.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

bool ProgramFolders::isInstalled()
{
    // A build tree keeps its libraries beside the programs and has no such folder.
    return QFileInfo(installedLibraryFolder()).isDir();
}

QString ProgramFolders::libraryFolder()
{
    return isInstalled() ? installedLibraryFolder() : programFolder();
}

QString ProgramFolders::settingsFolder()
{
    return isInstalled() ? userFolder(QStandardPaths::GenericConfigLocation) : programFolder();
}

QString ProgramFolders::dataFolder()
{
    return isInstalled() ? userFolder(QStandardPaths::GenericDataLocation) : programFolder();
}

} // namespace plat
