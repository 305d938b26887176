// A printer for tests: A4 at a fixed resolution whose pages are painted on
// images; it records the documents it was given.
#pragma once

#include "print/reportprinter.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPrinter>
#include <memory>

class ImageReportPrinter : public ReportPrinter {
public:
    // A4 (21.0 x 29.7 cm) at 100 dpi with a quarter inch it cannot print
    // on every side, in portrait.
    static PageMetrics a4Portrait()
    {
        PageMetrics m;
        m.paperWidth = 827;
        m.paperHeight = 1169;
        m.pageWidth = 827 - 50;
        m.pageHeight = 1169 - 50;
        m.dpiX = 100;
        m.dpiY = 100;
        return m;
    }

    // The page of `m` as an image whose fonts are sized at its resolution.
    static QImage blankPage(const PageMetrics& m)
    {
        QImage page(m.pageWidth, m.pageHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(qRound(m.dpiX / 0.0254));
        page.setDotsPerMeterY(qRound(m.dpiY / 0.0254));
        return page;
    }

    QString name = QStringLiteral("Test printer"); // empty: none installed, or a PDF file chosen
    QStringList installed{QStringLiteral("Test printer")};
    bool pdfChosen = false;
    PageMetrics portrait = a4Portrait();
    bool landscape = false;
    bool failNext = false; // the next document is refused
    // A printer installed since the last look: the next refresh selects it.
    QString installedAtRefresh;
    int refreshes = 0;

    struct Document {
        QString title;
        QString outputFile;
        QImage page;
    };
    QList<Document> documents;
    QString outputFile;

    QString printerName() const override { return name; }
    QStringList printers() const override { return name.isEmpty() && !pdfChosen ? QStringList() : installed; }
    void choosePrinter(const QString& queue) override
    {
        name = queue;
        pdfChosen = queue.isEmpty();
    }
    bool isLandscape() const override { return landscape; }
    void setLandscape(bool l) override { landscape = l; }
    PageMetrics metrics() const override
    {
        PageMetrics m = portrait;
        if (landscape) {
            std::swap(m.paperWidth, m.paperHeight);
            std::swap(m.pageWidth, m.pageHeight);
            std::swap(m.dpiX, m.dpiY);
        }
        return m;
    }
    void setOutputFileName(const QString& path) override { outputFile = path; }
    bool print(const QString& title, const std::function<void(QPainter&)>& paint,
               QString* error) override
    {
        if (failNext) {
            failNext = false;
            if (error)
                *error = QStringLiteral("The printer refused the job.");
            return false;
        }
        QImage page = blankPage(metrics());
        {
            QPainter p(&page);
            paint(p);
        }
        documents.append({title, name.isEmpty() ? outputFile : QString(), page});
        return true;
    }
    QPrinter* setupTarget() override
    {
        if (!setup_)
            setup_ = std::make_unique<QPrinter>();
        return setup_.get();
    }

    void refresh() override
    {
        ++refreshes;
        if (!installedAtRefresh.isEmpty() && name.isEmpty() && !pdfChosen) {
            name = installedAtRefresh;
            installed = {name};
        }
    }

private:
    std::unique_ptr<QPrinter> setup_;
};
