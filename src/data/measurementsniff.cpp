/*
 * Judges from a file's first bytes whether it could be a measurement. Any line equal to an entry
 * of PemSectionLines accepts it. Otherwise a refusal reason is built that names what the bytes
 * look like. The path variant opens the file with openRegularFile and hands its first bytes to the
 * same check.
 */
#include "measurementsniff.h"
#include "pemlines.h"
#include "regularfile.h"

#include <QFile>
#include <QObject>

#include <algorithm>

namespace {

bool startsWith(QByteArrayView text, const char* prefix) { return text.startsWith(QByteArrayView(prefix)); }

} // namespace

QString notMeasurementReason(QByteArrayView head)
{
    // A longer view is cut to 4096 bytes, so a section line further on does not count.
    head = head.first(std::min(head.size(), MeasurementSniffBytes));
    // CR LF, CR and LF all end a line, as the reader takes them.
    for (LineReader lines(head, 0); !lines.atEnd();) {
        const std::string_view line = lines.next();
        if (std::find(PemSectionLines.begin(), PemSectionLines.end(), line) != PemSectionLines.end())
            return {};
    }
    const QString missing = QObject::tr("its first lines hold none of the section lines of a measurement "
                                        "(\"%[Setup]\", \"%[Info]\", \"%[Program]\", \"%[Data]\")");
    // An empty head has no lines and arrives here, then gets its own reason before the PEM tests.
    if (head.isEmpty())
        return QObject::tr("the file is empty");
    if (startsWith(head, "-----BEGIN CERTIFICATE") || startsWith(head, "-----BEGIN X509 CERTIFICATE") ||
        startsWith(head, "-----BEGIN TRUSTED CERTIFICATE"))
        return QObject::tr("it is a certificate (%1)").arg(missing);
    if (startsWith(head, "-----BEGIN ") && head.indexOf(QByteArrayView("PRIVATE KEY-----")) >= 0)
        return QObject::tr("it is a private key (%1)").arg(missing);
    if (startsWith(head, "-----BEGIN "))
        return QObject::tr("it is a PEM-encoded key or certificate file (%1)").arg(missing);
    return missing;
}

QString notMeasurementFileReason(const QString& path)
{
    QFile file;
    if (!openRegularFile(path, file, nullptr))
        return {};
    return notMeasurementReason(file.read(MeasurementSniffBytes));
}
