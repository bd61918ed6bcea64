/*
 * Answers three exported C procedures from the installed business service, which is looked up
 * again on each call, so a service installed later takes effect at once. What the service throws
 * is caught and becomes a fallback: an empty dictionary, the local clock, or -1 with an error
 * text. Nothing is kept between calls. Callers cast a looked-up address to a pointer type, which
 * the compiler cannot check, so the assertions at the end compare the signatures.
 */
#include "hostlibs/qxcommon/qxCommon.h"

#include "hostlibs/qxfa/BusinessService.h"

#include <QDateTime>
#include <QStringList>

#include <exception>
#include <type_traits>

// C linkage keeps the names unmangled, so a lookup by plain name finds them; the export mark keeps
// them visible in a build with hidden symbols.
#define QXCOMMON_PROC extern "C" Q_DECL_EXPORT

namespace {

QString fromWide(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

double localClock()
{
    return plat::toDayNumber(QDateTime::currentDateTime());
}

} // namespace

QXCOMMON_PROC int QX_STDCALL FillDictionaryToItems(const char16_t *dictName,
                                                   plat::StringList *valueList,
                                                   plat::StringList *captionList)
{
    // The service fills local lists, so the caller's lists stay untouched until it has finished or
    // failed.
    QStringList codes, captions;
    try {
        qxfa::BusinessService *service = qxfa::installedBusinessService();
        // A service that answers false may already have added codes, so they are cleared.
        if (!service || !dictName || !service->dictionary(fromWide(dictName), codes, captions))
            codes.clear();
    } catch (...) {
        codes.clear(); // the host's failure reads as an empty dictionary
    }
    // Both lists stay parallel: captions follow the codes, missing ones empty.
    captions.resize(codes.size());
    if (valueList)
        valueList->assign(codes);
    if (captionList)
        captionList->assign(captions);
    // The codes decide the count: three codes with two captions return 3 and an empty third
    // caption.
    return int(codes.size());
}

QXCOMMON_PROC double QX_STDCALL GetDatabaseDate()
{
    try {
        if (qxfa::BusinessService *service = qxfa::installedBusinessService())
            return service->databaseDate();
    } catch (...) {
    }
    // Reached both without a service and after an exception; the caller cannot tell this time from
    // the server's.
    return localClock();
}

QXCOMMON_PROC int QX_STDCALL CurrentModuleInfo(const char16_t *input, int flags,
                                               plat::Variant *info, QString *errorText)
{
    Q_UNUSED(input);
    Q_UNUSED(flags);
    // Emptied first, so that each failure path below leaves no earlier value in it.
    if (info)
        *info = plat::Variant();
    try {
        qxfa::BusinessService *service = qxfa::installedBusinessService();
        if (!service) {
            if (errorText)
                *errorText = QStringLiteral("未安装业务服务，无法取得模块信息。");
            return -1;
        }
        const QString text = service->moduleInfo();
        if (info)
            *info = plat::Variant(text);
        return 0;
    } catch (const std::exception &e) {
        if (errorText)
            *errorText = QString::fromUtf8(e.what());
    } catch (...) {
        if (errorText)
            *errorText = QStringLiteral("取得模块信息失败。");
    }
    return -1;
}

// The pointer types callers use must match the procedures.
static_assert(std::is_same_v<decltype(&FillDictionaryToItems), qx::FillDictionaryToItemsProc>);
static_assert(std::is_same_v<decltype(&GetDatabaseDate), qx::GetDatabaseDateProc>);
static_assert(std::is_same_v<decltype(&CurrentModuleInfo), qx::CurrentModuleInfoProc>);
