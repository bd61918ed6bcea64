#pragma once
// The host's common library, libqxCommon.so ("qxCommon.dll" to its callers). Nobody links
// it: callers look its procedures up by name with qxfa::GetLibProcAddress and call them
// through the pointer types below. Every procedure answers from the business service the
// host installed in the gateway (qxfa::installBusinessService); no exception leaves it.
//
//   auto fill = reinterpret_cast<qx::FillDictionaryToItemsProc>(
//       qxfa::GetLibProcAddress(QStringLiteral("qxCommon.dll"), "FillDictionaryToItems"));
//
// Texts come in as null-terminated UTF-16 (QString::utf16()).

#include "hostlibs/qxfa/QxfaExport.h"
#include "platform/data/StringList.h"
#include "platform/data/Variant.h"

#include <QString>

namespace qx {

extern "C" {

// Replaces the contents of both lists with the dictionary's codes and captions, entry i of
// one belonging to entry i of the other, and returns the number of entries. An unknown
// dictionary, a missing service or a null argument gives 0 with both lists emptied (a null
// list is left alone).
typedef int(QX_STDCALL *FillDictionaryToItemsProc)(const char16_t *dictName,
                                                   plat::StringList *valueList,
                                                   plat::StringList *captionList);

// The database server's date and time as a day number (days since 30 December 1899, time
// as the fraction). Without a service: the local clock.
typedef double(QX_STDCALL *GetDatabaseDateProc)();

// The current module's information as XML text whose root element describes the module for
// business calls. `input` and `flags` are accepted for compatibility and not interpreted
// (callers pass "" and 0). Returns 0 and sets *info to the text; without a service returns
// -1 with *info Empty and *errorText saying why.
typedef int(QX_STDCALL *CurrentModuleInfoProc)(const char16_t *input, int flags,
                                               plat::Variant *info, QString *errorText);

} // extern "C"

} // namespace qx
