// The report's commands of the main window: the print report dialog and the
// "Page setup" it keeps (frame and line colours and widths, font colour and
// character set; the margins and the grid are the print dialog's, the
// orientation the printer's), the one-page report on the printer (or a PDF
// file when no printer is installed), the printer setup, and the graph
// exported as an image with the report's look. The window hands over what
// is shown at the moment the report is drawn.
#pragma once

#include "core/curvesnapshot.h"
#include "data/programsettings.h"
#include "print/reportpainter.h"

#include <QFont>
#include <QSize>
#include <QSizeF>
#include <optional>
#include <functional>

class Prompts;
class ReportPrinter;
class ReportDialog;
class PrintingWindow;

class ReportCommands {
public:
    ReportCommands(Prompts& prompts, ReportPrinter& printer) : prompts_(prompts), printer_(printer) {}

    // The dialog and the progress window, once the assembly has made them.
    void setWindows(ReportDialog* dialog, PrintingWindow* progress)
    {
        dialog_ = dialog;
        progress_ = progress;
    }

    // The "Page setup" settings into the dialog, the printer and the font,
    // and back as they stand.
    void applyPageSetup(const PageSettings& page);
    PageSettings pageSetup() const;
    const QFont& printFont() const { return font_; }

    void printerSetup();
    // Where the last exported graph and the last PDF report went (from the
    // settings at start, to them at close); empty: none yet.
    void setExportFolders(const QString& graphFolder, const QString& pdfFolder);
    const QString& graphFolder() const { return graphFolder_; }
    const QString& pdfFolder() const { return pdfFolder_; }

    // The print dialog with its preview; OK prints. `content` gives the
    // report as the window stands when it is drawn; a PDF file is offered
    // where the last one went (`folder` before the first, or when that
    // folder is gone).
    void print(const std::function<ReportContent()>& content, const QString& folder);
    // Asks for the file (and a PNG's size) and saves the graph of `curve`;
    // the file is offered where the last export went (`folder` before the
    // first, or when that folder is gone).
    void exportGraph(const std::function<CurveSnapshot()>& curve, const QString& title,
                     const QString& folder);

private:
    void fillDialog(const QString& printerName);
    ReportStyle keepDialogChoices();
    QString pdfFileName(const QString& folder);
    // The size of a PNG export: asked, or none when cancelled or refused.
    std::optional<QSize> askImageSize();
    // The SVG picture's size in cm; none when cancelled or not a size (said).
    std::optional<QSizeF> askPictureSize();

    Prompts& prompts_;
    ReportPrinter& printer_;
    ReportDialog* dialog_ = nullptr;
    PrintingWindow* progress_ = nullptr;
    PageSettings page_;
    QFont font_;
    // Where the last PDF file and the last exported graph went, set only
    // when one was written: each kind of file is offered in its own folder,
    // not in the measurement's.
    QString pdfFolder_;
    QString graphFolder_;
};
