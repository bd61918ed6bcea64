#pragma once
// What every fuzz target shares: the input as Qt text, and a finding that stops the run.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// libFuzzer's own buffer, not copied and not followed by a 0: a read past its end is a
// finding of the address sanitizer.
inline QByteArray exactBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property that does not hold: libFuzzer saves the input and the run fails.
[[noreturn]] inline void finding(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "finding: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace fuzz
