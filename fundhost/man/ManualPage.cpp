// fundhost-manual: finishes a manual page from its template (already configured by CMake).
// fundhost-call's pages get the synopsis and options from the program's own table
// (fundhost/CallOptions.h), the methods from the services' table of methods
// (fundhost/ServiceMethods.h), which describes each, and the dictionaries from the
// services' list, so the page always lists exactly what the program answers. Chinese
// pages get break points between Chinese characters, which troff cannot break by itself,
// and their source lines join without a space.
//
//   fundhost-manual zh|en TEMPLATE OUTPUT
//
// The template's lines '.\" generated: synopsis' (options, methods, dictionaries) are
// replaced by the generated lines.

#include "fundhost/CallOptions.h"
#include "fundhost/FundServices.h"
#include "fundhost/ServiceMethods.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

// Text for a troff line: backslashes escaped, and a leading dot or quote kept as text.
QString roff(const QString &text)
{
    QString s = text;
    s.replace(u'\\', QLatin1String("\\e"));
    if (s.startsWith(u'.') || s.startsWith(u'\''))
        s.prepend(QLatin1String("\\&"));
    return s;
}

// An option or a method name in bold, its hyphens as hyphens for copying and searching.
QString bold(const QString &name)
{
    QString s = roff(name);
    s.replace(u'-', QLatin1String("\\-"));
    return QStringLiteral("\\fB") + s + QStringLiteral("\\fR");
}

QStringList synopsis()
{
    QStringList lines;
    for (const char *line : fundhost::call::kSynopsis) {
        lines << QStringLiteral(".br") << bold(QStringLiteral("fundhost-call")) + u' '
                                               + roff(QString::fromLatin1(line)).replace(u'-', QLatin1String("\\-"));
    }
    lines.removeFirst(); // no break before the first
    return lines;
}

QStringList options(bool zh)
{
    QStringList lines;
    for (const fundhost::call::Option &o : fundhost::call::kOptions) {
        QString head = bold(QString::fromLatin1(o.name));
        if (o.argument)
            head += QStringLiteral(" \\fI") + QString::fromLatin1(o.argument) + QStringLiteral("\\fR");
        lines << QStringLiteral(".TP") << head << roff(QString::fromUtf8(zh ? o.zh : o.en));
    }
    return lines;
}

bool methods(bool zh, QStringList &lines)
{
    // In the services' own order; a method the table leaves undescribed fails the build.
    bool ok = true;
    for (const fundhost::ServiceMethod &m : fundhost::serviceMethods()) {
        const QString text = QString::fromUtf8(zh ? m.zh : m.en);
        if (!m.parameters || text.isEmpty()) {
            std::fprintf(stderr, "fundhost-manual: no description of method %s\n", m.name);
            ok = false;
            continue;
        }
        lines << QStringLiteral(".TP")
              << bold(QString::fromLatin1(m.name)) + QStringLiteral(" \\fI") + roff(QString::fromUtf8(m.parameters))
                     + QStringLiteral("\\fR")
              << roff(text);
    }
    return ok;
}

bool isChinese(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// A troff break point (\:) after every Chinese character that another character follows
// directly; comments stay as they are.
QString withBreakPoints(const QString &line)
{
    if (line.startsWith(QLatin1String(".\\\"")))
        return line;
    const QList<uint> chars = line.toUcs4();
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[i]), 1);
        if (isChinese(chars[i]) && i + 1 < chars.size() && chars[i + 1] != u' ')
            out += QLatin1String("\\:");
    }
    return out;
}

QStringList dictionaries()
{
    QStringList lines;
    for (const QString &name : fundhost::FundServices::dictionaryNames())
        lines << QStringLiteral(".IP \\(bu 2") << roff(name);
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "zh") != 0 && std::strcmp(argv[1], "en") != 0)) {
        std::fprintf(stderr, "usage: fundhost-manual zh|en TEMPLATE OUTPUT\n");
        return 2;
    }
    const bool zh = std::strcmp(argv[1], "zh") == 0;
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "fundhost-manual: %s: %s\n", argv[2], qPrintable(in.errorString()));
        return 1;
    }
    QStringList methodLines;
    if (!methods(zh, methodLines))
        return 1;

    QStringList page;
    const QString marker = QStringLiteral(".\\\" generated: ");
    for (const QString &line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        if (line == marker + QLatin1String("synopsis"))
            page << synopsis();
        else if (line == marker + QLatin1String("options"))
            page << options(zh);
        else if (line == marker + QLatin1String("methods"))
            page << methodLines;
        else if (line == marker + QLatin1String("dictionaries"))
            page << dictionaries();
        else
            page << line;
    }
    if (zh) {
        for (qsizetype i = 0; i < page.size(); ++i) {
            // A line break between Chinese texts is no space: the next line joins on.
            const bool joins = i + 1 < page.size() && !page[i].startsWith(u'.') && !page[i].isEmpty()
                && isChinese(page[i].back().unicode()) && !page[i + 1].startsWith(u'.') && !page[i + 1].isEmpty();
            page[i] = withBreakPoints(page[i]);
            if (joins)
                page[i] += QLatin1String("\\c");
        }
    }

    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(page.join(u'\n').toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "fundhost-manual: %s: %s\n", argv[3], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
