/*
 * Exports the list to a file, either by asking the operator or directly through exportToFile().
 * execute() settles the scope, then the file name, and hands both to exportToFile() under a
 * progress display. exportToFile() takes a snapshot of the grid, narrows it to the selected rows
 * if asked, sets the title, lets the other features add their part and then writes it. The title
 * set on the feature is used for the line in the sheet and the suggested file name, with the
 * window's caption standing in for the name.
 */
#include "module/listframe/features/ExportFeature.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/WorkProgress.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>

namespace duredoz::listframe {

namespace {

const QString ExportCaption = QStringLiteral("导出");
const QString XlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QString CsvFilter = QStringLiteral("CSV UTF-8 逗号分隔 (*.csv)");

// Where the last export went, for the next one in this session.
QString &lastExportFolder()
{
    // Starts at the documents folder on first use and lasts as long as the process, shared by all
    // lists.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// A file name from the operator: XLSX unless a CSV name or the CSV filter is chosen. The
// dialog says what each format keeps.
QString askFileName(QWidget *parent, const QString &title)
{
    QFileDialog dialog(parent, ExportCaption);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the note below needs the dialog's own layout
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *note = new QLabel(u"XLSX 保留代码的前导零（如 019104）、数字与日期；"
                                u"CSV 用电子表格打开时，代码可能丢失前导零。"_qs,
                                &dialog);
        note->setObjectName(u"lblFormatNote"_qs);
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({XlsxFilter, CsvFilter});
    dialog.setDefaultSuffix(u"xlsx"_qs);
    // Qt adds the default suffix to a name typed without one, so it has to follow the chosen
    // filter; otherwise a bare name under the CSV filter would end in .xlsx.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == CsvFilter ? u"csv"_qs : u"xlsx"_qs);
    });
    dialog.setDirectory(lastExportFolder());
    dialog.selectFile(title + u".xlsx"_qs);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().constFirst();
    // Remembered on choosing the file, whether or not the export then succeeds.
    lastExportFolder() = QFileInfo(file).absolutePath();
    return file;
}

// A name the file system takes: the window's title without the characters it refuses.
QString fileTitle(const QString &caption)
{
    QString t = caption;
    for (QChar &c : t) {
        // Each refused or control character becomes an underscore, so "A/B:1" gives "A_B_1". A
        // name left blank after trimming falls back to a fixed one.
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    t = t.trimmed();
    return t.isEmpty() ? u"列表"_qs : t;
}

} // namespace

TExportFeature::TExportFeature(TBaseListFrame &frame) : TActionFeature(frame, {"acExport", "NacExport", u"导出…"_qs, 14}) {}

void TExportFeature::setEnabled(bool on)
{
    if (on != enabled())
        show(on);
}

void TExportFeature::update(plat::Action &action)
{
    action.setEnabled(isOpen(frame().dsData()->dataSet())); // an empty list still exports its titles
}

TExportResult TExportFeature::exportToFile(const QString &fileName, bool selectedOnly, const TExportProgress &progress)
{
    TBaseListFrame &list = frame();
    // The snapshot is given the frame's currency prefix for a field through this callback, which
    // refers to the frame and so must not outlive it.
    TListSnapshot snapshot(*list.DBGridEh1(), [&list](const QString &field) { return list.CurrencyAmountPrefix(field); });
    // Without multi-selection or a record set, selectedOnly is dropped and the whole list is
    // exported.
    const bool selected = selectedOnly && list.MultiSelect() && snapshot.recordset();
    if (selected)
        snapshot.choosePositions(list.SelectedPositions(*snapshot.recordset()));
    // Comes after choosePositions(), so that rowCount() in the title is the number of selected
    // rows.
    if (!m_title.isEmpty())
        snapshot.setTitle(selected ? m_title + u"（选中的 %L1 行）"_qs.arg(snapshot.rowCount()) : m_title);
    // The features are told whether only selected rows go out, and run once the rows are settled
    // but before anything is written.
    for (TListFrameFeature *f : list.Features())
        f->exporting(snapshot, selected);
    const plat::Form *form = plat::Form::formOf(&list);
    return ExportList(snapshot, fileName, ExportFormatFor(fileName), progress,
                      !m_title.isEmpty() ? m_title : form ? form->caption() : QString());
}

void TExportFeature::execute(QObject *sender)
{
    Q_UNUSED(sender);
    TBaseListFrame &list = frame();
    plat::DataSet *ds = list.dsData()->dataSet();
    if (!isOpen(ds))
        return;
    bool selectedOnly = false;
    const int total = ds->recordCount();
    const int selected = list.MultiSelect() ? list.Selects()->Count() : 0;
    // Asked only when the answer makes a difference: 3 of 10 selected asks, while none or all 10
    // exports the whole list at once.
    if (selected > 0 && selected < total) {
        const int answer = plat::messageBox(
            u"已选中 %L1 行。只导出选中的行吗？\n选“否”导出全部 %L2 行。"_qs.arg(selected).arg(total), ExportCaption,
            plat::mbYesNoCancel | plat::mbIconQuestion);
        if (answer == plat::idCancel)
            return;
        selectedOnly = answer == plat::idYes;
    }
    const plat::Form *f = plat::Form::formOf(&list);
    const QString fileName = askFileName(&list, fileTitle(!m_title.isEmpty() ? m_title : f ? f->caption() : QString()));
    if (fileName.isEmpty())
        return;

    // Shown only when the export takes a while; cancelling keeps any file of that name.
    TExportResult r;
    {
        // The inner block ends the progress display before any message box opens.
        plat::WorkProgress progress(&list, u"正在导出…"_qs, ExportCaption);
        r = exportToFile(fileName, selectedOnly, progress.callback());
    }
    // The operator cancelled and knows it, so no message follows.
    if (r.cancelled)
        return;
    if (!r.ok) {
        plat::messageBox(u"导出失败：%1"_qs.arg(r.error), ExportCaption, plat::mbIconWarning);
        return;
    }
    // The path is filled in last, so a percent sign in it is not taken for a place marker.
    plat::messageBox(u"已导出 %L1 行到\n%2"_qs.arg(r.rows).arg(QDir::toNativeSeparators(fileName)), ExportCaption,
                     plat::mbIconInformation);
}

} // namespace duredoz::listframe
