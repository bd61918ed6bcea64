/*
 * Lets minizip work on a QIODevice: opaque and stream are both the device's own pointer, which the
 * callbacks cast back to forward each call. The device has to be open already and is never closed
 * from here.
 */
#include "platform/sheets/ZipDevice_p.h"

#include <QFileDevice>

namespace plat::sheets {

namespace {

QIODevice *of(voidpf stream)
{
    return static_cast<QIODevice *>(stream);
}

voidpf ZCALLBACK openDevice(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK readDevice(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 n = of(stream)->read(static_cast<char *>(buf), qint64(size));
    // uLong is unsigned, so Qt's -1 for a failure would turn into a huge count; 0 reaches minizip
    // as a short read.
    return n < 0 ? 0 : uLong(n);
}

uLong ZCALLBACK writeDevice(voidpf, voidpf stream, const void *buf, uLong size)
{
    const qint64 n = of(stream)->write(static_cast<const char *>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T ZCALLBACK tellDevice(voidpf, voidpf stream)
{
    return ZPOS64_T(of(stream)->pos());
}

long ZCALLBACK seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice *d = of(stream);
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += d->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += d->size();
    // A reader's device ends where it ends; a writer's grows as it is written.
    const bool within = d->isWritable() || to <= d->size();
    // With a size of 1000, a read-only device can go to 1000 but not to 1001.
    return to >= 0 && within && d->seek(to) ? 0 : -1;
}

int ZCALLBACK closeDevice(voidpf, voidpf)
{
    return 0; // the device is its owner's to close
}

// Only file devices have an error state to report; for a buffer this gives 0.
int ZCALLBACK errorDevice(voidpf, voidpf stream)
{
    const auto *f = qobject_cast<const QFileDevice *>(of(stream));
    return f && f->error() != QFileDevice::NoError ? 1 : 0;
}

} // namespace

zlib_filefunc64_def zipFunctionsOver(QIODevice *device)
{
    return {openDevice, readDevice, writeDevice, tellDevice, seekDevice, closeDevice, errorDevice, device};
}

} // namespace plat::sheets
