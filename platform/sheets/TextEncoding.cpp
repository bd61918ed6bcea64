/*
 * Two state machines that check bytes without decoding them. Each feed() resumes from the members
 * the last call left, so a character split between chunks is checked as if whole. A bad byte
 * clears m_ok for good and later calls return at once; a sequence cut off at the end of the input
 * shows only in complete().
 */
#include "platform/sheets/TextEncoding_p.h"

#include <cstring>

namespace plat::sheets {

bool Utf8Check::feed(QByteArrayView bytes)
{
    if (!m_ok)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (m_need == 0) {
            // ASCII runs are the common case: eight bytes at a time.
            while (end - p >= 8) {
                quint64 word;
                memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull)
                    break;
                p += 8;
            }
            // The run may stop exactly at the chunk's end, where the read below would pass it.
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80)
                continue;
            m_lo = 0x80;
            m_hi = 0xBF;
            // C0 and C1 could only start overlong forms, so the leads begin at C2.
            if (c >= 0xC2 && c <= 0xDF) {
                m_need = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_need = 2;
                // Some leads narrow their first continuation byte: E0 9F BF would spell U+07FF,
                // which fits in two bytes.
                if (c == 0xE0)
                    m_lo = 0xA0;
                else if (c == 0xED)
                    m_hi = 0x9F; // no surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_need = 3;
                if (c == 0xF0)
                    m_lo = 0x90;
                else if (c == 0xF4)
                    m_hi = 0x8F;
            } else {
                return m_ok = false;
            }
            continue;
        }
        const unsigned char c = *p++;
        if (c < m_lo || c > m_hi)
            return m_ok = false;
        // After the first continuation byte the full range holds again.
        m_lo = 0x80;
        m_hi = 0xBF;
        --m_need;
    }
    return true;
}

bool Gb18030Check::feed(QByteArrayView bytes)
{
    if (!m_ok)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    for (; p < end; ++p) {
        const unsigned char c = *p;
        switch (m_at) {
        case 0:
            if (c < 0x80)
                continue;
            if (c == 0x80 || c == 0xFF)
                return m_ok = false;
            m_at = 1;
            break;
        case 1:
            // The second byte settles the length: 81 40 is complete, 81 30 needs two more.
            if (c >= 0x30 && c <= 0x39) {
                m_at = 2;
            } else if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE)) {
                m_at = 0;
            } else {
                return m_ok = false;
            }
            break;
        case 2:
            if (c < 0x81 || c > 0xFE)
                return m_ok = false;
            m_at = 3;
            break;
        default:
            if (c < 0x30 || c > 0x39)
                return m_ok = false;
            m_at = 0;
        }
    }
    return true;
}

} // namespace plat::sheets
