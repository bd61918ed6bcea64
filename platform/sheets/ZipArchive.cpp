/*
 * Finds entries in a zip and inflates them chunk by chunk into a callback, checking the limits as
 * it goes. The constructor reads the directory, locate makes an entry minizip's current one, and
 * read works on that current entry, so a callback must not turn to another entry of the same
 * archive.
 */
#include "platform/sheets/ZipArchive_p.h"

#include "platform/sheets/ZipDevice_p.h"

#include <minizip/unzip.h>

namespace plat::sheets {

namespace {

constexpr int kChunk = 256 << 10;
// Below this an entry's ratio is not looked at: small parts of repeated markup compress far.
constexpr qint64 kRatioFloor = 1 << 20;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 0);
}

} // namespace

ZipArchive::ZipArchive(QIODevice *device, const SheetLimits &limits) : m_device(device), m_limits(limits)
{
    zlib_filefunc64_def io = zipFunctionsOver(device);
    m_zip = unzOpen2_64(device, &io);
    if (!m_zip)
        throw SheetError(QStringLiteral("文件不是有效的 XLSX 工作簿（zip 目录无法读取）"));
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(m_zip, &info) != UNZ_OK)
        throw SheetError(QStringLiteral("文件不是有效的 XLSX 工作簿（zip 目录无法读取）"));
    if (info.number_entry > ZPOS64_T(m_limits.maxZipEntries))
        throw SheetError(QStringLiteral("工作簿含有 %1 个部件，超过 %2 个，拒绝读取")
                             .arg(info.number_entry)
                             .arg(m_limits.maxZipEntries));
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::locate(const QString &name) const
{
    return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; // 2: without regard to case
}

bool ZipArchive::contains(const QString &name) const
{
    return locate(name);
}

bool ZipArchive::read(const QString &name, qint64 maxBytes,
                      const std::function<bool(const char *, qsizetype)> &consume)
{
    if (!locate(name))
        throw SheetError(QStringLiteral("工作簿缺少部件 %1").arg(name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw SheetError(QStringLiteral("工作簿的部件 %1 已损坏").arg(name));
    if (info.flag & 1)
        throw SheetError(QStringLiteral("工作簿已加密（部件 %1），请先在表格程序中取消密码").arg(name));
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        throw SheetError(QStringLiteral("工作簿的部件 %1 使用了不支持的压缩方法 %2").arg(name).arg(info.compression_method));
    const auto tooLarge = [&] {
        return SheetError(QStringLiteral("工作簿的部件 %1 解压后超过 %2 MB，拒绝读取").arg(name, megabytes(maxBytes)));
    };
    // The declared size spares inflating an entry that admits to being too large; the count in the
    // loop is what binds, as the declaration may be false.
    if (qint64(info.uncompressed_size) > maxBytes)
        throw tooLarge();
    // At least 1, so that the ratio below never divides by zero.
    const qint64 compressed = qMax<qint64>(1, qint64(info.compressed_size));
    if (unzOpenCurrentFile(m_zip) != UNZ_OK)
        throw SheetError(QStringLiteral("工作簿的部件 %1 无法打开").arg(name));
    // Closes the entry on a throw or an early stop. The normal end closes it itself, because it
    // needs the checksum result that the closing returns.
    struct Close {
        void *zip;
        bool done = false;
        ~Close()
        {
            if (!done)
                unzCloseCurrentFile(zip);
        }
    } close{m_zip};

    QByteArray buf(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(m_zip, buf.data(), kChunk);
        if (n < 0)
            throw SheetError(QStringLiteral("工作簿的部件 %1 已损坏，无法解压").arg(name));
        if (n == 0)
            break;
        total += n;
        if (total > maxBytes)
            throw tooLarge();
        // With full chunks this first applies after the fifth, at 1310720 bytes; from 4096
        // compressed bytes that is a ratio of 320. The division drops the fraction, so 320.9 still
        // passes a limit of 320.
        if (total > kRatioFloor && total / compressed > m_limits.maxCompressionRatio)
            throw SheetError(QStringLiteral("工作簿的部件 %1 压缩比异常（超过 %2 倍），疑为压缩炸弹，拒绝读取")
                                 .arg(name)
                                 .arg(m_limits.maxCompressionRatio));
        // The buffer is used again for the next chunk, so consume has to copy what it keeps.
        if (!consume(buf.constData(), n))
            return false;
    }
    close.done = true;
    // The checksum can be judged only once the whole entry is read, so a damaged part has already
    // delivered its data when this throws.
    if (unzCloseCurrentFile(m_zip) == UNZ_CRCERROR)
        throw SheetError(QStringLiteral("工作簿的部件 %1 已损坏（校验和不符）").arg(name));
    return true;
}

QByteArray ZipArchive::readAll(const QString &name, qint64 maxBytes)
{
    QByteArray out;
    read(name, maxBytes, [&out](const char *d, qsizetype n) {
        out.append(d, n);
        return true;
    });
    return out;
}

} // namespace plat::sheets
