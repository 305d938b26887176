#include "programsettings.h"

#include "core/mobrixtypes.h"
#include "documentfields.h"
#include "inifile.h"

#include <QFileInfo>
#include <QFont>

namespace sk = settingskeys;

namespace {

// A row index of a list with `rows` rows, or -1 for none.
int rowOrNone(int row, int rows) { return row >= 0 && row < rows ? row : -1; }

} // namespace

// ---------------------------------------------------------------- Setup

SetupSettings SetupSettings::read(const IniFile& ini)
{
    SetupSettings s;
    for (const DocumentField& field : DocumentFields)
        s.fields.*field.text = sk::read(ini, sk::Setup, field.key);
    s.workingMode = rowOrNone(sk::read(ini, sk::Setup, sk::WorkingMode),
                              int(mobrix::WorkingModeNames.size()));
    s.stopMax = sk::read(ini, sk::Setup, sk::StopMax);
    s.analysis = sk::read(ini, sk::Setup, sk::Analysis);
    s.initialDir = sk::read(ini, sk::Setup, sk::InitialDir);
    return s;
}

void SetupSettings::write(IniFile& ini) const
{
    for (const DocumentField& field : DocumentFields)
        sk::write(ini, sk::Setup, field.key, fields.*field.text);
    sk::write(ini, sk::Setup, sk::WorkingMode, workingMode);
    sk::write(ini, sk::Setup, sk::StopMax, stopMax);
    sk::write(ini, sk::Setup, sk::Analysis, analysis);
    sk::write(ini, sk::Setup, sk::InitialDir, initialDir);
}

QString SetupSettings::initialDirFor(const QString& savedFile)
{
    if (savedFile.isEmpty())
        return {};
    QString dir = QFileInfo(savedFile).absolutePath();
    if (!dir.endsWith(QLatin1Char('/'))) // the root already ends with it
        dir += QLatin1Char('/');
    return dir;
}

// ---------------------------------------------------------------- Info, Program

DescriptionSettings DescriptionSettings::read(const IniFile& ini)
{
    return {sk::readTextLines(ini, sk::Info), sk::readTextLines(ini, sk::Program)};
}

void DescriptionSettings::write(IniFile& ini) const
{
    sk::writeTextLines(ini, sk::Info, description);
    sk::writeTextLines(ini, sk::Program, program);
}

// ---------------------------------------------------------------- Graph setup

GraphSetupSettings GraphSetupSettings::read(const IniFile& ini)
{
    GraphSetupSettings s;
    s.colorGBkg = sk::read(ini, sk::GraphSetup, sk::ColorGBkg);
    s.colorCLine = sk::read(ini, sk::GraphSetup, sk::ColorCLine);
    s.colorFLine = sk::read(ini, sk::GraphSetup, sk::ColorFLine);
    s.colorPLine = sk::read(ini, sk::GraphSetup, sk::ColorPLine);
    return s;
}

void GraphSetupSettings::write(IniFile& ini) const
{
    sk::write(ini, sk::GraphSetup, sk::ColorGBkg, colorGBkg);
    sk::write(ini, sk::GraphSetup, sk::ColorCLine, colorCLine);
    sk::write(ini, sk::GraphSetup, sk::ColorFLine, colorFLine);
    sk::write(ini, sk::GraphSetup, sk::ColorPLine, colorPLine);
}

// ---------------------------------------------------------------- Page setup

std::optional<FontStyle> decodeFontStyle(const QString& text)
{
    if (text == sk::FontStyleBold)
        return FontStyle{true, false};
    if (text == sk::FontStyleItalic)
        return FontStyle{false, true};
    if (text == sk::FontStyleBoldItalic)
        return FontStyle{true, true};
    return std::nullopt;
}

QString encodeFontStyle(FontStyle style)
{
    return style.bold && style.italic ? QString(sk::FontStyleBoldItalic)
           : style.bold               ? QString(sk::FontStyleBold)
           : style.italic             ? QString(sk::FontStyleItalic)
                                      : QString();
}

PageSettings PageSettings::read(const IniFile& ini)
{
    PageSettings s;
    s.left = sk::read(ini, sk::PageSetup, sk::Left);
    s.top = sk::read(ini, sk::PageSetup, sk::Top);
    s.right = sk::read(ini, sk::PageSetup, sk::Right);
    s.bottom = sk::read(ini, sk::PageSetup, sk::Bottom);
    s.frameColor = sk::read(ini, sk::PageSetup, sk::FrameColor);
    s.frameWidth = sk::read(ini, sk::PageSetup, sk::FrameWidth);
    s.lineColor = sk::read(ini, sk::PageSetup, sk::LineColor);
    s.lineWidth = sk::read(ini, sk::PageSetup, sk::LineWidth);
    s.landscape = sk::read(ini, sk::PageSetup, sk::Orientation) != 0;
    s.fontName = sk::read(ini, sk::PageSetup, sk::FontName);
    s.fontSize = sk::read(ini, sk::PageSetup, sk::FontSize);
    s.fontColor = sk::read(ini, sk::PageSetup, sk::FontColor);
    s.characterSet = sk::read(ini, sk::PageSetup, sk::CharacterSet) & 0xFF;
    s.fontStyle = decodeFontStyle(sk::read(ini, sk::PageSetup, sk::FontStyle));
    s.printGrid = sk::read(ini, sk::PageSetup, sk::PrintGrid);
    return s;
}

void PageSettings::write(IniFile& ini) const
{
    sk::write(ini, sk::PageSetup, sk::Left, left);
    sk::write(ini, sk::PageSetup, sk::Top, top);
    sk::write(ini, sk::PageSetup, sk::Right, right);
    sk::write(ini, sk::PageSetup, sk::Bottom, bottom);
    sk::write(ini, sk::PageSetup, sk::FrameColor, frameColor);
    sk::write(ini, sk::PageSetup, sk::LineColor, lineColor);
    sk::write(ini, sk::PageSetup, sk::Orientation, landscape ? 1 : 0);
    sk::write(ini, sk::PageSetup, sk::FontName, fontName);
    sk::write(ini, sk::PageSetup, sk::FontSize, fontSize);
    sk::write(ini, sk::PageSetup, sk::FontColor, fontColor);
    sk::write(ini, sk::PageSetup, sk::CharacterSet, characterSet);
    sk::write(ini, sk::PageSetup, sk::LineWidth, lineWidth);
    sk::write(ini, sk::PageSetup, sk::FrameWidth, frameWidth);
    if (fontStyle)
        sk::write(ini, sk::PageSetup, sk::FontStyle, encodeFontStyle(*fontStyle));
    sk::write(ini, sk::PageSetup, sk::PrintGrid, printGrid);
}

void PageSettings::applyFont(QFont& font) const
{
    font.setFamily(fontName);
    if (fontSize > 0)
        font.setPointSize(fontSize);
    if (fontStyle) {
        font.setBold(fontStyle->bold);
        font.setItalic(fontStyle->italic);
    }
}

void PageSettings::takeFont(const QFont& font)
{
    fontName = font.family();
    fontSize = font.pointSize();
    if (font.underline() || font.strikeOut())
        fontStyle.reset();
    else
        fontStyle = FontStyle{font.bold(), font.italic()};
}

// ---------------------------------------------------------------- Hardware setup

HardwareSettings HardwareSettings::read(const IniFile& ini)
{
    // Both lists have two rows: the Mobrix2 module and the Mobrix card.
    constexpr int rows = 2;
    HardwareSettings s;
    s.timer = rowOrNone(sk::read(ini, sk::HardwareSetup, sk::Timer), rows);
    s.galvanostat = rowOrNone(sk::read(ini, sk::HardwareSetup, sk::Galvanostat), rows);
    return s;
}

void HardwareSettings::write(IniFile& ini) const
{
    sk::write(ini, sk::HardwareSetup, sk::Timer, timer);
    sk::write(ini, sk::HardwareSetup, sk::Galvanostat, galvanostat);
}

// ---------------------------------------------------------------- Calibration

CalibrationSettings::CalibrationSettings()
{
    currentZeros.fill(sk::ZeroDefault);
    currentFactors.fill(sk::FactorDefault);
    potentialZeros.fill(sk::ZeroDefault);
    potentialFactors.fill(sk::FactorDefault);
}

CalibrationSettings CalibrationSettings::read(const IniFile& ini)
{
    CalibrationSettings s;
    for (int range = 0; range < sk::CurrentCalibrationRanges; ++range) {
        s.currentZeros[range] = ini.readString(sk::CurrentCalibration, sk::zeroKey(range), sk::ZeroDefault);
        s.currentFactors[range] = ini.readString(sk::CurrentCalibration, sk::factorKey(range), sk::FactorDefault);
    }
    for (int range = 0; range < sk::PotentialCalibrationRanges; ++range) {
        s.potentialZeros[range] = ini.readString(sk::PotentialCalibration, sk::zeroKey(range), sk::ZeroDefault);
        s.potentialFactors[range] = ini.readString(sk::PotentialCalibration, sk::factorKey(range), sk::FactorDefault);
    }
    return s;
}

void CalibrationSettings::write(IniFile& ini) const
{
    for (int range = 0; range < sk::CurrentCalibrationRanges; ++range) {
        ini.writeString(sk::CurrentCalibration, sk::zeroKey(range), currentZeros[range]);
        ini.writeString(sk::CurrentCalibration, sk::factorKey(range), currentFactors[range]);
    }
    for (int range = 0; range < sk::PotentialCalibrationRanges; ++range) {
        ini.writeString(sk::PotentialCalibration, sk::zeroKey(range), potentialZeros[range]);
        ini.writeString(sk::PotentialCalibration, sk::factorKey(range), potentialFactors[range]);
    }
}
