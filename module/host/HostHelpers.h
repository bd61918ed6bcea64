#pragma once
// The plug-in's helpers over the host services: dictionaries into parallel value and
// caption lists, the database and working dates, host procedures by name, and the
// parameter text carrying the host's module information. They keep no state between calls.
// Missing host libraries or procedures are no error: dictionaries stay as they were, the
// database date falls back to the local clock.

#include "platform/data/StringList.h"
#include "platform/data/Variant.h"

#include <QString>

namespace duredoz {

// The host's common library, as every host names it.
inline constexpr char16_t HostCommonLibrary[] = u"qxCommon.dll";

// Fills valueList (codes) and captionList from the host dictionary DictName and returns the
// number of entries the host delivered (0 when its procedure is missing; the lists are then
// untouched). CodePrefix true puts "code_" in front of every caption; Null (or anything but
// a Boolean) does so for the account-set dictionaries "用户账套", "基金账套" and "管理账套".
// AddAll with more than one entry inserts value "0", caption "<全部>" at index 0, not counted.
int FillDictionaryEx(const QString &DictName, plat::StringList &valueList,
                     plat::StringList &captionList, bool AddAll, plat::Variant CodePrefix);
int FillDictionary(const QString &DictName, plat::StringList &valueList, plat::StringList &captionList);

// The database's date and time as a day number; the local clock without the host procedure.
double GetDBDate();
// GetDBDate plus the "AccountDateStep" days of section "SysInfo" in the host's ini file,
// truncated toward zero to a whole day (time 00:00).
double GetWorkDate();

// Calls procedure procName of a host library with (input, 0, info, errorText) after
// clearing info and errorText. Always true; info stays Empty when the library or the
// procedure is missing.
bool CallHostProc(const QString &libFileName, const char *procName, const QString &input,
                  plat::Variant &info, QString &errorText);

// The host's module information with the root attribute "FundID" set to fundId, as text.
// plat::DataError when the information is empty or not an XML document with a root element,
// so the caller's business call does not go out.
QString BuildModuleParam(int fundId);

} // namespace duredoz
