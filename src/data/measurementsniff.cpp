#include "measurementsniff.h"

#include <QFile>
#include <QObject>

namespace {

bool startsWith(QByteArrayView text, const char* prefix) { return text.startsWith(QByteArrayView(prefix)); }

} // namespace

QString notMeasurementReason(QByteArrayView head)
{
    head = head.first(std::min(head.size(), MeasurementSniffBytes));
    // CR LF, CR and LF all end a line, as the reader takes them.
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = start;
        while (end < head.size() && head[end] != '\r' && head[end] != '\n')
            ++end;
        const QByteArrayView line = head.sliced(start, end - start);
        for (const char* section : {"%[Setup]", "%[Info]", "%[Program]", "%[Data]"})
            if (line == QByteArrayView(section))
                return {};
        start = end + 1;
        if (end < head.size() && head[end] == '\r' && start < head.size() && head[start] == '\n')
            ++start;
    }
    const QString missing = QObject::tr("its first lines hold none of the section lines of a measurement "
                                        "(\"%[Setup]\", \"%[Info]\", \"%[Program]\", \"%[Data]\")");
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return notMeasurementReason(file.read(MeasurementSniffBytes));
}
