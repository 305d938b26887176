// Text of our files: written as UTF-8; read as UTF-8 wherever the bytes form
// valid UTF-8, every other byte taken as one character of Windows-1252, the
// code page the old platform wrote its 8-bit files in. Old files
// (descriptions with "µ", "°", umlauts, "€", "–", "’") therefore open with
// their characters, and no file is ever refused for its encoding.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace textcodec {

QString decode(QByteArrayView bytes);
QByteArray encode(const QString& text);

} // namespace textcodec
