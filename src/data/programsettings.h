// The settings file, one struct per group of settings: each reads its keys
// from an IniFile with the defaults of settingskeys.h and the decoding rules
// of the program (range checks, the font style texts), and writes them back.
// Windows only copy between these structs and their controls.
//
//   group                  sections                 read at        written at
//   SetupSettings          "Setup"                  start          close
//   DescriptionSettings    "Info", "Program"        start          close
//   GraphSetupSettings     "Graph setup"            first activation  close
//   PageSettings           "Page setup"             first activation  close
//   HardwareSettings       "Hardware setup"         first activation  close
//   CalibrationSettings    "Current calibration",   first activation  calibration saved
//                          "Potential calibration"
//   RecentFilesSettings    "Recent files"           start          close
//   WindowSettings         "Window"                 start          close
#pragma once

#include "pemfile.h"
#include "settingskeys.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class IniFile;
class QFont;

struct SetupSettings {
    PemHeaderTexts fields;                           // the twelve field and unit texts (documentfields.h)
    int workingMode = settingskeys::WorkingMode.def; // row of the electrode list; -1 none
    bool stopMax = settingskeys::StopMax.def;
    int analysis = settingskeys::Analysis.def; // any value is kept; 0..2 name a mode
    QString initialDir;                        // with its final separator, or empty
    QString graphExportDir;                    // the last exported graph's folder, likewise
    QString pdfDir;                            // the last PDF report's folder, likewise

    // 0 steepest point, 1 tangents, 2 half height; another value reads as 0.
    int transitionMethod = settingskeys::TransitionMethod.def;

    static SetupSettings read(const IniFile& ini);
    void write(IniFile& ini) const;

    // The start folder stored for the file dialogs: the folder of the file
    // last chosen in the save dialog, with its final separator; empty when
    // none was chosen.
    static QString initialDirFor(const QString& savedFile);
    // `folder` with its final separator; empty stays empty.
    static QString dirText(const QString& folder);
};

// The description and the current program, one line per key.
struct DescriptionSettings {
    QStringList description; // "Info"
    QStringList program;     // "Program"

    static DescriptionSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
};

// Colours 0x00BBGGRR.
struct GraphSetupSettings {
    int colorGBkg = settingskeys::ColorGBkg.def;
    int colorCLine = settingskeys::ColorCLine.def;
    int colorFLine = settingskeys::ColorFLine.def;
    int colorPLine = settingskeys::ColorPLine.def;

    static GraphSetupSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
};

// The styles "Font style" can name.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// "Bold", "Italic", "Bold, Italic"; any other text (regular "" included)
// names no style, and the font keeps the style it has.
std::optional<FontStyle> decodeFontStyle(const QString& text);
// "" for regular.
QString encodeFontStyle(FontStyle style);

struct PageSettings {
    QString left{settingskeys::Left.def}, top{settingskeys::Top.def};
    QString right{settingskeys::Right.def}, bottom{settingskeys::Bottom.def};
    int frameColor = settingskeys::FrameColor.def;
    int frameWidth = settingskeys::FrameWidth.def;
    int lineColor = settingskeys::LineColor.def;
    int lineWidth = settingskeys::LineWidth.def;
    bool landscape = settingskeys::Orientation.def != 0; // any value but 0 reads as landscape
    QString fontName{settingskeys::FontName.def};
    int fontSize = settingskeys::FontSize.def; // points; 0 or less keeps the font's size
    int fontColor = settingskeys::FontColor.def;
    int characterSet = settingskeys::CharacterSet.def; // 0..255: read modulo 256
    // Read: empty when the text names no style. Written only when set, so a
    // font with a style the key cannot name (underline) keeps the stored one.
    std::optional<FontStyle> fontStyle;
    bool printGrid = settingskeys::PrintGrid.def;

    static PageSettings read(const IniFile& ini);
    void write(IniFile& ini) const;

    // The report font: name, size and style from these settings.
    void applyFont(QFont& font) const;
    // And back: the style only when the key can name it.
    void takeFont(const QFont& font);
};

// Rows of the hardware setup lists; a stored row outside 0..1 selects none (-1).
struct HardwareSettings {
    int timer = settingskeys::Timer.def;
    int galvanostat = settingskeys::Galvanostat.def;

    static HardwareSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
};

// Calibration texts as typed, per range.
struct CalibrationSettings {
    CalibrationSettings();
    std::array<QString, settingskeys::CurrentCalibrationRanges> currentZeros, currentFactors;
    std::array<QString, settingskeys::PotentialCalibrationRanges> potentialZeros, potentialFactors;

    static CalibrationSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
};

// The files last opened or saved, most recent first, at most RecentFileCount.
struct RecentFilesSettings {
    QStringList files;

    static RecentFilesSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
    // `path` goes first; an earlier place of the same path is given up, and
    // the oldest drops off beyond RecentFileCount.
    void add(const QString& path);
};

// The main window's place and size; a width or height of 0: none stored.
struct WindowSettings {
    QRect frame;
    bool maximized = settingskeys::WindowMaximized.def;

    static WindowSettings read(const IniFile& ini);
    void write(IniFile& ini) const;
    // The stored frame made to fit `screen` (the screen's free area): no
    // larger than it, and moved inside it. Null when none is stored.
    QRect placedWithin(const QRect& screen) const;
};
