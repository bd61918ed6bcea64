#pragma once
// A zip archive read through minizip from a QIODevice, one entry at a time and a chunk at a
// time, within limits: the number of entries, each entry's inflated size, and its ratio of
// inflated to compressed bytes (a zip bomb inflates a few kilobytes into gigabytes). Every
// fault is a SheetError.

#include "platform/sheets/SheetReader.h"

#include <QByteArray>

#include <functional>

namespace plat::sheets {

class ZipArchive {
public:
    ZipArchive(QIODevice *device, const SheetLimits &limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Names compare without regard to case, as the parts of a workbook do.
    bool contains(const QString &name) const;
    // Inflates the entry through `consume`, a chunk at a time, never more than maxBytes in
    // all; false when consume stopped it. SheetError for a missing, damaged, encrypted or
    // oversized entry.
    bool read(const QString &name, qint64 maxBytes, const std::function<bool(const char *, qsizetype)> &consume);
    QByteArray readAll(const QString &name, qint64 maxBytes);

    QIODevice *device() const { return m_device; }

private:
    bool locate(const QString &name) const;

    QIODevice *m_device;
    SheetLimits m_limits;
    void *m_zip = nullptr;
};

} // namespace plat::sheets
