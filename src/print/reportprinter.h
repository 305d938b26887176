// The printer as the report sees it: its name, orientation and page, and
// one call that composes a document. The program uses QtReportPrinter; tests
// give a printer that paints on an image.
#pragma once

#include "print/pagemetrics.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;

class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // The selected printer's name; empty when no printer is installed or
    // "Print to PDF file" was chosen, and the report then goes to a PDF file
    // (setOutputFileName).
    virtual QString printerName() const = 0;
    // The installed printers, as the system lists them now.
    virtual QStringList printers() const = 0;
    // Prints on `queue` from now on; an empty name prints to PDF files, and
    // refresh() keeps that until a printer is chosen again. The orientation
    // stays.
    virtual void choosePrinter(const QString& queue) = 0;
    virtual bool isLandscape() const = 0;
    virtual void setLandscape(bool landscape) = 0;
    // The page in the present orientation.
    virtual PageMetrics metrics() const = 0;
    // Where the next document goes when there is no printer.
    virtual void setOutputFileName(const QString& path) = 0;
    // Begins a document titled `title`, lets `paint` draw its one page and
    // ends it. False with the reason in `error` when the document could not
    // be begun or finished.
    virtual bool print(const QString& title, const std::function<void(QPainter&)>& paint, QString* error) = 0;
    // What the platform's printer setup dialog edits; null when there is none.
    virtual QPrinter* setupTarget() = 0;
    // Looks at the system's printers again, so that one installed while the
    // program runs is seen: the selected printer stays while it is
    // installed; otherwise (none selected, or it was removed) the system's
    // default is taken, else the first, else none. The orientation stays.
    virtual void refresh() = 0;
};
