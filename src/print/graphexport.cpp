#include "graphexport.h"

#include "core/numbertext.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <new>

GraphFormat graphFormatOf(const QString& path)
{
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? GraphFormat::Svg : GraphFormat::Png;
}

std::optional<QSize> parseGraphExportSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,9})\\s*[xX×*]\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int width = m.captured(1).toInt();
    const int height = m.captured(2).toInt();
    auto inRange = [](int side) { return side >= MinGraphExportSide && side <= MaxGraphExportSide; };
    if (!inRange(width) || !inRange(height) || qint64(width) * height > MaxGraphExportPixels)
        return std::nullopt;
    return QSize(width, height);
}

int graphExportDpi(QSize size)
{
    const double scale = std::min(size.width() / 1600.0, size.height() / 1000.0);
    return std::max(72, numtext::nearestInt(96.0 * scale));
}

QByteArray graphPng(const CurveSnapshot& curve, const ReportStyle& style, QSize size, QString* error)
{
    QImage image;
    try {
        image = QImage(size, QImage::Format_RGB32);
    } catch (const std::bad_alloc&) {
        image = QImage();
    }
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("there is not enough memory for an image of %1 x %2 pixels")
                         .arg(size.width())
                         .arg(size.height());
        return {};
    }
    const int dpi = graphExportDpi(size);
    image.setDotsPerMeterX(numtext::nearestInt(dpi / 0.0254));
    image.setDotsPerMeterY(numtext::nearestInt(dpi / 0.0254));
    {
        QPainter painter(&image);
        paintGraphAlone(painter, size, dpi, curve, style);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("the PNG image could not be made");
        return {};
    }
    return png;
}

QByteArray graphSvg(const CurveSnapshot& curve, const ReportStyle& style, QSize size, const QString& title,
                    QString* error)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const int dpi = graphExportDpi(size);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(dpi);
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("Potential against time, made by Stepvane"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        if (error)
            *error = QStringLiteral("the SVG image could not be made");
        return {};
    }
    paintGraphAlone(painter, size, dpi, curve, style);
    painter.end();
    return svg;
}
