// The texts the writers put in cells and messages: UTF-8, plain decimals, and why a file
// could not be written.
#include "platform/sheets/ExportWriter_p.h"

#include <QDir>

#include <cerrno>
#include <cstdint>

namespace plat::exportparts {

__extension__ typedef unsigned __int128 UInt128;

void appendUtf8(std::string &out, QStringView text)
{
    // Room for the longest encoding first, then bytes through a pointer: no check per byte.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()) * 3);
    char *o = out.data() + start;
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00); // two units, four bytes
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(std::size_t(o - out.data()));
}

void appendPlainDecimal(std::string &out, Int128 units, int scale)
{
    // Digits from the right into a buffer; amounts fit 64 bits, where dividing is cheap.
    char buf[48];
    char *end = buf + sizeof buf;
    char *p = end;
    const bool negative = units < 0;
    // The magnitude unsigned, so that the most negative value has one too.
    UInt128 u = negative ? UInt128(-(units + 1)) + 1 : UInt128(units);
    bool significant = false; // a fraction digit other than a trailing zero was written
    int place = 0;
    auto put = [&](int digit) {
        if (place < scale) {
            // Trailing fraction zeros say nothing.
            if (digit != 0 || significant) {
                *--p = char('0' + digit);
                significant = true;
            }
            if (++place == scale && significant)
                *--p = '.';
            return;
        }
        *--p = char('0' + digit);
        ++place;
    };
    while (u > UINT64_MAX) {
        put(int(u % 10));
        u /= 10;
    }
    std::uint64_t small = std::uint64_t(u);
    while (small != 0 || place <= scale) {
        put(int(small % 10));
        small /= 10;
    }
    if (negative)
        *--p = '-';
    out.append(p, std::size_t(end - p));
}

QString writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return u"磁盘已满"_qs;
    case EACCES:
    case EPERM:
    case EROFS: return u"没有写入权限"_qs;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return u"文件被其他程序占用"_qs;
    case ENOENT:
    case ENOTDIR: return u"文件夹不存在"_qs;
    case EISDIR: return u"已有同名的文件夹"_qs;
    case ENAMETOOLONG: return u"文件名太长"_qs;
    case EIO: return u"磁盘读写出错"_qs;
    default: return u"系统错误 %1"_qs.arg(error);
    }
}

QString writeFailure(const QString &file, const QString &reason)
{
    return u"无法写入文件“%1”：%2"_qs.arg(QDir::toNativeSeparators(file), reason);
}

} // namespace plat::exportparts
