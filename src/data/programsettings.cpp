/*
 * Reads each settings group from the ini file and writes it back. Most groups go through one key
 * function (setupKeys, pageKeys and the like), which calls a visitor on each key and member pair.
 * KeyReader fills the members from the file and KeyWriter stores them, so both directions use the
 * same keys in the same order. After reading, each read replaces values that would select nothing
 * (list rows, the transition method) or fall outside their range (the character set). Calibration
 * passes lambdas because its keys are built per range; recent files and the window handle their
 * keys directly.
 */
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

// Each group lists its keys once, in the order they are written, as pairs
// of key and member; reading and writing walk the same list. How a member is
// stored follows from its type: texts, integers and booleans as they are, a
// boolean under an integer key as "not 0" (written 0 or 1), the font style
// as its text (written only when set).
struct KeyReader {
    const IniFile& ini;
    QLatin1StringView section;
    // In the general case the result of sk::read is assigned straight to the member, so the
    // member's type must accept what that key type reads. The non-template overloads below win an
    // equally good match, so they take over for their two key and member pairings.
    template <typename Key, typename T>
    void operator()(const Key& key, T& value) const
    {
        value = sk::read(ini, section, key);
    }
    // A boolean stored under an integer key reads as true for any value but 0; for example, a
    // stored 2 gives true.
    void operator()(const sk::IntKey& key, bool& value) const { value = sk::read(ini, section, key) != 0; }
    void operator()(const sk::TextKey& key, std::optional<FontStyle>& value) const
    {
        // A text that names no style gives an empty optional, and applyFont then leaves the font's
        // bold and italic as they are.
        value = decodeFontStyle(sk::read(ini, section, key));
    }
};

struct KeyWriter {
    IniFile& ini;
    QLatin1StringView section;
    template <typename Key, typename T>
    void operator()(const Key& key, const T& value) const
    {
        sk::write(ini, section, key, value);
    }
    // True is written as 1 so that it reads back through the not-0 rule above.
    void operator()(const sk::IntKey& key, bool value) const { sk::write(ini, section, key, value ? 1 : 0); }
    void operator()(const sk::TextKey& key, const std::optional<FontStyle>& value) const
    {
        // An empty style writes nothing, so the text already stored under the key stays in the
        // file.
        if (value)
            sk::write(ini, section, key, encodeFontStyle(*value));
    }
};

// The template takes Settings so that the same list visits a mutable struct when reading and a
// const one when writing. The document fields go first, through their member pointers into
// s.fields.
template <typename Settings, typename Visit>
void setupKeys(Settings& s, Visit&& visit)
{
    for (const DocumentField& field : DocumentFields)
        visit(field.key, s.fields.*field.text);
    visit(sk::WorkingMode, s.workingMode);
    visit(sk::StopMax, s.stopMax);
    visit(sk::Analysis, s.analysis);
    visit(sk::TransitionMethod, s.transitionMethod);
    visit(sk::InitialDir, s.initialDir);
    visit(sk::GraphExportDir, s.graphExportDir);
    visit(sk::PdfDir, s.pdfDir);
}

template <typename Settings, typename Visit>
void graphSetupKeys(Settings& s, Visit&& visit)
{
    visit(sk::ColorGBkg, s.colorGBkg);
    visit(sk::ColorCLine, s.colorCLine);
    visit(sk::ColorFLine, s.colorFLine);
    visit(sk::ColorPLine, s.colorPLine);
}

template <typename Settings, typename Visit>
void pageKeys(Settings& s, Visit&& visit)
{
    visit(sk::Left, s.left);
    visit(sk::Top, s.top);
    visit(sk::Right, s.right);
    visit(sk::Bottom, s.bottom);
    visit(sk::FrameColor, s.frameColor);
    visit(sk::LineColor, s.lineColor);
    visit(sk::Orientation, s.landscape);
    visit(sk::FontName, s.fontName);
    visit(sk::FontSize, s.fontSize);
    visit(sk::FontColor, s.fontColor);
    visit(sk::CharacterSet, s.characterSet);
    visit(sk::LineWidth, s.lineWidth);
    visit(sk::FrameWidth, s.frameWidth);
    visit(sk::FontStyle, s.fontStyle);
    visit(sk::PrintGrid, s.printGrid);
}

template <typename Settings, typename Visit>
void hardwareKeys(Settings& s, Visit&& visit)
{
    visit(sk::Timer, s.timer);
    visit(sk::Galvanostat, s.galvanostat);
}

// Calibration keys are "Zero " / "Factor " + range: visit(section, key, default, text).
template <typename Settings, typename Visit>
void calibrationKeys(Settings& s, Visit&& visit)
{
    // Each range gives a zero key and a factor key in its section. The default travels with them
    // so that the reader can use it, while the writer ignores it.
    for (int range = 0; range < sk::CurrentCalibrationRanges; ++range) {
        visit(sk::CurrentCalibration, sk::zeroKey(range), sk::ZeroDefault, s.currentZeros[range]);
        visit(sk::CurrentCalibration, sk::factorKey(range), sk::FactorDefault, s.currentFactors[range]);
    }
    for (int range = 0; range < sk::PotentialCalibrationRanges; ++range) {
        visit(sk::PotentialCalibration, sk::zeroKey(range), sk::ZeroDefault, s.potentialZeros[range]);
        visit(sk::PotentialCalibration, sk::factorKey(range), sk::FactorDefault, s.potentialFactors[range]);
    }
}

} // namespace

// ---------------------------------------------------------------- Setup

SetupSettings SetupSettings::read(const IniFile& ini)
{
    SetupSettings s;
    setupKeys(s, KeyReader{ini, sk::Setup});
    // A stored electrode row past the end of the names list becomes -1, so that the selector shows
    // none.
    s.workingMode = rowOrNone(s.workingMode, int(mobrix::WorkingModeNames.size()));
    // The transition method falls back to its default instead of -1; for example, a stored 5 or -1
    // becomes TransitionMethod.def.
    if (s.transitionMethod < 0 || s.transitionMethod > 2)
        s.transitionMethod = sk::TransitionMethod.def;
    return s;
}

void SetupSettings::write(IniFile& ini) const { setupKeys(*this, KeyWriter{ini, sk::Setup}); }

QString SetupSettings::initialDirFor(const QString& savedFile)
{
    if (savedFile.isEmpty())
        return {};
    // For example, "/data/run.pem" gives "/data/".
    return dirText(QFileInfo(savedFile).absolutePath());
}

QString SetupSettings::dirText(const QString& folder)
{
    // For example, "/data" becomes "/data/", while "/" and "" come back as they are.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) // the root already ends with it
        return folder;
    return folder + QLatin1Char('/');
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
    graphSetupKeys(s, KeyReader{ini, sk::GraphSetup});
    return s;
}

void GraphSetupSettings::write(IniFile& ini) const { graphSetupKeys(*this, KeyWriter{ini, sk::GraphSetup}); }

// ---------------------------------------------------------------- Page setup

std::optional<FontStyle> decodeFontStyle(const QString& text)
{
    // Each comparison is exact and case-sensitive against the key's texts, so "bold" or an empty
    // text gives no style.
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
    // A regular style encodes as an empty text. KeyWriter still writes it because the optional is
    // set, and it reads back as no style, which leaves the font's own style in place.
    return style.bold && style.italic ? QString(sk::FontStyleBoldItalic)
        : style.bold                  ? QString(sk::FontStyleBold)
        : style.italic                ? QString(sk::FontStyleItalic)
                                      : QString();
}

PageSettings PageSettings::read(const IniFile& ini)
{
    PageSettings s;
    pageKeys(s, KeyReader{ini, sk::PageSetup});
    // Only the low 8 bits are kept; for example, 257 becomes 1 and -1 becomes 255.
    s.characterSet &= 0xFF;
    return s;
}

void PageSettings::write(IniFile& ini) const { pageKeys(*this, KeyWriter{ini, sk::PageSetup}); }

void PageSettings::applyFont(QFont& font) const
{
    font.setFamily(fontName);
    // A size of 0 or less leaves the font's size alone. takeFont can store such a size, since
    // QFont::pointSize gives -1 for a font sized in pixels.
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
    // The key has no text for underline or strike-out, so the style is cleared, and write then
    // keeps whatever text is stored.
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
    hardwareKeys(s, KeyReader{ini, sk::HardwareSetup});
    // For example, a stored 2 or -5 becomes -1, which selects none.
    s.timer = rowOrNone(s.timer, rows);
    s.galvanostat = rowOrNone(s.galvanostat, rows);
    return s;
}

void HardwareSettings::write(IniFile& ini) const { hardwareKeys(*this, KeyWriter{ini, sk::HardwareSetup}); }

// ---------------------------------------------------------------- Calibration

CalibrationSettings::CalibrationSettings()
{
    // Every range starts at the key defaults; read also passes each default to readString, so a
    // range missing from the file keeps it.
    currentZeros.fill(sk::ZeroDefault);
    currentFactors.fill(sk::FactorDefault);
    potentialZeros.fill(sk::ZeroDefault);
    potentialFactors.fill(sk::FactorDefault);
}

CalibrationSettings CalibrationSettings::read(const IniFile& ini)
{
    CalibrationSettings s;
    // The lambda's text parameter binds to the array element itself, so the result of readString
    // lands straight in the struct.
    calibrationKeys(s,
                    [&ini](QLatin1StringView section, const QString& key, QLatin1StringView def,
                           QString& text) { text = ini.readString(section, key, def); });
    return s;
}

void CalibrationSettings::write(IniFile& ini) const
{
    // Every range is written, including those still at their defaults.
    calibrationKeys(*this,
                    [&ini](QLatin1StringView section, const QString& key, QLatin1StringView,
                           const QString& text) { ini.writeString(section, key, text); });
}

RecentFilesSettings RecentFilesSettings::read(const IniFile& ini)
{
    RecentFilesSettings recent;
    // Reading stops at the first empty or missing key, so a gap drops every entry after it. A path
    // stored twice is kept only at its first place.
    for (int i = 0; i < sk::RecentFileCount; ++i) {
        const QString path = ini.readString(sk::RecentFiles, sk::recentFileKey(i), QString());
        if (path.isEmpty())
            break;
        if (!recent.files.contains(path))
            recent.files << path;
    }
    return recent;
}

void RecentFilesSettings::write(IniFile& ini) const
{
    // The section is erased first so that keys from an earlier, longer list do not survive past
    // the entries written now.
    ini.eraseSection(sk::RecentFiles);
    for (int i = 0; i < sk::RecentFileCount && i < files.size(); ++i)
        ini.writeString(sk::RecentFiles, sk::recentFileKey(i), files[i]);
}

void RecentFilesSettings::add(const QString& path)
{
    // For example, [a, b, c] with add(b) becomes [b, a, c].
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > sk::RecentFileCount)
        files.removeLast();
}

WindowSettings WindowSettings::read(const IniFile& ini)
{
    WindowSettings window;
    const int width = sk::read(ini, sk::Window, sk::WindowWidth);
    const int height = sk::read(ini, sk::Window, sk::WindowHeight);
    // Left and top are used only when both width and height are positive; otherwise frame stays a
    // null QRect, which write and placedWithin treat as nothing stored.
    if (width > 0 && height > 0)
        window.frame = QRect(sk::read(ini, sk::Window, sk::WindowLeft),
                             sk::read(ini, sk::Window, sk::WindowTop), width, height);
    // The maximized flag is read even when no frame is stored.
    window.maximized = sk::read(ini, sk::Window, sk::WindowMaximized);
    return window;
}

void WindowSettings::write(IniFile& ini) const
{
    // An empty frame writes nothing, maximized included, so the values already in the file stay.
    if (frame.isEmpty())
        return;
    sk::write(ini, sk::Window, sk::WindowLeft, frame.left());
    sk::write(ini, sk::Window, sk::WindowTop, frame.top());
    sk::write(ini, sk::Window, sk::WindowWidth, frame.width());
    sk::write(ini, sk::Window, sk::WindowHeight, frame.height());
    sk::write(ini, sk::Window, sk::WindowMaximized, maximized);
}

QRect WindowSettings::placedWithin(const QRect& screen) const
{
    if (frame.isEmpty() || screen.isEmpty())
        return {};
    // The size is cut down to the screen's first, so the moves below can never push the frame past
    // the opposite edge. For example, with screen (0,0) 1920x1040 and a frame at (1800,100) sized
    // 400x300, the right edge 2199 is moved to 1919, which puts the left edge at 1520.
    QRect placed(frame.topLeft(), frame.size().boundedTo(screen.size()));
    if (placed.right() > screen.right())
        placed.moveRight(screen.right());
    if (placed.bottom() > screen.bottom())
        placed.moveBottom(screen.bottom());
    if (placed.left() < screen.left())
        placed.moveLeft(screen.left());
    if (placed.top() < screen.top())
        placed.moveTop(screen.top());
    return placed;
}
