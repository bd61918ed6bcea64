#pragma once
// One section of an ini file shared by several writers (one section each): read on its own,
// so that a broken line or garbage elsewhere in the file costs nothing, and written alone,
// every other byte of the file kept as it was. A write is atomic (a new file renamed over
// the old one) and made under a lock file, after reading the file again, so that two
// sessions writing their own sections at the same time both keep theirs.
//
// The text is the one QSettings' ini format uses for string values: "[name]" with the name
// percent-encoded, "a\b=value" for the key "a/b", values in double quotes with backslash
// escapes, UTF-8.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

namespace fundhost::app {

class IniSection {
public:
    IniSection(const QString &file, const QString &section);

    // The section's keys and values; empty when the file or the section is missing. A
    // section that cannot be read (a line that is no setting, an unclosed quote, text that
    // is not UTF-8) reads as empty, with *problem saying where.
    QMap<QString, QString> read(QString *problem = nullptr) const;

    // Under the lock: reads the section as it is now (as read() does), lets `change` edit
    // the values, and writes the section back (no values: the section goes). False with
    // *error when the lock or the file cannot be had; the file is then as it was.
    bool update(const std::function<void(QMap<QString, QString> &)> &change, QString *error = nullptr) const;

    // The file's time and size now, to tell whether another writer changed it.
    QPair<QDateTime, qint64> stamp() const;

    QString fileName() const { return m_file; }

private:
    QString m_file;
    QString m_section;
};

} // namespace fundhost::app
