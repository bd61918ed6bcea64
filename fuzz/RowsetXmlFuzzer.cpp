// The rowset XML reader over any bytes, handed over in libFuzzer's own buffer as a text that
// Qt does not own: it loads or refuses with a reason, never crashes nor reads past the end;
// what it loads writes as a document a strict XML parser takes and reads back the same;
// bytes and the same text as a QString load alike.

#include "fuzz/FuzzSupport.h"
#include "platform/data/RowsetXml.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

QString rowsText(const plat::Recordset &rs)
{
    QString out;
    for (const plat::FieldInfo &f : rs.fields())
        out += QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8;")
                   .arg(f.name)
                   .arg(int(f.type))
                   .arg(f.precision)
                   .arg(f.scale)
                   .arg(f.maxLength)
                   .arg(f.hidden)
                   .arg(f.maybeNull)
                   .arg(f.fixedLength);
    out += u'\n';
    for (int p = 1; p <= rs.recordCount(); ++p) {
        for (int c = 0; c < rs.fieldCount(); ++c)
            out += rs.valueAt(p, c).debugText() + u'|';
        out += u'\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::exactBytes(data, size);
    QString error;
    const plat::RecordsetPtr rs = plat::readRowsetXml(input, &error);
    // The same characters handed over as text load alike, unless the bytes name another
    // encoding (text has none).
    if (input.isValidUtf8() && !input.contains("encoding") && !input.startsWith("\xFF\xFE")
        && !input.startsWith("\xFE\xFF")) {
        QString textError;
        // Every character, a leading byte-order mark too (QString::fromUtf8 drops one).
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder(input);
        // The text, too, in a block of its exact size.
        const std::unique_ptr<QChar[]> exact(new QChar[std::size_t(decoded.size())]);
        std::copy(decoded.begin(), decoded.end(), exact.get());
        const QString text = QString::fromRawData(exact.get(), decoded.size());
        const plat::RecordsetPtr fromText = plat::readRowsetXml(text, &textError);
        if (bool(fromText) != bool(rs))
            fuzz::finding("bytes and text load differently", error + u" / "_qs + textError);
        if (rs && rowsText(*rs) != rowsText(*fromText))
            fuzz::finding("bytes and text give other values", rowsText(*rs) + u"\n---\n"_qs + rowsText(*fromText));
    }
    if (!rs) {
        if (error.isEmpty())
            fuzz::finding("refused without a reason");
        return 0;
    }
    QByteArray written;
    try {
        written = plat::writeRowsetXml(*rs);
    } catch (const plat::DataError &e) {
        fuzz::finding("a loaded record set does not write", e.message());
    }
    QXmlStreamReader strict(written);
    while (!strict.atEnd())
        strict.readNext();
    if (strict.hasError())
        fuzz::finding("written text is not XML", strict.errorString() + u'\n' + QString::fromUtf8(written));
    const plat::RecordsetPtr back = plat::readRowsetXml(written, &error);
    if (!back)
        fuzz::finding("written text does not read back", error + u'\n' + QString::fromUtf8(written));
    if (rowsText(*back) != rowsText(*rs))
        fuzz::finding("values change on a round trip", rowsText(*rs) + u"\n---\n"_qs + rowsText(*back));
    if (plat::writeRowsetXml(*back) != written)
        fuzz::finding("writing again gives other text");
    return 0;
}
