/*
 * Offers a list for printing, preview and PDF export through three actions that are shown and
 * hidden together. Each run builds a fresh TPrintedList from the frame, the title and the title
 * block, and hands its table to the platform's print functions with the fit-to-width choice. That
 * choice is read from the user's settings if the frame has a layout key, and from the feature
 * itself otherwise. The actions check that the data set is open before they start, while
 * writePdf() leaves this to its caller.
 */
#include "module/listframe/features/PrintFeature.h"

#include "module/host/HostHelpers.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/ListFrame_p.h"
#include "module/listframe/ListFrameFeatureItems.h"
#include "module/listframe/features/PrintedList.h"
#include "platform/data/DataSet.h"
#include "platform/print/PdfFile.h"
#include "platform/print/PrintDialogs.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/UserSettings.h"
#include "platform/ui/WorkProgress.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace duredoz::listframe {

namespace {

const QString PrintCaption = QStringLiteral("打印");
const QString PdfCaption = QStringLiteral("导出 PDF");

QString settingsKey(const QString &layoutKey) { return u"ListPrint/"_qs + layoutKey + u"/FitToWidth"_qs; }

// Where the last PDF went, for the next one in this session.
QString &lastPdfFolder()
{
    // Set up on the first call; the returned reference lets exportPdf() store the folder chosen
    // last.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// A name the file system takes: the list's title without the characters it refuses.
QString fileTitle(const QString &title)
{
    // "A/B: 1" becomes "A_B_ 1"; a title that is empty or all blanks falls back to 列表.
    QString t = title;
    for (QChar &c : t)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    t = t.trimmed();
    return t.isEmpty() ? u"列表"_qs : t;
}

// The logged-in user as the host's module information names them: "name（code）".
QString currentUser()
{
    plat::Variant info;
    QString error;
    CallHostProc(QString::fromUtf16(HostCommonLibrary), "CurrentModuleInfo", QString(), info, error);
    // The first element decides, since each branch after it returns. Text that is empty or breaks
    // off before any element ends the loop and gives an empty string, for which titleBlock()
    // prints the time alone.
    QXmlStreamReader xml(info.toString());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.attributes().value(QStringLiteral("UserName")).toString();
        const QString code = xml.attributes().value(QStringLiteral("UserCode")).toString();
        // The name 甲 with the code 007 gives "甲（007）"; a name that merely repeats the code is not
        // printed twice.
        if (name.isEmpty() || name == code)
            return code;
        return code.isEmpty() ? name : u"%1（%2）"_qs.arg(name, code);
    }
    return QString();
}

} // namespace

TPrintFeature::TPrintFeature(TBaseListFrame &frame) : TListFrameFeature(frame) {}

void TPrintFeature::makeItems(TListFrameFeatureItems &items)
{
    m_print = items.addAction("acPrint", u"打印…"_qs, 16, {this, &TPrintFeature::print}, {this, &TPrintFeature::updateAction});
    m_preview = items.addAction("acPrintPreview", u"打印预览…"_qs, 17, {this, &TPrintFeature::preview},
                                {this, &TPrintFeature::updateAction});
    m_pdf = items.addAction("acExportPdf", u"导出 PDF…"_qs, 18, {this, &TPrintFeature::exportPdf},
                            {this, &TPrintFeature::updateAction});
    m_printItem = items.addItem("NacPrint", m_print);
    m_previewItem = items.addItem("NacPrintPreview", m_preview);
    m_pdfItem = items.addItem("NacExportPdf", m_pdf);
}

bool TPrintFeature::showsItems() const { return enabled(); }

// The print action's visibility is the switch itself, with no separate flag. Before the items are
// made the pointer is null, which counts as off.
bool TPrintFeature::enabled() const { return m_print && m_print->visible(); }

void TPrintFeature::setEnabled(bool on)
{
    // Switching off a feature that was never on ends here, so it does not cause the items to be
    // made.
    if (on == enabled())
        return;
    // Must come before the loop, as the three pointers are null until makeItems() has run.
    needItems();
    for (plat::Action *a : {m_print, m_preview, m_pdf})
        a->setVisible(on);
    itemsChanged();
}

void TPrintFeature::updateAction(QObject *sender)
{
    // An empty list still prints its titles.
    if (auto *a = qobject_cast<plat::Action *>(sender))
        a->setEnabled(isOpen(frame().dsData()->dataSet()));
}

bool TPrintFeature::fitToWidth() const
{
    const plat::UserSettings *settings = plat::installedUserSettings();
    const QString key = frame().LayoutKey();
    if (settings && !key.isEmpty()) {
        const QString kept = settings->value(settingsKey(key));
        // A kept "0" is a choice too and wins over m_fitToWidth; an empty text alone means that
        // nothing was kept.
        if (!kept.isEmpty())
            return kept == u"1";
    }
    return m_fitToWidth;
}

void TPrintFeature::setFitToWidth(bool on)
{
    // Set even when the settings take the value, so that fitToWidth() has it to fall back on.
    m_fitToWidth = on;
    plat::UserSettings *settings = plat::installedUserSettings();
    const QString key = frame().LayoutKey();
    if (settings && !key.isEmpty())
        settings->setValue(settingsKey(key), on ? u"1"_qs : u"0"_qs);
}

QString TPrintFeature::listTitle() const
{
    if (!m_title.isEmpty())
        return m_title;
    const plat::Form *form = plat::Form::formOf(&frame());
    return form ? form->caption() : QString();
}

QStringList TPrintFeature::titleBlock() const
{
    // Works on a copy, so the line with the user and time is made anew for each run and does not
    // pile up in m_details.
    QStringList lines = m_details;
    const QString who = currentUser();
    const QString when = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm"_qs);
    lines << (who.isEmpty() ? u"打印：%1"_qs.arg(when) : u"打印：%1 %2"_qs.arg(who, when));
    return lines;
}

plat::PrintResult TPrintFeature::writePdf(const QString &fileName, const plat::PrintProgress &progress)
{
    const TPrintedList list(frame(), listTitle(), titleBlock());
    plat::PrintOptions options;
    options.fitToWidth = fitToWidth();
    return plat::writeTablePdf(list.table(), options, fileName, progress);
}

void TPrintFeature::print(QObject *)
{
    if (!isOpen(frame().dsData()->dataSet()))
        return;
    // The table points back to this object for its rows, so the list has to live until printing is
    // over.
    const TPrintedList list(frame(), listTitle(), titleBlock());
    plat::PrintOptions options;
    options.fitToWidth = fitToWidth();
    const plat::PrintResult r = plat::printTableWithDialog(&frame(), list.table(), options);
    // Cancelling also leaves ok unset in the eyes of this check, but it is the user's choice and
    // gets no message.
    if (!r.ok && !r.cancelled)
        plat::messageBox(u"打印失败：%1"_qs.arg(r.error), PrintCaption, plat::mbIconWarning);
}

void TPrintFeature::preview(QObject *)
{
    if (!isOpen(frame().dsData()->dataSet()))
        return;
    const TPrintedList list(frame(), listTitle(), titleBlock());
    plat::PrintOptions options;
    options.fitToWidth = fitToWidth();
    // The preview can change the option while it is open. Comparing afterwards avoids writing a
    // setting for a user who did not touch it.
    const bool before = options.fitToWidth;
    plat::previewTable(&frame(), list.table(), options);
    if (options.fitToWidth != before)
        setFitToWidth(options.fitToWidth);
}

void TPrintFeature::exportPdf(QObject *)
{
    if (!isOpen(frame().dsData()->dataSet()))
        return;
    QString fileName = QFileDialog::getSaveFileName(&frame(), PdfCaption,
                                                    QDir(lastPdfFolder()).filePath(fileTitle(listTitle()) + u".pdf"_qs),
                                                    u"PDF 文件 (*.pdf)"_qs);
    if (fileName.isEmpty())
        return;
    // "report" becomes "report.pdf", while a name that has a suffix stays as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u".pdf"_qs;
    // Remembered before writing, so the folder is kept even if the export fails or is cancelled.
    lastPdfFolder() = QFileInfo(fileName).absolutePath();

    // Shown only when the file takes a while; cancelling keeps any file of that name.
    plat::PrintResult r;
    {
        // The inner block ends the progress display before a message box opens.
        plat::WorkProgress progress(&frame(), u"正在导出 PDF…"_qs, PdfCaption);
        r = writePdf(fileName, progress.callback());
    }
    if (r.cancelled)
        return;
    if (!r.ok) {
        plat::messageBox(u"导出 PDF 失败：%1"_qs.arg(r.error), PdfCaption, plat::mbIconWarning);
        return;
    }
    // The file name is filled in last, so a "%1" within it is not taken for a placeholder.
    plat::messageBox(u"已导出 %L1 页到\n%2"_qs.arg(r.pages).arg(QDir::toNativeSeparators(fileName)), PdfCaption,
                     plat::mbIconInformation);
}

} // namespace duredoz::listframe
