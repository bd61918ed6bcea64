/*
 * Parses an ini file into a flat list of section, key and value entries and answers lookups by
 * scanning that list. Loading clears the earlier entries first, then checks the bytes, decodes
 * them and splits them into lines; a failure leaves the list empty. Lookups see only the last
 * load.
 */
#include "fundhost/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace fundhost {

bool IniFile::load(const QString &path, QString *error)
{
    m_entries.clear();
    m_exists = false;
    const QString shown = QDir::toNativeSeparators(path);
    // m_exists is left alone, so after a failure exists() can still be true while the entries are
    // gone.
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("设置文件 %1 %2").arg(shown, why);
        m_entries.clear();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    m_exists = true;
    if (info.isDir())
        return fail(QStringLiteral("是一个文件夹，无法读取"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取：%1").arg(f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("无法读取：%1").arg(f.errorString()));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.contains('\0'))
        return fail(QStringLiteral("不是文本文件"));
    // Stateless makes a sequence cut off at the end of the file an error instead of a remainder
    // kept for another call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return fail(QStringLiteral("不是 UTF-8 编码的文本"));

    QString section;
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            if (end < 0)
                return fail(QStringLiteral("第 %1 行的节名缺少“]”：%2").arg(i + 1).arg(line));
            section = line.mid(1, end - 1).trimmed();
            inSection = true;
            continue;
        }
        // The first '=' splits, so a value may hold more of them: a=b=c gives b=c. No '=' (-1) and
        // an empty name (0) are both refused.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return fail(QStringLiteral("第 %1 行无法识别（应为 [节名] 或 名称=值）：%2").arg(i + 1).arg(line));
        if (!inSection)
            continue; // keys before the first section belong to none
        QString v = line.mid(eq + 1).trimmed();
        // Blanks inside the quotes survive, as trimming came before. The size test keeps a lone
        // quote from matching itself.
        if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
            v = v.mid(1, v.size() - 2);
        m_entries.append({section, line.left(eq).trimmed(), v});
    }
    return true;
}

const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const Entry *e = find(section, key);
    // A key with an empty value also gives an empty string; contains() tells the two apart.
    return e ? e->value : QString();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

} // namespace fundhost
