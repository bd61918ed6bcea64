#pragma once
// The host gateway: business calls through the installed BusinessService, answers turned
// into record sets and trees, host libraries loaded by name.

#include "hostlibs/qxfa/BusinessService.h"
#include "hostlibs/qxfa/QxfaExport.h"
#include "hostlibs/qxfa/TreeData.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"

#include <QString>

namespace qxfa {

// Calls a business method of the installed service. Status below 0 is failure, with
// errorText the operator's message (may be empty); otherwise result holds the answer's XML
// text and errorText may still hold a message. Without an installed service the status is
// -1 with a message saying so; an exception thrown by the service becomes status -1 with its
// text. Never throws.
QXFA_EXPORT int BussinessMethod(const QString &methodName, const QString &paramText,
                                plat::Variant &result, QString &errorText);

// The answer's rowset XML as a client record set; false and rs == nullptr when the text is
// not a rowset document, *error (when given) then saying what the reader could not take.
QXFA_EXPORT bool XmlToRecordSet(const QString &xml, plat::RecordsetPtr &rs, QString *error = nullptr);
// The same for a business call's result as it came: a text the service kept as UTF-8 is
// read as those bytes, without decoding the whole answer to a QString first.
QXFA_EXPORT bool XmlToRecordSet(const plat::Variant &answer, plat::RecordsetPtr &rs, QString *error = nullptr);

// The answer's rowset XML as a tree. The root's children are the top records, those whose
// parent code matches no record's code (a Null or empty parent code never matches); each
// record's children are the records whose parent-code field holds its code, in answer order.
// Codes compare as text, exactly. A record never appears below itself: a cycle in the data
// ends where it would repeat, and records that sit only on a cycle are unreachable.
// `options` is reserved; callers pass the integer 0.
// false and tree == nullptr when the text is not a rowset document or a field is missing.
QXFA_EXPORT bool XmlDataToXmlTree(const QString &xml, const QString &parentCodeField,
                                  const QString &codeField, const plat::Variant &options,
                                  ITreeDataPtr &tree);

// The handle of a host library, loaded on first use and kept loaded for the process's life
// (handles are cached by name). A Windows host name "X.dll" means libX.so in the host's
// library folder (HostLibraryFolder); so does a plain "libX.so". A name
// with a folder is used as given (a relative folder counts from the host's library folder,
// and "X.dll" there still means libX.so). nullptr when the library cannot be loaded.
using LibHandle = void *;
QXFA_EXPORT LibHandle LoadLibHandle(const QString &libFileName);

// A procedure of a host library by name; nullptr when the library or the procedure is missing.
QXFA_EXPORT void *GetLibProcAddress(const QString &libFileName, const char *procName);

// The folder LoadLibHandle looks in: the running executable's folder in a build tree, the
// package's private library folder when installed (plat::ProgramFolders).
QXFA_EXPORT QString HostLibraryFolder();

// Truncates toward zero to a 32-bit integer, so a date becomes its day number. Values
// beyond the 32-bit range are clamped to it; NaN gives 0.
QXFA_EXPORT int Trunc(double value);

} // namespace qxfa
