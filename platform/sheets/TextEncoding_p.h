#pragma once
// Byte-level checks of text encodings, fed in chunks of any size: a character may be split
// between two chunks. They decide how a CSV file is decoded before a character of it is read.

#include <QByteArrayView>

namespace plat::sheets {

// Well-formed UTF-8 as the Unicode standard defines it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
class Utf8Check {
public:
    // False from the first byte that cannot be UTF-8 on.
    bool feed(QByteArrayView bytes);
    // True when every byte fed was UTF-8 and no character is left unfinished.
    bool complete() const { return m_ok && m_need == 0; }

private:
    bool m_ok = true;
    int m_need = 0;           // continuation bytes still to come
    unsigned char m_lo = 0x80, m_hi = 0xBF; // the range of the next continuation byte
};

// The byte structure of GB18030: one byte 00-7F, two bytes 81-FE 40-7E|80-FE, four bytes
// 81-FE 30-39 81-FE 30-39. Whether a four-byte sequence maps to a character is the
// decoder's to say.
class Gb18030Check {
public:
    bool feed(QByteArrayView bytes);
    bool complete() const { return m_ok && m_at == 0; }

private:
    bool m_ok = true;
    int m_at = 0; // bytes of the current sequence seen
};

} // namespace plat::sheets
