/*
 * Chooses a reader by the device's first bytes, not by a file name, and spells column numbers as
 * letters.
 */
#include "platform/sheets/SheetReader.h"

#include "platform/sheets/CsvReader.h"
#include "platform/sheets/XlsxReader.h"

namespace plat {

std::unique_ptr<SheetReader> openSheetReader(QIODevice *device, const SheetLimits &limits)
{
    if (!device->seek(0))
        throw SheetError(QStringLiteral("无法读取文件：%1").arg(device->errorString()));
    // Peeking leaves the position at 0, so the chosen reader still starts at the first byte.
    const QByteArray magic = device->peek(8);
    if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06"))
        return std::make_unique<XlsxReader>(device, limits);
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw SheetError(QStringLiteral("这是旧版 Excel 工作簿（.xls）或其他 Office 文件，请在表格程序中另存为 .xlsx 或 CSV 后再导入"));
    return std::make_unique<CsvReader>(device, limits);
}

QString columnName(int column)
{
    QString s;
    // The letters have no zero digit, hence the c - 1: column 27 gives B, then A, so "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

} // namespace plat
