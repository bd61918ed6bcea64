#pragma once
// minizip's file functions over a QIODevice, for reading a zip and for writing one: the
// readers take any device (a file, a buffer), and the writer a QSaveFile.

#include <QIODevice>

#include <minizip/ioapi.h>

namespace plat::sheets {

// The functions; minizip's "file name" is ignored and the device is the stream.
zlib_filefunc64_def zipFunctionsOver(QIODevice *device);

} // namespace plat::sheets
