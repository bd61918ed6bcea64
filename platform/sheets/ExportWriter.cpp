// Writing either format: XLSX under a temporary name beside the target, renamed when done;
// CSV through a QSaveFile.
#include "platform/sheets/ExportWriter.h"

#include "platform/sheets/ExportWriter_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace plat {

namespace {

// A name beside target that nothing uses: the export writes there and renames when done.
QString partName(const QString &target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString name = info.absoluteDir().filePath(
            u".%1.%2.part"_qs.arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

bool needsDefusing(QStringView text)
{
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

QString defusedText(const QString &text)
{
    return needsDefusing(text) ? u'\'' + text : text;
}

ExportFormat exportFormatFor(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(u"csv"_qs, Qt::CaseInsensitive) == 0 ? ExportFormat::Csv : ExportFormat::Xlsx;
}

ExportResult writeExport(const ExportTable &table, const QString &fileName, ExportFormat format,
                         const ExportProgress &progress, const QString &sheetName)
{
    if (format == ExportFormat::Csv)
        return exportparts::writeCsv(table, fileName, progress);
    const QString part = partName(fileName);
    ExportResult r = exportparts::writeXlsx(table, part, progress, sheetName);
    if (!r.ok && !r.cancelled)
        r.error = exportparts::writeFailure(fileName, r.error);
    if (r.ok) {
        // Replaces an existing file in one step: it is never lost half way.
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(fileName).toStdString(), ec);
        if (ec) {
            r.ok = false;
            r.error = exportparts::writeFailure(fileName, exportparts::writeFailureReason(ec.value()));
        }
    }
    QFile::remove(part);
    return r;
}

} // namespace plat
