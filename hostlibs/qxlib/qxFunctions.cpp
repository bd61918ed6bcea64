/*
 * Small stateless helpers for host code: Windows-style message boxes on top of QMessageBox, value
 * picking, text splitting, integer settings and date text. In qxMsgBox one flags number drives two
 * decoders, one for the buttons and one for the icon, and the clicked Qt button is then mapped
 * back to a Windows answer code. ReadIniValue opens and parses the file anew on each call, so an
 * edited setting is seen at the next read. IniFilename only builds a path and does not check that
 * the file exists.
 */
#include "hostlibs/qxlib/qxFunctions.h"

#include "platform/data/ProgramFolders.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>

#include <limits>

namespace {

// One row serves both directions: qxMsgBox builds a button from it, then finds the answer code
// again by comparing the clicked button.
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
    const char16_t *caption; // the host speaks Chinese, whatever Qt's translations say
};

// The order matters: the first button is the usual default and the second the one chosen by 0x100.
// Unlisted values of the low four bits fall back to OK alone.
QList<ButtonAnswer> buttonsFor(int flags)
{
    const ButtonAnswer ok{QMessageBox::Ok, 1, u"确定"}, cancel{QMessageBox::Cancel, 2, u"取消"},
        abort{QMessageBox::Abort, 3, u"终止"}, retry{QMessageBox::Retry, 4, u"重试"},
        ignore{QMessageBox::Ignore, 5, u"忽略"}, yes{QMessageBox::Yes, 6, u"是"}, no{QMessageBox::No, 7, u"否"};
    switch (flags & 0x0F) {
    case 1: return {ok, cancel};
    case 2: return {abort, retry, ignore};
    case 3: return {yes, no, cancel};
    case 4: return {yes, no};
    case 5: return {retry, cancel};
    default: return {ok};
    }
}

// Reads bits 4 to 7 only: flags 52 (48 + 4) give 52 & 0xF0 = 48, a warning, while buttonsFor sees
// 4, Yes/No.
QMessageBox::Icon iconFor(int flags)
{
    switch (flags & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int qxMsgBox(const QString &text, const QString &caption, int flags)
{
    QMessageBox box(iconFor(flags), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    const QList<ButtonAnswer> buttons = buttonsFor(flags);
    for (const ButtonAnswer &b : buttons) {
        QAbstractButton *button = box.addButton(b.button);
        button->setText(QString::fromUtf16(b.caption));
        button->setProperty("answer", b.answer);
    }
    // The second button is the default when the flags ask for it (MB_DEFBUTTON2).
    const int defaultIndex = (flags & 0x100) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons.at(defaultIndex).button);
    box.setWindowModality(Qt::ApplicationModal);
    const int clicked = box.exec();
    for (const ButtonAnswer &b : buttons) {
        if (clicked == b.button)
            return b.answer;
    }
    // Closed without a button (Escape on a box without Cancel): as Windows, the only or
    // cancelling button's answer.
    return buttons.size() == 1 ? buttons.front().answer : 2;
}

// Unlike the ?: operator, both values are evaluated before the call, so neither may depend on the
// condition to be valid.
plat::Variant IIF(bool condition, const plat::Variant &ifTrue, const plat::Variant &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

QStringList StrToArray(const QString &text, const QString &delimiter)
{
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts);
}

namespace {

// Strips one pair of equal quotes and the blanks inside it. The size test keeps a lone quote from
// counting as its own partner.
QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2).trimmed();
    return v;
}

} // namespace

bool ReadIniValue(const QString &fileName, const QString &section, const QString &key, int &value)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Ini files are UTF-8 here (a BOM is skipped); other bytes decode to replacement
    // characters and simply match no name.
    QString text = QString::fromUtf8(bytes);
    // A mark left in front would keep a header on the first line from starting with '['.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool inSection = false;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        // Trimming also removes the carriage return that splitting at line feeds leaves on Windows
        // line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const int close = int(line.indexOf(u']'));
            if (close < 0) {
                inSection = false; // a broken header opens no section
                continue;
            }
            // For "[ SysInfo ]" the bracket closes at 10, so nine characters are taken and trimmed
            // to "SysInfo". Text after the bracket is ignored.
            inSection = line.mid(1, close - 1).trimmed().compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = int(line.indexOf(u'='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qlonglong n = unquoted(line.mid(eq + 1)).toLongLong(&ok, 10);
        // The first matching key decides, even when its value is bad: 3000000000 parses as 64 bits
        // but exceeds int, so the search ends with false.
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        value = int(n);
        return true;
    }
    return false;
}

QString IniFilename()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // completeBaseName drops only the last suffix: "host.v2.exe" gives "host.v2.ini".
    return plat::ProgramFolders::settingsFolder() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QString qxDateToStr(double date)
{
    return plat::fromDayNumber(date).date().toString(QStringLiteral("yyyy-MM-dd"));
}
