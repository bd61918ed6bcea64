#pragma once
// The host's ini files, read as the Windows profile functions read them: section and key
// names without regard to case, the first matching key in the file wins,
// blanks around names and values and one pair of quotes around a value stripped, lines
// starting with ';' or '#' are comments. The text is UTF-8 (a byte-order mark is skipped).
//
// Unlike the profile functions, a file that exists but cannot be read, is not UTF-8 text, or
// holds a line that is neither a section, a key=value pair nor a comment is an error naming
// the file: silently reading it as "no settings" would put the books somewhere else.

#include "fundhost/FundhostExport.h"

#include <QList>
#include <QString>

namespace fundhost {

class FUNDHOST_EXPORT IniFile {
public:
    // A missing file reads as an empty one; false with *error for one that cannot be used.
    bool load(const QString &path, QString *error = nullptr);

    bool exists() const { return m_exists; }
    // Empty when the key is absent.
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;

private:
    struct Entry {
        QString section, key, value;
    };
    const Entry *find(const QString &section, const QString &key) const;
    QList<Entry> m_entries;
    bool m_exists = false;
};

} // namespace fundhost
