// The "Page setup" section of the settings: the printed report's margins,
// colours, line widths, orientation, font and grid, read and written as one
// group. The rules of the keys live here: orientation 0 is portrait and any
// other value landscape (written as 0 or 1), the character set is taken
// modulo 256, and "Font style" names only bold and italic.
#pragma once

#include <QString>
#include <optional>

class IniFile;

struct FontStyleBits {
    bool bold = false;
    bool italic = false;
    bool operator==(const FontStyleBits&) const = default;
};

// "Bold", "Italic" or "Bold, Italic"; any other text (also the empty one)
// names no style, and the font keeps the style it has.
std::optional<FontStyleBits> parseFontStyle(const QString& text);

// The "Font style" text of a style: empty for regular. None for a style
// that holds more than bold and italic (underline, strike-out): the stored
// key is then left as it is.
std::optional<QString> fontStyleText(bool bold, bool italic, bool underline, bool strikeOut);

struct PageSetup {
    QString left, top, right, bottom; // margins in cm, texts as typed
    int frameColor = 0;               // 0x00BBGGRR
    int frameWidth = 1;               // printer pixels
    int lineColor = 0;
    int lineWidth = 1;
    bool landscape = false;
    QString fontName;
    int fontSize = 12;                // points
    int fontColor = 0;
    int characterSet = 0;             // 0..255
    std::optional<QString> fontStyle; // read: the stored text; write: none leaves the key alone
    bool printGrid = true;

    static PageSetup read(const IniFile& ini);
    void write(IniFile& ini) const;
};
