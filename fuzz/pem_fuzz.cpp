// Any bytes at all must read without a crash, a sanitizer report or a slow
// pass; every data line must become exactly one point, whatever the size of
// the pieces it is read in; and what was read must write and read again.
// Pieces of 256 bytes make an input of a megabyte thousands of pieces, so a
// pass that looks at a line again at every piece is caught by run.sh's
// per-input time limit.
#include "data/pemfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PemReadResult r;
    PemReadOptions small;
    small.pieceBytes = 256;
    parsePemBytes(QByteArrayView(data, qsizetype(size)), r, small);
    PemReadResult whole;
    parsePemBytes(QByteArrayView(data, qsizetype(size)), whole);
    if (whole.dataLineCount != r.dataLineCount || whole.lastLineCut != r.lastLineCut ||
        whole.applied.size() != r.applied.size() || whole.head != r.head)
        std::abort();
    std::vector<DataPoint> points;
    convertPemPoints(r, 60.0, 0.001, 0.1, 1e-9, points);
    if (qsizetype(points.size()) != r.dataLineCount)
        std::abort();

    PemWriteInput in;
    for (const auto& [field, value] : r.assignments) {
        QString* texts[] = {&in.header.timeMin,     &in.header.timeMax,    &in.header.timeUnit,
                            &in.header.potMin,      &in.header.potMax,     &in.header.potUnit,
                            &in.header.period,      &in.header.periodUnit, &in.header.damping,
                            &in.header.dampingUnit, &in.header.current,    &in.header.currentUnit};
        *texts[int(field)] = value;
    }
    in.description = r.description;
    in.program = r.program;
    in.curve.points = points;
    in.curve.axes.timeFactor = 60.0;
    in.curve.axes.potFactor = 0.001;
    in.curve.axes.timeDecimals = int(size % 7) - 2;
    in.curve.axes.potDecimals = int(size % 5);
    const QByteArray written = pemFileBytes(in);
    PemReadResult again;
    parsePemBytes(written, again);
    if (!again.setupFound || !again.dataFound)
        std::abort();
    return 0;
}
