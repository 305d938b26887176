// The "Print report" dialog: the printer's name, a small live preview of the
// page, orientation, margins, line widths, grid, and the frame colour,
// curve colour and font chosen by clicking the preview. The preview's
// geometry is computed by previewGeometry(); this window copies it to its
// controls.
#pragma once

#include "print/previewgeometry.h"
#include "print/reportpainter.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ReportPrinter;

// The colour and font choosers and the print preview the dialog opens
// (the program's prompts).
class ReportChoosers {
public:
    virtual ~ReportChoosers() = default;
    // The chosen colour; `initial` when cancelled.
    virtual QColor chooseColor(const QColor& initial) = 0;
    // The chosen font; `initial` when cancelled.
    virtual QFont chooseFont(const QFont& initial) = 0;
    // Shows the pages `paint` draws on `printer` (it begins and ends its
    // own painter on the printer it is given), until the user closes it.
    virtual void showPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) = 0;
};

// Paints the report on `painter`, a page of `page`, in `style`: the main
// window's curve and texts as they stand when it is called.
using ReportPaint = std::function<void(QPainter& painter, const PageMetrics& page, const ReportStyle& style)>;

// A rectangle with an outline (solid or dotted) and an optional fill;
// reports a press of any mouse button.
class PreviewShape : public QWidget {
    Q_OBJECT
public:
    explicit PreviewShape(QWidget* parent = nullptr);

    QColor penColor() const { return pen_; }
    void setPenColor(const QColor& c);
    Qt::PenStyle penStyle() const { return penStyle_; }
    void setPenStyle(Qt::PenStyle style);
    QColor brushColor() const { return brush_; }
    void setBrushColor(const QColor& c);
    bool filled() const { return filled_; }
    void setFilled(bool filled);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor pen_ = Qt::black;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    QColor brush_ = Qt::white;
    bool filled_ = true;
};

// A label that reports a click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A framed group of radio buttons, one row per text, with the selected
// row's index (-1 for none).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& rows, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int row);
    QRadioButton* button(int row) const;

signals:
    void clicked(int row);

private:
    QButtonGroup* buttons_;
};

// The print report dialog's controls (each objectName is the original name).
struct ReportDialogControls {
    QLabel* printerLabel = nullptr; // "Printer:"
    // The printer the report goes to: the installed printers, then "Print
    // to PDF file" (always the last row). It stands where the printer's
    // name stood.
    QComboBox* PrinterBox = nullptr;
    QFrame* separator = nullptr;
    QGroupBox* pageGroup = nullptr;              // "Page size: ..."
    QWidget* pagePreview = nullptr;              // the page preview
    PreviewShape* marginShape = nullptr;         // inside the margins
    QLabel* headingSample = nullptr;             // heading sample
    ClickLabel* descriptionSample = nullptr;     // description sample: the text font
    PreviewShape* frameShape = nullptr;          // graph frame: the frame colour
    PreviewShape* horizontalGridShape = nullptr; // horizontal grid band
    PreviewShape* verticalGridShape = nullptr;   // vertical grid band
    PreviewShape* curveShape = nullptr;          // curve: the signal line colour
    RadioGroup* orientationGroup = nullptr;      // "Portrait", "Ladscape"
    QGroupBox* marginsGroup = nullptr;           // "Margins [cm]"
    QLineEdit* leftMarginEdit = nullptr;         // left
    QLineEdit* topMarginEdit = nullptr;          // top
    QLineEdit* rightMarginEdit = nullptr;        // right
    QLineEdit* bottomMarginEdit = nullptr;       // bottom
    QGroupBox* lineWidthGroup = nullptr;         // "Line width [pixels]"
    QSpinBox* signalWidthBox = nullptr;          // signal
    QSpinBox* frameWidthBox = nullptr;           // frame
    QCheckBox* gridBox = nullptr;                // "Grid"
    QPushButton* cancelButton = nullptr;         // "&Cancel"
    QPushButton* printButton = nullptr;          // "&Print"
    QPushButton* previewButton = nullptr; // "Pre&view": the report as it would print, in Qt's print preview
};

class ReportDialog : public QDialog, private ReportDialogControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = ReportDialogControls;
    friend struct ControlsAccess;

public:
    ReportDialog(ReportPrinter& printer, ReportChoosers& choosers, QWidget* parent = nullptr);

    // ---- Fields
    double PageWidthCm = 0, PageHeightCm = 0;
    double MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    QFont PrintFont;        // the report font while the dialog is open
    int PrintFontColor = 0; // its colour, 0x00BBGGRR (a QFont has none)

    // ---- Handlers
    void refreshSamples();
    void orientationChosen();
    void chooseFrameColor();
    void chooseCurveColor();
    void chooseTextFont();
    void previewReport();

    // The report's look as the dialog's controls stand: margins, grid,
    // frame and curve colours and widths, font and its colour.
    ReportStyle reportStyle() const;
    // The controls set to `style`: what reportStyle() then gives back.
    void setReportStyle(const ReportStyle& style);
    // The printer rows: `printers`, then `lastRow` (the report as a file);
    // `chosen` is selected, or the last row when it is not among them.
    void setPrinterRows(const QStringList& printers, const QString& lastRow, const QString& chosen);
    // The printer chosen; empty when the last row is.
    QString chosenPrinter() const;
    void setLandscape(bool landscape);
    bool landscape() const;
    // How the preview paints the report; without it the preview is disabled.
    void setReportPaint(ReportPaint paint);
    // The page of `printer` painted with the dialog's choices (what the
    // preview asks for each time it draws).
    void paintPreview(QPrinter& printer) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPagePreview();
    void buildPageSettings();
    void connectControls();
    ReportPrinter& printer_;
    ReportChoosers& choosers_;
    ReportPaint paint_;
};
