// Text of our files: written as UTF-8; read as UTF-8 wherever the bytes form
// valid UTF-8, every other byte taken as one Latin-1 character. Old 8-bit
// files (descriptions with "µ", "°", umlauts) therefore open unchanged, and
// no file is ever refused for its encoding.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace textcodec {

QString decode(QByteArrayView bytes);
QByteArray encode(const QString& text);

} // namespace textcodec
