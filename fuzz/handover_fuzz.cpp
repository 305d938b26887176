// Any bytes at all, arriving in any pieces, must read as the hand-over's
// message without a crash, a sanitizer report or a slow pass: the same
// answer whole and piece by piece, and only names within the limits.
#include "ui/handovermessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    bool refused = false;
    const QStringList whole = readHandOverMessage(bytes, &refused);

    // The first byte chooses the size of the pieces: 1 to 256 bytes.
    const qsizetype piece = size > 0 ? qsizetype(data[0]) + 1 : 1;
    HandOverReader reader;
    HandOverReader::State state = HandOverReader::State::Incomplete;
    for (qsizetype at = 0; at < bytes.size() && state == HandOverReader::State::Incomplete; at += piece)
        state = reader.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    const bool complete = state == HandOverReader::State::Complete;
    if (complete == refused || (complete && reader.names() != whole))
        std::abort();

    const HandOverLimits limits;
    if (whole.size() > limits.mostNames)
        std::abort();
    for (const QString& name : whole)
        if (!name.startsWith(QLatin1Char('/')) || name.toUtf8().size() > limits.mostNameBytes)
            std::abort();
    return 0;
}
