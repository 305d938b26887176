/*
 * Converts the "Page setup" section between the settings file and PageSetup, and maps the font
 * style between its stored text and bold and italic flags. read takes each key through sk::read
 * with the defaults settingskeys holds. write stores the margins and font name as texts, and the
 * rest as integers or a bool.
 */
#include "pagesetup.h"

#include "inifile.h"
#include "settingskeys.h"

namespace sk = settingskeys;

std::optional<FontStyleBits> parseFontStyle(const QString& text)
{
    if (text == sk::FontStyleBold)
        return FontStyleBits{true, false};
    if (text == sk::FontStyleItalic)
        return FontStyleBits{false, true};
    if (text == sk::FontStyleBoldItalic)
        return FontStyleBits{true, true};
    return std::nullopt;
}

// Underline and strike-out are tested first, so bold with underline gives none rather than "Bold".
// Bold-italic is tested before bold or italic alone.
std::optional<QString> fontStyleText(bool bold, bool italic, bool underline, bool strikeOut)
{
    if (underline || strikeOut)
        return std::nullopt;
    if (bold && italic)
        return QString(sk::FontStyleBoldItalic);
    if (bold)
        return QString(sk::FontStyleBold);
    if (italic)
        return QString(sk::FontStyleItalic);
    return QString();
}

PageSetup PageSetup::read(const IniFile& ini)
{
    const auto s = sk::PageSetup;
    PageSetup p;
    p.left = sk::read(ini, s, sk::Left);
    p.top = sk::read(ini, s, sk::Top);
    p.right = sk::read(ini, s, sk::Right);
    p.bottom = sk::read(ini, s, sk::Bottom);
    p.frameColor = sk::read(ini, s, sk::FrameColor);
    p.frameWidth = sk::read(ini, s, sk::FrameWidth);
    p.lineColor = sk::read(ini, s, sk::LineColor);
    p.lineWidth = sk::read(ini, s, sk::LineWidth);
    // A stored 2 reads as landscape and is written back as 1.
    p.landscape = sk::read(ini, s, sk::Orientation) != 0;
    p.fontName = sk::read(ini, s, sk::FontName);
    p.fontSize = sk::read(ini, s, sk::FontSize);
    p.fontColor = sk::read(ini, s, sk::FontColor);
    // For example, 300 reads as 44 and -1 as 255.
    p.characterSet = sk::read(ini, s, sk::CharacterSet) & 0xFF; // modulo 256, also for negatives
    p.fontStyle = sk::read(ini, s, sk::FontStyle);
    p.printGrid = sk::read(ini, s, sk::PrintGrid);
    return p;
}

void PageSetup::write(IniFile& ini) const
{
    const auto s = sk::PageSetup;
    ini.writeString(s, sk::Left.name, left);
    ini.writeString(s, sk::Top.name, top);
    ini.writeString(s, sk::Right.name, right);
    ini.writeString(s, sk::Bottom.name, bottom);
    ini.writeInteger(s, sk::FrameColor.name, frameColor);
    ini.writeInteger(s, sk::LineColor.name, lineColor);
    ini.writeInteger(s, sk::Orientation.name, landscape ? 1 : 0);
    ini.writeString(s, sk::FontName.name, fontName);
    ini.writeInteger(s, sk::FontSize.name, fontSize);
    ini.writeInteger(s, sk::FontColor.name, fontColor);
    ini.writeInteger(s, sk::CharacterSet.name, characterSet);
    ini.writeInteger(s, sk::LineWidth.name, lineWidth);
    ini.writeInteger(s, sk::FrameWidth.name, frameWidth);
    // No style, as fontStyleText gives for underline or strike-out, writes nothing, so the text
    // already stored stays.
    if (fontStyle)
        ini.writeString(s, sk::FontStyle.name, *fontStyle);
    ini.writeBool(s, sk::PrintGrid.name, printGrid);
}
