/*
 * Forwards business calls to the installed service, turns XML answers into record sets and finds
 * procedures in host libraries. Exceptions from the service or the XML reader become a status or
 * false plus a text. A procedure lookup goes through the library lookup, which resolves the name
 * to a path and loads it under one lock into a process-wide cache.
 */
#include "hostlibs/qxfa/DllInterface.h"

#include "hostlibs/qxfa/TpsADOData.h"
#include "platform/data/ProgramFolders.h"
#include "platform/data/RowsetXml.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <cmath>
#include <exception>
#include <limits>
#include <mutex>

namespace qxfa {

int BussinessMethod(const QString &methodName, const QString &paramText,
                    plat::Variant &result, QString &errorText)
{
    BusinessService *service = installedBusinessService();
    if (!service) {
        errorText = QStringLiteral("未安装业务服务，无法调用业务方法“%1”。").arg(methodName);
        return -1;
    }
    // The handlers only set errorText and fall through to the shared -1; result keeps whatever the
    // service wrote before throwing.
    try {
        return service->call(methodName, paramText, result, errorText);
    } catch (const plat::DataError &e) {
        errorText = e.message();
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        errorText = QStringLiteral("业务方法“%1”执行失败。").arg(methodName);
    }
    return -1;
}

namespace {

// A template, so that decoded text and raw UTF-8 bytes each reach the readRowsetXml overload for
// their type.
template <typename Text>
bool readAnswer(const Text &xml, plat::RecordsetPtr &rs, QString *error)
{
    try {
        rs = plat::readRowsetXml(xml, error);
    } catch (const std::exception &e) {
        // The reader reports bad text as nullptr; this is only a last guard.
        rs.reset();
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return rs != nullptr;
}

} // namespace

bool XmlToRecordSet(const QString &xml, plat::RecordsetPtr &rs, QString *error)
{
    return readAnswer(xml, rs, error);
}

bool XmlToRecordSet(const plat::Variant &answer, plat::RecordsetPtr &rs, QString *error)
{
    if (answer.isUtf8Text())
        return readAnswer(answer.toBinary(), rs, error);
    try {
        return readAnswer(answer.toString(), rs, error);
    } catch (const plat::DataError &e) { // an answer that is no text at all
        // readAnswer never ran when toString threw, so rs could still hold the caller's earlier
        // record set.
        rs.reset();
        if (error)
            *error = e.message();
        return false;
    }
}

plat::Variant TpsADOData::GetFieldValue(const plat::RecordsetField &field)
{
    return field.value();
}

int Trunc(double value)
{
    // Tested first because NaN fails both range comparisons below and would reach the cast, which
    // is undefined for it. Otherwise 45000.75 gives 45000 and -0.5 gives 0.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}

// ---- host libraries ------------------------------------------------------------------

QString HostLibraryFolder()
{
    return plat::ProgramFolders::libraryFolder();
}

namespace {

// "qxCommon.dll" -> "<host folder>/libqxCommon.so"; "libX.so" -> "<host folder>/libX.so";
// a name with a folder keeps it (relative folders count from the host folder).
QString resolveLibraryPath(const QString &name)
{
    QString folder;
    QString file = name;
    const int slash = int(name.lastIndexOf(u'/'));
    if (slash >= 0) {
        folder = name.left(slash);
        file = name.mid(slash + 1);
    }
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        file.chop(4);
        if (!file.startsWith(QLatin1String("lib")))
            file.prepend(QLatin1String("lib"));
        file.append(QLatin1String(".so"));
    }
    const QDir host(HostLibraryFolder());
    if (slash < 0)
        return host.filePath(file);
    // QDir::filePath returns an absolute folder unchanged and puts a relative one under the host
    // folder: "sub/X.dll" becomes "<host folder>/sub/libX.so". An empty folder means the name
    // began with its only slash, hence the root.
    return QDir::cleanPath(host.filePath(folder.isEmpty() ? QStringLiteral("/") : folder) + u'/' + file);
}

// Two keys for one handle: "qxCommon.dll" and "libqxCommon.so" differ in byName but meet at the
// same path in byPath, so the second spelling needs no further dlopen.
struct LibraryCache {
    std::mutex mutex;
    QHash<QString, void *> byName; // as asked
    QHash<QString, void *> byPath; // as resolved
};

LibraryCache &libraryCache()
{
    static LibraryCache cache;
    return cache;
}

} // namespace

LibHandle LoadLibHandle(const QString &libFileName)
{
    if (libFileName.trimmed().isEmpty())
        return nullptr;
    LibraryCache &cache = libraryCache();
    // Held through dlopen as well, so threads asking for the same library at once load it once.
    std::lock_guard lock(cache.mutex);
    if (void *h = cache.byName.value(libFileName))
        return h;
    const QString path = resolveLibraryPath(libFileName);
    void *h = cache.byPath.value(path);
    if (!h) {
        if (!QFileInfo(path).isFile())
            return nullptr; // no search path: only the named file is ever loaded
        // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL
        // keeps the library's symbols from resolving those of libraries loaded afterwards.
        h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return nullptr; // failures are not cached: a library installed later still loads
        cache.byPath.insert(path, h);
    }
    cache.byName.insert(libFileName, h);
    return h;
}

void *GetLibProcAddress(const QString &libFileName, const char *procName)
{
    if (!procName || !*procName)
        return nullptr;
    LibHandle h = LoadLibHandle(libFileName);
    if (!h)
        return nullptr;
    // The name must match the exported symbol exactly, and nothing checks the signature: the
    // caller's cast has to fit. The pointer stays usable because no handle is closed here.
    return dlsym(h, procName);
}

} // namespace qxfa
