// The real printer: a QPrinter on a CUPS queue, or, with no printer
// installed, a PDF file written atomically.
#pragma once

#include "print/reportprinter.h"

#include <QPrinter>
#include <memory>

class QPageLayout;

class QtReportPrinter : public ReportPrinter {
public:
    // The queue of that name; an empty name: no printer, PDF files.
    explicit QtReportPrinter(const QString& queue);
    ~QtReportPrinter() override;

    // The system's default queue, else the first one; empty when none.
    static QString defaultQueue();
    // The queue to use among `installed`: `current` while it is installed,
    // else `systemDefault` when installed, else the first; empty when none.
    static QString chooseQueue(const QString& current, const QStringList& installed,
                               const QString& systemDefault);

    QString printerName() const override;
    QStringList printers() const override;
    void choosePrinter(const QString& queue) override;
    bool isLandscape() const override;
    void setLandscape(bool landscape) override;
    PageMetrics metrics() const override;
    void setOutputFileName(const QString& path) override;
    bool print(const QString& title, const std::function<void(QPainter&)>& paint, QString* error) override;
    QPrinter* setupTarget() override { return printer_.get(); }
    void refresh() override;

    // The page metrics of a layout at a resolution (dpi).
    static PageMetrics metricsOf(const QPageLayout& layout, int resolution);

private:
    void usePrinter(const QString& queue);
    bool printToPdfFile(const QString& title, const std::function<void(QPainter&)>& paint, QString* error);

    std::unique_ptr<QPrinter> printer_;
    QString outputFile_;
    bool pdfChosen_ = false; // "Print to PDF file" while printers exist
};
