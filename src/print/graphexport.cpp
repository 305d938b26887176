/*
 * Turns the report's graph into PNG or SVG bytes in memory and parses the size texts typed for
 * either format. The format follows the path's extension. A PNG size in pixels is checked against
 * side and area bounds before any image is allocated, and graphExportDpi scales text and lines
 * with the canvas. Both writers paint through paintGraphAlone: the PNG one on a QImage encoded
 * into a QBuffer, the SVG one on a QSvgGenerator whose buffer collects the markup.
 */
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
    // Each side has one to nine digits, so toInt cannot overflow an int. The separator is x, X, ×
    // or *, with any whitespace around it; " 1600 × 1000 " gives 1600 and 1000.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,9})\\s*[xX×*]\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int width = m.captured(1).toInt();
    const int height = m.captured(2).toInt();
    auto inRange = [](int side) { return side >= MinGraphExportSide && side <= MaxGraphExportSide; };
    // The area is multiplied in 64 bits. 12000 x 5000 passes both side checks, but its 60,000,000
    // pixels exceed MaxGraphExportPixels, so it is refused.
    if (!inRange(width) || !inRange(height) || qint64(width) * height > MaxGraphExportPixels)
        return std::nullopt;
    return QSize(width, height);
}

int graphExportDpi(QSize size)
{
    // 3200 x 1000 gives ratios 2.0 and 1.0, so the scale is 1.0 and the result 96 dpi. 800 x 500
    // gives 0.5 and 48 dpi, which is raised to the 72 floor.
    const double scale = std::min(size.width() / 1600.0, size.height() / 1000.0);
    return std::max(72, numtext::nearestInt(96.0 * scale));
}

QByteArray graphPng(const CurveSnapshot& curve, const ReportStyle& style, QSize size, QString* error)
{
    QImage image;
    // A thrown bad_alloc and a null image both end in the null check below.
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
    // Dots per metre from dpi: 96 / 0.0254 is about 3779.5 and is stored as 3780, so the PNG
    // carries the resolution the graph was painted at.
    image.setDotsPerMeterX(numtext::nearestInt(dpi / 0.0254));
    image.setDotsPerMeterY(numtext::nearestInt(dpi / 0.0254));
    {
        // The painter ends with this scope, before the image is saved.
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

std::optional<QSizeF> parseGraphSvgSize(const QString& text)
{
    // Up to three digits, then an optional point or comma with up to three decimals, then an
    // optional "cm"; "8,5 x 5.3cm" matches.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,3}(?:[.,]\\d{0,3})?)\\s*[xX×*]\\s*(\\d{1,3}(?:[.,]\\d{0,3})?)\\s*(?:cm)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto side = [&m](int n) { return m.captured(n).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    const double width = side(1);
    const double height = side(2);
    auto inRange = [](double cm) { return cm >= MinGraphSvgSideCm && cm <= MaxGraphSvgSideCm; };
    if (!inRange(width) || !inRange(height))
        return std::nullopt;
    return QSizeF(width, height);
}

QByteArray graphSvg(const CurveSnapshot& curve, const ReportStyle& style, QSizeF sizeCm, const QString& title,
                    QString* error)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    // The picture drawn at GraphSvgDpi: its text at the font's points and
    // its lines at their widths, as on paper.
    const int dpi = GraphSvgDpi;
    // 16 cm / 2.54 * 254 is 1600, so the default 16 x 10 cm gives a 1600 x 1000 canvas.
    const QSize size(numtext::nearestInt(sizeCm.width() / 2.54 * dpi),
                     numtext::nearestInt(sizeCm.height() / 2.54 * dpi));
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
    // end writes the closing markup into the buffer, so it must come before svg is returned.
    painter.end();
    return svg;
}
