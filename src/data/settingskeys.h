// Every section and key of the settings file stepvane.ini, with its default.
// Windows and dialogs read and write settings only through these names.
//
// Colours are 0x00BBGGRR (red in the low byte) stored as decimal integers;
// booleans are "1"/"0"; texts are stored as they stand.
#pragma once

#include "inifile.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace settingskeys {

using namespace Qt::Literals::StringLiterals;

struct TextKey {
    QLatin1StringView name;
    QLatin1StringView def;
};
struct IntKey {
    QLatin1StringView name;
    int def;
};
struct BoolKey {
    QLatin1StringView name;
    bool def;
};

// In the settings folder: beside the program or in ~/.config/stepvane (commands/settingsfolder.h).
inline constexpr QLatin1StringView FileName = "stepvane.ini"_L1;

// ---- "Setup": the main window's fields (texts as typed, unit rows by text)
inline constexpr QLatin1StringView Setup = "Setup"_L1;
inline constexpr TextKey PotentialMin{"Potential min"_L1, "0"_L1};
inline constexpr TextKey PotentialMax{"Potential max"_L1, "200"_L1};
inline constexpr TextKey PotentialUnits{"Potential units"_L1, "mV"_L1};
inline constexpr TextKey TimeMin{"Time min"_L1, "0"_L1};
inline constexpr TextKey TimeMax{"Time max"_L1, "100"_L1};
inline constexpr TextKey TimeUnits{"Time units"_L1, "s"_L1};
inline constexpr TextKey Period{"Period"_L1, "100"_L1};
inline constexpr TextKey PeriodUnits{"Period units"_L1, "ms"_L1};
inline constexpr TextKey Damping{"Damping"_L1, "0"_L1};
inline constexpr TextKey DampingUnits{"Damping units"_L1, "%"_L1};
inline constexpr TextKey Current{"Current"_L1, "0"_L1};
inline constexpr TextKey CurrentUnits{"Current units"_L1, "nA"_L1};
inline constexpr IntKey WorkingMode{"Working mode"_L1, 0}; // row: 2, 3, 4 electrodes
inline constexpr BoolKey StopMax{"Stop max"_L1, false};
inline constexpr IntKey Analysis{"Analysis"_L1, 0};           // 0 slope, 1 conductance, 2 conductance graph
inline constexpr TextKey InitialDir{"Initial dir"_L1, ""_L1}; // with its final separator
// Where the last exported graph and the last PDF report went, each with its
// final separator; empty: none yet.
inline constexpr TextKey GraphExportDir{"Graph export dir"_L1, ""_L1};
inline constexpr TextKey PdfDir{"PDF dir"_L1, ""_L1};

// How the slope analysis places τ: 0 steepest point, 1 tangents, 2 half
// height; any other value reads as 0.
inline constexpr IntKey TransitionMethod{"Transition method"_L1, 0};

// ---- "Info" and "Program": the description and the current program, one
// key with an empty value per line, in line order.
inline constexpr QLatin1StringView Info = "Info"_L1;
inline constexpr QLatin1StringView Program = "Program"_L1;

// ---- "Graph setup"
inline constexpr QLatin1StringView GraphSetup = "Graph setup"_L1;
inline constexpr IntKey ColorGBkg{"ColorGBkg"_L1, 16777215};   // white background
inline constexpr IntKey ColorCLine{"ColorCLine"_L1, 16711680}; // blue potential line
inline constexpr IntKey ColorFLine{"ColorFLine"_L1, 16777215}; // white, program line colour
inline constexpr IntKey ColorPLine{"ColorPLine"_L1, 8355711};  // grey, carried through

// ---- "Page setup": the printed report
inline constexpr QLatin1StringView PageSetup = "Page setup"_L1;
inline constexpr TextKey Left{"Left"_L1, "2.0"_L1}; // margins in cm, texts as typed
inline constexpr TextKey Top{"Top"_L1, "2.0"_L1};
inline constexpr TextKey Right{"Right"_L1, "2.0"_L1};
inline constexpr TextKey Bottom{"Bottom"_L1, "2.0"_L1};
inline constexpr IntKey FrameColor{"Frame color"_L1, 0};
inline constexpr IntKey FrameWidth{"Frame width"_L1, 1};
inline constexpr IntKey LineColor{"Line color"_L1, 0};
inline constexpr IntKey LineWidth{"Line width"_L1, 1};
inline constexpr IntKey Orientation{"Orientation"_L1, 0}; // 0 portrait, else landscape; written 0/1
inline constexpr TextKey FontName{"Font name"_L1, "Arial"_L1};
inline constexpr IntKey FontSize{"Font size"_L1, 12}; // points
inline constexpr IntKey FontColor{"Font color"_L1, 0};
inline constexpr IntKey CharacterSet{"Character set"_L1, 0}; // used modulo 256
inline constexpr TextKey FontStyle{"Font style"_L1, ""_L1};
inline constexpr BoolKey PrintGrid{"Print grid"_L1, true};
// The values of "Font style" besides the empty text (regular).
inline constexpr QLatin1StringView FontStyleBold = "Bold"_L1;
inline constexpr QLatin1StringView FontStyleItalic = "Italic"_L1;
inline constexpr QLatin1StringView FontStyleBoldItalic = "Bold, Italic"_L1;

// ---- "Hardware setup": selected rows of the hardware setup dialog
inline constexpr QLatin1StringView HardwareSetup = "Hardware setup"_L1;
inline constexpr IntKey Timer{"Timer"_L1, 0};             // 0 CLK-510 module, 1 CLK-77 card
inline constexpr IntKey Galvanostat{"Galvanostat"_L1, 0}; // 0 GSX-310 module, 1 GSX-520 card

// ---- Calibration: "Zero " + range and "Factor " + range (note the blank),
// texts as typed; written only when the calibration is saved.
inline constexpr QLatin1StringView CurrentCalibration = "Current calibration"_L1;
inline constexpr QLatin1StringView PotentialCalibration = "Potential calibration"_L1;
inline constexpr int CurrentCalibrationRanges = 8;   // ranges 0..7
inline constexpr int PotentialCalibrationRanges = 4; // ranges 0..3
inline constexpr QLatin1StringView ZeroDefault = "0"_L1;
inline constexpr QLatin1StringView FactorDefault = "1"_L1;
inline QString zeroKey(int range) { return "Zero "_L1 + QString::number(range); }
inline QString factorKey(int range) { return "Factor "_L1 + QString::number(range); }

// ---- "Recent files": the files last opened or saved, most recent first,
// keys "File1" .. "File8"; a missing or empty key ends the list.
inline constexpr QLatin1StringView RecentFiles = "Recent files"_L1;
inline constexpr int RecentFileCount = 8;
inline QString recentFileKey(int index) { return "File"_L1 + QString::number(index + 1); } // index 0..7

// ---- "Window": the main window's place and size in pixels when it was
// last closed (the size it had before it was maximized); no width, no place.
inline constexpr QLatin1StringView Window = "Window"_L1;
inline constexpr IntKey WindowLeft{"Left"_L1, 0};
inline constexpr IntKey WindowTop{"Top"_L1, 0};
inline constexpr IntKey WindowWidth{"Width"_L1, 0};
inline constexpr IntKey WindowHeight{"Height"_L1, 0};
inline constexpr BoolKey WindowMaximized{"Maximized"_L1, false};

// ---- Reading with the defaults above

inline QString read(const IniFile& ini, QLatin1StringView section, const TextKey& key)
{
    return ini.readString(section, key.name, key.def);
}
inline int read(const IniFile& ini, QLatin1StringView section, const IntKey& key)
{
    return ini.readInteger(section, key.name, key.def);
}
inline bool read(const IniFile& ini, QLatin1StringView section, const BoolKey& key)
{
    return ini.readBool(section, key.name, key.def);
}

// ---- Writing: integers in decimal, booleans "1"/"0"

inline void write(IniFile& ini, QLatin1StringView section, const TextKey& key, const QString& value)
{
    ini.writeString(section, key.name, value);
}
inline void write(IniFile& ini, QLatin1StringView section, const IntKey& key, int value)
{
    ini.writeInteger(section, key.name, value);
}
inline void write(IniFile& ini, QLatin1StringView section, const BoolKey& key, bool value)
{
    ini.writeBool(section, key.name, value);
}

// ---- A multi-line text stored as keys ("Info", "Program")

// The lines, in file order; a missing section gives no lines.
inline QStringList readTextLines(const IniFile& ini, QLatin1StringView section)
{
    return ini.readSectionKeys(section);
}

// Erases the section, then writes each line as a key with an empty value;
// no lines leave the section out of the file. The scheme has its limits, as
// it always had: a line equal to an earlier one (names compare without case
// and blanks around them) only rewrites that earlier key, so it is kept once;
// a line holding "=" comes back cut at its first "=". An empty line becomes
// the line "=" (an empty key name) and comes back as an empty line, so a
// blank line between paragraphs survives; like any repeated line, only the
// first empty line is kept.
inline void writeTextLines(IniFile& ini, QLatin1StringView section, const QStringList& lines)
{
    ini.replaceSectionKeys(section, lines);
}

} // namespace settingskeys
