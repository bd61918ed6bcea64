#pragma once
// Small utilities of the host's utility library.

#include "hostlibs/qxlib/QxLibExport.h"
#include "platform/data/Variant.h"

#include <QString>
#include <QStringList>

// Modal message box over the active window. flags as the Windows message-box flags: the
// low four bits the buttons (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
// 4 Yes/No, 5 Retry/Cancel), then the icon (16 error, 32 question, 48 warning, 64
// information); 48 is a warning with an OK button. Returns the Windows answer code
// (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
QXLIB_EXPORT int qxMsgBox(const QString &text, const QString &caption, int flags);

QXLIB_EXPORT plat::Variant IIF(bool condition, const plat::Variant &ifTrue, const plat::Variant &ifFalse);

// The pieces between delimiters, in order; empty pieces are kept ("a,,b" gives "a", "",
// "b"). An empty text gives no pieces; an empty delimiter gives the whole text.
QXLIB_EXPORT QStringList StrToArray(const QString &text, const QString &delimiter);

// Reads an integer key from an ini file as the Windows profile functions do: section and
// key names match without regard to case, blanks around names and values are ignored, the
// first matching key wins, ';' and '#' lines are comments and any other line without '='
// is skipped. True with value set when the key holds a decimal integer (optionally quoted);
// false with value untouched for a missing file, section or key or a value that is not one.
QXLIB_EXPORT bool ReadIniValue(const QString &fileName, const QString &section,
                               const QString &key, int &value);

// The host's initialisation file: the executable's name with ".ini" in place of its
// extension, in the host's settings folder: beside the executable in a build tree
// ("build/bin/fundhost" -> "build/bin/fundhost.ini"), the user's settings folder when
// installed ("~/.config/fundhost/fundhost.ini", plat::ProgramFolders).
QXLIB_EXPORT QString IniFilename();

// A date (day number) as text for business calls: "yyyy-MM-dd", the time of day left out.
QXLIB_EXPORT QString qxDateToStr(double date);
