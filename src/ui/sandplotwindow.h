// The Sand plot window (File, "Sand plot..."): several measurement files of
// one solution at different currents, each analysed for its first
// transition by the Options menu's method, in a table (τ ± u(τ)) and two
// plots: |i|·τ½ against i (constant for a diffusion-controlled process) and
// |i|·τ against τ½ with its weighted least-squares line (slope: the Sand
// constant; intercept: the charge the double layer took), the residuals
// with their uncertainties under it. From n, the electrode area and the
// concentration or the diffusion coefficient (fields kept in the settings
// file, section "Sand plot") the window gives the other. Not modal.
#pragma once

#include "analysis/sandplotfit.h"
#include "analysis/transitiontime.h"
#include "commands/fileanalysis.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Reads a .pem file (its currents from its program when the current field
// is empty and it holds one) and finds its first transition over all its
// points, undamped.
SandFileRow analyseSandFile(const QString& path, TransitionMethod method);

// The table as tab-separated text with a header line:
// file, current / A, tau / s, u(tau) / s, |i|·tau½ / A·s½, method (or the problem).
QString sandTableText(const std::vector<SandFileRow>& rows);

// The fit over the rows with a transition.
SandPlotFit sandFit(const std::vector<SandFileRow>& rows);

class SandPlotView;

// The Sand plot window's controls (each objectName is the original name).
struct SandPlotWindowControls {
    QTableWidget* Table = nullptr;
    QPushButton* AddFiles = nullptr;
    QPushButton* CopyTable = nullptr;
    QPushButton* ClearTable = nullptr;
    QLabel* FitText = nullptr;
    SandPlotView* ProductPlot = nullptr;  // |i|·τ½ against i
    SandPlotView* LinePlot = nullptr;     // |i|·τ against τ½, with the line
    SandPlotView* ResidualPlot = nullptr; // |i|·τ minus the line, against τ½
    // What is known of the solution: n, the area in cm², which of C and D
    // is given (row 0: the concentration in mmol/L, 1: D in cm²/s) and its
    // value; the other, with its uncertainty, in SolutionText.
    QSpinBox* Electrons = nullptr;
    QLineEdit* Area = nullptr;
    QComboBox* Given = nullptr;
    QLineEdit* GivenValue = nullptr;
    QLabel* SolutionText = nullptr;
};

// The text of the solution's line: "D = 1.02e-09 ± 0.03e-09 m²/s
// (1.02 ± 0.03 × 10⁻⁵ cm²/s)", or what is missing.
QString sandSolutionText(const SandPlotFit& fit, const SandSolution& solution);

class SandPlotWindow : public QWidget, private SandPlotWindowControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = SandPlotWindowControls;
    friend struct ControlsAccess;

public:
    // `method` is asked each time files are added. The fields of the
    // solution are read from and written to the settings file `settingsPath`
    // (none: not kept).
    SandPlotWindow(Prompts& prompts, std::function<TransitionMethod()> method, QWidget* parent = nullptr,
                   const QString& settingsPath = QString());

    // Reads and analyses the files, a row each, and redraws.
    void addFiles(const QStringList& paths);
    const std::vector<SandFileRow>& rows() const { return rows_; }

    void AddFilesClick();
    void CopyTableClick();
    // The fields as a solution in SI units (0 for a field that is not a number above 0).
    SandSolution solution() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showRows();
    void showSolution();
    void keepSolution() const;

    QString settingsPath_;
    Prompts& prompts_;
    std::function<TransitionMethod()> method_;
    std::vector<SandFileRow> rows_;
};

// A small scatter plot with an optional line, drawn with QPainter.
class SandPlotView : public QWidget {
    Q_OBJECT
public:
    // A value on an axis: with an SI prefix before its unit ("270.0 nA"),
    // or, for a unit that a prefix cannot go with (s½), 3 digits and the unit.
    struct Unit {
        QString text;
        bool prefixed = true;
    };
    struct Data {
        QString xTitle, yTitle;
        Unit xUnit, yUnit; // the ranges shown under the frame and at its top right
        std::vector<QPointF> points;
        bool lineShown = false;
        double slope = 0, intercept = 0; // y = intercept + slope · x
        QString note;                    // written in the top left corner
        std::vector<double> errors;      // of each point: a bar of ± this in y (none: no bars)
    };
    explicit SandPlotView(QWidget* parent = nullptr);
    void setData(Data data);
    const Data& data() const { return data_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Data data_;
};
