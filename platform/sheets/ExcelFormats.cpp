// The platform's display formats as Excel's number formats: the number sections with their
// placeholders, grouping and literals, the date letters as Excel names them.
#include "platform/sheets/ExportWriter_p.h"

#include "platform/data/DisplayFormat.h"

#include <QStringList>

namespace plat::exportparts {

namespace {

// Characters Excel shows as they are in a number format; any other is quoted.
bool plainInFormat(QChar c)
{
    return QStringView(u"$-+/():!^&'~{}<>= ").contains(c);
}

// A literal of the platform's format as Excel writes one: in double quotes.
void appendQuoted(QString &out, QStringView text)
{
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

QString excelNumberSection(const QString &section)
{
    QString out;
    bool thousands = false;
    int intStart = -1, intEnd = -1; // the integer placeholders in out
    bool afterPoint = false, exponent = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            appendQuoted(out, QStringView(section).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u',') {
            thousands = true; // anywhere in the section, as the platform reads it
        } else if (c == u'0' || c == u'#') {
            if (!afterPoint && !exponent) {
                if (intStart < 0)
                    intStart = int(out.size());
                intEnd = int(out.size()) + 1;
            }
            out += c;
        } else if (c == u'.') {
            afterPoint = true;
            out += c;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            exponent = true;
            out += u'E';
            out += section[++i];
        } else if (plainInFormat(c)) {
            out += c;
        } else {
            appendQuoted(out, QStringView(&c, 1));
        }
    }
    if (thousands && !exponent) {
        // Excel groups by a comma between the integer placeholders: #,##0.
        if (intStart < 0) {
            intStart = intEnd = int(out.indexOf(u'.') >= 0 ? out.indexOf(u'.') : out.size());
            out.insert(intStart, u"0"_qs);
            ++intEnd;
        }
        while (intEnd - intStart < 4) {
            out.insert(intStart, u'#');
            ++intEnd;
        }
        out.insert(intEnd - 3, u',');
    }
    return out;
}

} // namespace

QString excelNumberFormat(const QString &platformFormat)
{
    QStringList out;
    for (const QString &section : formatSections(platformFormat))
        out << excelNumberSection(section);
    return out.join(u';');
}

QString excelDateFormat(const QString &platformFormat)
{
    const QString &f = platformFormat;
    QString out;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run].toLower() == lc)
            ++run;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? f.size() : end;
            appendQuoted(out, QStringView(f).mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        const QStringView rest = QStringView(f).mid(i);
        if (lc == u'a') {
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                out += u"AM/PM"_qs;
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += u"A/P"_qs;
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += u"AM/PM"_qs;
                i += 4;
            } else {
                appendQuoted(out, rest.left(1));
                ++i;
            }
            continue;
        }
        if (lc == u'y')
            out += run <= 2 ? u"yy"_qs : u"yyyy"_qs;
        else if (lc == u'm' || lc == u'h' || lc == u's')
            out += QString(run, lc);
        else if (lc == u'd')
            out += run <= 4 ? QString(run, u'd') : u"yyyy-mm-dd"_qs; // ddddd, dddddd: the whole date
        else if (lc == u'n')
            out += QString(qMin<qsizetype>(run, 2), u'm'); // the platform's minutes
        else if (lc == u'z')
            out += QString(qMin<qsizetype>(run, 3), u'0'); // milliseconds after the seconds' point
        else if (lc == u'c')
            out += u"yyyy-mm-dd hh:mm:ss"_qs;
        else if (lc == u't')
            out += run >= 2 ? u"hh:mm:ss"_qs : u"hh:mm"_qs;
        else if (c == u'.' || c == u',' || c == u':' || plainInFormat(c))
            out += QString(run, c);
        else
            appendQuoted(out, rest.left(run));
        i += run;
    }
    return out;
}

} // namespace plat::exportparts
