#include "platform/print/PdfFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace plat {

PrintResult writeTablePdf(const PrintTable &table, const PrintOptions &options, const QString &fileName,
                          const PrintProgress &progress, const QPageLayout &page)
{
    PrintResult result;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        return result;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(page);
        writer.setResolution(300);
        writer.setTitle(table.title);
        writer.setCreator(QCoreApplication::applicationName());
        result = TablePrinter(table, options).print(&writer, progress);
    }
    if (!result.ok) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.ok = false;
        result.error = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(fileName), file.errorString());
    }
    return result;
}

} // namespace plat
