/*
 * Prints a table to a PDF file, through PdfCanvas when the family's font can be embedded and
 * through QPdfWriter otherwise. Both write to the same QSaveFile, which is committed only after a
 * good result; a failure on the way comes back as ok false.
 */
#include "platform/print/PdfFile.h"

#include "platform/print/PdfCanvas.h"

#include <QCoreApplication>
#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace plat {

namespace {

QString cannotWrite(const QString &fileName, const QString &why)
{
    return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(fileName), why);
}

} // namespace

PrintResult writeTablePdf(const PrintTable &table, const PrintOptions &options, const QString &fileName,
                          const PrintProgress &progress, const QPageLayout &page)
{
    PrintResult result;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(fileName, file.errorString());
        return result;
    }
    const TablePrinter printer(table, options);
    const QString family = printer.options().fontFamily;
    if (PdfCanvas::canEmbed(family)) {
        PdfCanvas canvas(&file, page, family, {table.title, QCoreApplication::applicationName()});
        result = printer.print(canvas, progress);
        QString why;
        // The fonts and tables are written here, so this has to precede the commit; after a failed
        // print the file is dropped anyway.
        if (result.ok && !canvas.finish(&why)) {
            result.ok = false;
            result.error = cannotWrite(fileName, why);
        }
    } else {
        // A font without TrueType outlines: Qt's PDF engine embeds it its own way.
        QPdfWriter writer(&file);
        writer.setPageLayout(page);
        writer.setResolution(300);
        writer.setTitle(table.title);
        writer.setCreator(QCoreApplication::applicationName());
        result = printer.print(&writer, progress);
    }
    if (!result.ok) {
        file.cancelWriting();
        return result;
    }
    // commit also fails when an earlier write did, which is how a device error under QPdfWriter
    // comes to light.
    if (!file.commit()) {
        result.ok = false;
        result.error = cannotWrite(fileName, file.errorString());
    }
    return result;
}

} // namespace plat
