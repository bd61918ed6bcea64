#pragma once
// The objects of a PDF file, written one after another to a device: numbers, streams
// (deflated at zlib's fastest level), the cross-reference table and the trailer. Objects
// are numbered as they are begun; one that must be written after others that refer to it
// (the page tree, the resources) takes a number reserved ahead. The offsets of the objects
// are kept as differences of a few bytes each, so that a document of many thousand pages
// holds little more than one of a few.
//
// Write errors of the device are kept: ok() turns false and error() names them; what is
// written after one is thrown away. Not copyable; one thread.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class QIODevice;

namespace plat {

class PdfDocument {
public:
    explicit PdfDocument(QIODevice *out); // writes the header
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // A number for an object written later by beginObject(number).
    int reserve();
    // Begins the next object in order, or a reserved one; returns its number.
    int beginObject();
    void beginObject(int reserved);
    void write(QByteArrayView bytes);
    void endObject();
    // A stream object: its dictionary's own entries (Length and Filter are added) and data.
    // extra: further entries, such as Length1 for a font file.
    int writeStream(QByteArrayView entries, QByteArrayView data);

    // The cross-reference table and the trailer; false when something could not be written.
    bool finish(int catalog, int info);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // A text as a PDF text string (UTF-16 with a byte-order mark, in hex).
    static QByteArray textString(const QString &text);
    static void appendNumber(QByteArray &out, double value); // up to 3 decimals

private:
    void flushBuffer();
    void recordOffset(int number);

    QIODevice *m_out;
    QByteArray m_buffer;
    qint64 m_written = 0; // bytes handed to the device
    QString m_error;

    int m_count = 0;     // numbers given so far
    int m_sequential = 0; // the last object begun in order
    qint64 m_lastOffset = 0;
    QByteArray m_offsets; // of the objects begun in order: varint differences
    QHash<int, qint64> m_reserved; // offset, -1 until written

    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
};

} // namespace plat
