#include "testmain.h"

#include "core/numbertext.h"
#include "data/measurementsniff.h"
#include "data/pemfile.h"
#include "data/regularfile.h"
#include "support/plaincurve.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const fieldNames[] = {"TimeMin", "TimeMax", "TimeUnit", "PotMin", "PotMax", "PotUnit",
                                  "Period", "PeriodUnit", "Damping", "DampingUnit", "Current",
                                  "CurrentUnit"};

// "Field=value;..." in the order the reader found them.
QString headerText(const PemReadResult& r)
{
    QStringList parts;
    for (const auto& [field, value] : r.assignments)
        parts << QLatin1StringView(fieldNames[int(field)]) + QLatin1Char('=') + value;
    return parts.join(QLatin1Char(';'));
}

QString sectionsText(const PemReadResult& r)
{
    QString s;
    if (r.setupFound)
        s += QLatin1Char('S');
    if (r.infoFound)
        s += QLatin1Char('I');
    if (r.programFound)
        s += QLatin1Char('P');
    if (r.dataFound)
        s += QLatin1Char('D');
    return s;
}

QString pointsText(const std::vector<DataPoint>& points)
{
    QStringList parts;
    for (const DataPoint& p : points)
        parts << QString::number(p.time, 'g', 12) + QLatin1Char('/') + QString::number(p.potential, 'g', 12);
    return parts.join(QLatin1Char(' '));
}

const QByteArray standardHead = "%[Setup]\r\n"
                                "%Time: 0 .. 100 s\r\n"
                                "%Potential: 0 .. 200 mV\r\n"
                                "%Period: 100 ms\r\n"
                                "%Damping: 0 %\r\n"
                                "%Current: 0 nA\r\n"
                                "%[Info]\r\n"
                                "%d1\r\n"
                                "%[Program]\r\n"
                                "%p1\r\n"
                                "%[Data]\r\n";
const QString standardHeader = QStringLiteral(
    "TimeMin=0;TimeMax=100;TimeUnit=s;PotMin=0;PotMax=200;PotUnit=mV;Period=100;PeriodUnit=ms;"
    "Damping=0;DampingUnit=%;Current=0;CurrentUnit=nA");

PemHeaderTexts startupHeader()
{
    PemHeaderTexts h;
    h.timeMin = "0";
    h.timeMax = "100";
    h.timeUnit = "s";
    h.potMin = "0";
    h.potMax = "200";
    h.potUnit = "mV";
    h.period = "100";
    h.periodUnit = "ms";
    h.damping = "0";
    h.dampingUnit = "%";
    h.current = "0";
    h.currentUnit = "nA";
    return h;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

// A save that breaks off after `limit` bytes, as on a full disk.
class BreakingSaveFile : public QSaveFile {
public:
    BreakingSaveFile(const QString& name, qint64 limit) : QSaveFile(name), m_left(limit) {}

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (len <= m_left) {
            m_left -= len;
            return QSaveFile::writeData(data, len);
        }
        if (m_left > 0)
            QSaveFile::writeData(data, m_left);
        m_left = 0;
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }

private:
    qint64 m_left;
};

// What a reader of the four-section format gets, by its four passes over
// the lines (a line ends at a CR, an LF after it skipped), each from the
// start: the labelled header values from "%[Setup]" on until the text last
// examined holds a "[", the "%[Info]" and "%[Program]" lines up to and
// including the first holding "%[" (that last one dropped again, each
// without its first character), and every line after "%[Data]".
struct FourSectionRead {
    QStringList fields, description, program, data;
    bool operator==(const FourSectionRead&) const = default;
};
FourSectionRead readFourSections(const QByteArray& bytes)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines << line;
            line.clear();
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += QLatin1Char(bytes[i]);
        }
    }
    if (!line.isEmpty())
        lines << line;
    FourSectionRead out;
    qsizetype k = lines.indexOf(QStringLiteral("%[Setup]"));
    QString examined;
    for (++k; k > 0 && k < lines.size() && !examined.contains(QLatin1Char('[')); ++k) {
        QString s = lines[k];
        for (const char* label : {"%Time: ", "%Potential: ", "%Period: ", "%Damping: ", "%Current: "}) {
            if (s.contains(QLatin1String(label))) {
                s.remove(0, qsizetype(std::strlen(label)));
                out.fields << QLatin1String(label) + s;
            }
        }
        examined = s;
    }
    auto text = [&](const QString& section, QStringList& into) {
        qsizetype j = lines.indexOf(section);
        if (j < 0)
            return;
        for (++j; j < lines.size(); ++j) {
            into << lines[j].mid(1);
            if (lines[j].contains(QLatin1String("%[")))
                break;
        }
        if (!into.isEmpty())
            into.removeLast();
    };
    text(QStringLiteral("%[Info]"), out.description);
    text(QStringLiteral("%[Program]"), out.program);
    const qsizetype data = lines.indexOf(QStringLiteral("%[Data]"));
    if (data >= 0)
        out.data = lines.mid(data + 1);
    return out;
}

} // namespace

class PemFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripRestoresEverything()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("run.pem");

        PemWriteInput in;
        in.header = {"0", "12.5", "min", "-500", "1500", "mV", "250", "ms", "5", "%", "1.5", "uA"};
        in.description = {QString::fromUtf8("Zelle 3, 25 \xC2\xB0" "C"), "", "  indented: a=b"};
        in.program = {"step 1", "step 2"};
        std::vector<DataPoint> points(300);
        QRandomGenerator rng(7);
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].time = double(i) * 0.25;
            points[i].potential = rng.bounded(3.0) - 1.0;
        }
        in.curve = plainCurve(points);
        in.curve.axes.timeFactor = 60.0;
        in.curve.axes.potFactor = 0.001;
        in.curve.axes.timeDecimals = 1; // 3 decimals in minutes
        in.curve.axes.potDecimals = 0;  // 2 decimals in mV
        QString error;
        QVERIFY2(writePemFile(path, in, &error), qPrintable(error));

        PemReadResult r;
        QVERIFY2(readPemFile(path, r, &error), qPrintable(error));
        QCOMPARE(sectionsText(r), QStringLiteral("SIPD"));
        QCOMPARE(headerText(r), QStringLiteral("TimeMin=0;TimeMax=12.5;TimeUnit=min;PotMin=-500;PotMax=1500;"
                                               "PotUnit=mV;Period=250;PeriodUnit=ms;Damping=5;DampingUnit=%;"
                                               "Current=1.5;CurrentUnit=uA"));
        QCOMPARE(r.description, in.description);
        QCOMPARE(r.program, in.program);

        std::vector<DataPoint> back;
        convertPemPoints(r, in.curve.axes.timeFactor, in.curve.axes.potFactor, 0.25, 1.5e-6, back);
        QCOMPARE(back.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            QVERIFY2(std::fabs(back[i].time - points[i].time) <= 0.0005 * 60.0 * 1.0001, qPrintable(QString::number(i)));
            QVERIFY2(std::fabs(back[i].potential - points[i].potential) <= 0.005 * 0.001 * 1.0001,
                     qPrintable(QString::number(i)));
            QCOMPARE(back[i].current, 1.5e-6);
        }
    }

    // What the run applied sits between the program and the data: a reader
    // of the four sections reads the same fields, texts and points with it
    // as without it, and ours reads it back entry by entry.
    void appliedSectionLeavesTheFourSections()
    {
        PemWriteInput in;
        in.header = startupHeader();
        in.header.current = QString();
        in.description = {"cell 3", "[not a section]"};
        in.program = {"Repeat 2", "  Level 100,120,150", "  Level -100,120,-150", "End"};
        const std::vector<DataPoint> points{{0, 1e-7, 0.01}, {0.1, 1e-7, 0.02}, {0.2, -1e-7, 0.15}};
        in.curve = plainCurve(points);
        const QByteArray without = pemFileBytes(in);
        AppliedChange first;
        first.cause = AppliedChange::Cause::Start;
        first.kind = AppliedChange::Kind::Level;
        first.current = 1e-7;
        first.step = 1;
        first.line = 2;
        AppliedChange second = first;
        second.cause = AppliedChange::Cause::Step;
        second.time = 0.1503;
        second.current = -1e-7;
        second.step = 2;
        second.line = 3;
        second.limit = true;
        in.applied = {first, second};
        const QByteArray with = pemFileBytes(in);
        QVERIFY(with.contains("%End\r\n%[Applied]\r\n%0\t1e-07\t0\tstart level step 1 line 2\r\n"
                              "%0.1503\t-1e-07\t0\tnext level step 2 line 3 after limit\r\n%[Data]\r\n"));
        const FourSectionRead old = readFourSections(without);
        QCOMPARE(old.program, in.program);
        QCOMPARE(old.data.size(), 3);
        QVERIFY(readFourSections(with) == old);

        PemReadResult r;
        parsePemBytes(with, r);
        QCOMPARE(sectionsText(r), QStringLiteral("SIPD"));
        QCOMPARE(r.program, in.program);
        QVERIFY(r.appliedFound);
        QVERIFY(r.applied == in.applied);
        QCOMPARE(r.dataLineCount, 3);
        PemReadResult plain;
        parsePemBytes(without, plain);
        QVERIFY(!plain.appliedFound && plain.applied.empty());
    }

    // A record line that cannot be read (a bad number, NaN, a time going
    // backwards, no entry at all) is listed by its line number, and the
    // record is dropped: the currents then come from the program and the
    // header. The record ends at the next section line.
    void appliedLinesThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("line"); // between two good entries; empty: none
        QTest::newRow("all good") << QByteArray();
        QTest::newRow("no entry") << QByteArray("%garbage");
        QTest::newRow("bad number") << QByteArray("%3\t2e-0x7\t0\ttyped constant");
        QTest::newRow("NaN") << QByteArray("%3\tnan\t0\ttyped constant");
        QTest::newRow("time going backwards") << QByteArray("%-1\t2e-07\t0\ttyped constant");
        QTest::newRow("longer than any entry") << "%3\t2e-07\t0\ttyped constant" + QByteArray(2000, ' ');
    }
    void appliedLinesThatCannotBeRead()
    {
        QFETCH(QByteArray, line);
        const QByteArray bytes = standardHead.left(standardHead.indexOf("%[Data]")) +
            "%[Applied]\r\n%0\t1e-07\t0\tstart constant\r\n" + (line.isEmpty() ? "" : line + "\r\n") +
            "%5\t2e-07\t0\ttyped constant\r\n%[Data]\r\n0.0\t1.0\r\n";
        PemReadResult r;
        parsePemBytes(bytes, r);
        QCOMPARE(r.program, QStringList{"p1"});
        QCOMPARE(r.dataLineCount, 1);
        QVERIFY(r.appliedFound);
        if (line.isEmpty()) {
            QCOMPARE(r.applied.size(), std::size_t(2));
            QCOMPARE(r.applied[1].current, 2e-7);
            QVERIFY(r.appliedBadLines.empty());
            QVERIFY(pemReadNotes("f.pem", r).isEmpty());
            return;
        }
        const qsizetype number = bytes.left(bytes.indexOf(line)).count('\n') + 1;
        QVERIFY(r.applied.empty());
        QCOMPARE(r.appliedBadLines, std::vector<qsizetype>{number});
        QCOMPARE(r.appliedBadLineCount, 1);
        QCOMPARE(pemReadNotes("f.pem", r),
                 QStringList{QStringLiteral("f.pem: line %1 of the record of applied currents (\"%[Applied]\") "
                                            "cannot be read; the currents are taken from the program and the "
                                            "header instead").arg(number)});
    }

    // Many bad lines: the first ten are named, and how many more there are.
    void manyBadRecordLinesAreCounted()
    {
        QByteArray bytes = standardHead.left(standardHead.indexOf("%[Data]")) + "%[Applied]\r\n";
        for (int i = 0; i < 25; ++i)
            bytes += "%junk\r\n";
        bytes += "%[Data]\r\n";
        PemReadResult r;
        parsePemBytes(bytes, r);
        QCOMPARE(r.appliedBadLines.size(), PemListedBadLines);
        QCOMPARE(r.appliedBadLineCount, 25);
        QCOMPARE(r.appliedBadLines.front(), qsizetype(12));
        QVERIFY(pemReadNotes("f.pem", r).constFirst().contains(
            QStringLiteral("lines 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 and 15 more of")));
    }

    // A cut line is never a point. A last line without its line end is
    // whole when it has the form of the first data line (the program writes
    // every line with the same decimals): then it is a point as before.
    // Otherwise it is dropped and counted as cut, read from a file, from
    // bytes, and in pieces of any size.
    void cutLastLine_data()
    {
        QTest::addColumn<QByteArray>("data"); // after standardHead
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("cut");
        const QByteArray one = "49.9000\t189.482\r\n";
        QTest::newRow("line end") << one + "50.0000\t190.000\r\n" << 2 << false;
        QTest::newRow("whole last line, no line end") << one + "50.0000\t190.000" << 2 << false;
        QTest::newRow("cut in the time") << one + "50.0" << 1 << true;
        QTest::newRow("cut at the TAB") << one + "50.0000\t" << 1 << true;
        QTest::newRow("cut in the potential") << one + "50.0000\t190.0" << 1 << true;
        QTest::newRow("cut, then zeros") << one + "50.0" + QByteArray(300, '\0') << 1 << true;
        QTest::newRow("cut before Ctrl-Z") << one + "50.00\x1A" + "more" << 1 << true;
        QTest::newRow("a long last line") << one + QByteArray(PemMaxDataLineBytes + 10, '7') << 1 << true;
        QTest::newRow("one column, whole") << QByteArray("1.500\r\n2.500") << 2 << false;
        QTest::newRow("one column, cut") << QByteArray("1.500\r\n2.5") << 1 << true;
        QTest::newRow("another program's numbers") << QByteArray("1e-3\t2\r\n2e-3\t3") << 2 << false;
        QTest::newRow("another program's numbers, cut") << QByteArray("1e-3\t2\r\n2e-3") << 1 << true;
        QTest::newRow("the only line, whole") << QByteArray("50.0000\t190.000") << 1 << false;
        QTest::newRow("the only line, junk") << QByteArray("50.0000\t19x") << 0 << true;
    }
    void cutLastLine()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, points);
        QFETCH(bool, cut);
        const QByteArray bytes = standardHead + data;
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        PemReadResult fromFile;
        QString error;
        QVERIFY2(readPemFile(path, fromFile, &error), qPrintable(error));
        for (const qint64 piece : {qint64(0), qint64(3), qint64(64)}) {
            PemReadOptions options;
            options.pieceBytes = piece;
            PemReadResult r;
            parsePemBytes(bytes, r, options);
            QCOMPARE(r.dataLineCount, points);
            QCOMPARE(r.lastLineCut, cut);
            QCOMPARE(pointsText(r.points), pointsText(fromFile.points));
        }
        QCOMPARE(fromFile.dataLineCount, points);
        QCOMPARE(fromFile.lastLineCut, cut);
        const QStringList notes = pemReadNotes("cut.pem", fromFile);
        QCOMPARE(notes, cut ? QStringList{QStringLiteral("the last line of cut.pem is cut off; %1 points were read")
                                             .arg(points)}
                            : QStringList());
    }

    // A data line longer than any measurement line is refused with the
    // reason, whether it crosses pieces or lies within one; the journal's
    // reading drops any last line without its end.
    void overlongDataLineIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("line");
        QTest::newRow("across pieces") << "1\t2\r\n" + QByteArray(3 << 20, '7') + "\r\n3\t4\r\n" << 2;
        QTest::newRow("within a piece") << "1\t2\r\n" + QByteArray(PemMaxDataLineBytes + 1, '7') + "\n" << 2;
        QTest::newRow("the first line") << QByteArray(PemMaxDataLineBytes + 1, '\0') + "\r" << 1;
    }
    void overlongDataLineIsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, line);
        QTemporaryDir dir;
        const QString path = dir.filePath("long.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(standardHead + data);
        }
        PemReadResult r;
        QString error;
        QVERIFY(!readPemFile(path, r, &error));
        QCOMPARE(error, QStringLiteral("its data line %1 is longer than %2 bytes, longer than any line a "
                                       "measurement holds")
                            .arg(line)
                            .arg(PemMaxDataLineBytes));
        QVERIFY(r.points.empty());
    }

    // A file without "%[Data]" is refused with one answer wherever it is
    // read; one whose first 64 MB hold none, without reading further.
    void fileWithoutDataSectionIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("setup only") << standardHead.left(standardHead.indexOf("%[Info]"))
                                    << QString::fromLatin1(PemNoDataSectionText);
        QTest::newRow("no data in the first 64 MB")
            << "%[Setup]\r\n" + QByteArray(PemMaxHeadBytes + (2 << 20), 'x') + "\r\n%[Data]\r\n1\t2\r\n"
            << QStringLiteral("it is not a measurement file (no data section in its first 64 MB)");
    }
    void fileWithoutDataSectionIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("nodata.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        PemReadResult r;
        QString error;
        QVERIFY(!readPemFile(path, r, &error));
        QCOMPARE(error, reason);
    }

    void writtenBytes_data()
    {
        QTest::addColumn<bool>("emptyCurrent");
        QTest::addColumn<QStringList>("description");
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<bool>("withPoints");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = "%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n"
                                "%Period: 100 ms\r\n%Damping: 0 %\r\n";
        QTest::newRow("start-up defaults")
            << false << QStringList() << QStringList() << true
            << head + "%Current: 0 nA\r\n%[Info]\r\n%[Program]\r\n%[Data]\r\n"
                      "0.1000\t12.346\r\n0.2000\t0.000\r\n-0.0500\t-200.000\r\n";
        QTest::newRow("empty current, texts, no points")
            << true << QStringList{"Zelle 3", QString::fromUtf8("25 \xC2\xB0" "C")} << QStringList{"I=1 uA"}
            << false
            << head + "%Current:  nA\r\n%[Info]\r\n%Zelle 3\r\n%25 \xC2\xB0" "C\r\n%[Program]\r\n%I=1 uA\r\n%[Data]\r\n";
    }
    void writtenBytes()
    {
        QFETCH(bool, emptyCurrent);
        QFETCH(QStringList, description);
        QFETCH(QStringList, program);
        QFETCH(bool, withPoints);
        QFETCH(QByteArray, bytes);
        // 0.1 s and 12.3456 mV; a potential that rounds to zero loses its sign.
        const DataPoint points[] = {{0.1, 0.0, 0.0123456}, {0.2, 0.0, -0.0000001}, {-0.05, 0.0, -0.2}};
        PemWriteInput in;
        in.header = startupHeader();
        if (emptyCurrent)
            in.header.current.clear();
        in.description = description;
        in.program = program;
        in.curve = plainCurve(std::span<const DataPoint>(points).first(withPoints ? 3 : 0));
        in.curve.axes.potFactor = 0.001;
        in.curve.axes.timeDecimals = 2; // the axis decimals of 0..100 s and 0..200 mV
        in.curve.axes.potDecimals = 1;
        QCOMPARE(pemFileBytes(in), bytes);
    }

    // Read with time unit s, potential unit mV, period 0.5 s.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("sections");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("description");
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<QString>("points");
        const QStringList d1{"d1"}, p1{"p1"}, none;
        const QString all = QStringLiteral("SIPD");

        QTest::newRow("written file") << standardHead + "0.1000\t12.346\r\n0.2000\t-1.5\r\n" << all
                                      << standardHeader << d1 << p1 << "0.1/0.012346 0.2/-0.0015";
        QTest::newRow("no TAB: time from the period grid")
            << standardHead + "12.5\r\n13\r\n" << all << standardHeader << d1 << p1 << "0/0.0125 0.5/0.013";
        QTest::newRow("trailing blank in a time") << standardHead + "7\t1\r\n1.0 \t5\r\n" << all << standardHeader
                                                  << d1 << p1 << "7/0.001 0.5/0.005";
        QTest::newRow("decimal comma") << standardHead + "1\t1\r\n1,5\t2,5\r\n" << all << standardHeader << d1
                                       << p1 << "1/0.001 0.5/0";
        QTest::newRow("invalid and empty time texts") << standardHead + "abc\t3\r\n\t4\r\n" << all
                                                      << standardHeader << d1 << p1 << "0/0.003 0.5/0.004";
        // An empty line is no point: no phantom point at 0 V after the last one.
        QTest::newRow("empty line after the last point") << standardHead + "1\t2\r\n\r\n" << all
                                                         << standardHeader << d1 << p1 << "1/0.002";
        QTest::newRow("empty lines between points; the grid counts points")
            << standardHead + "\r\n5\r\n\r\n\r\n6\r\n\r\n" << all << standardHeader << d1 << p1
            << "0/0.005 0.5/0.006";
        QTest::newRow("a blank is not an empty line") << standardHead + "1\t2\r\n \r\n" << all << standardHeader
                                                      << d1 << p1 << "1/0.002 0.5/0";
        QTest::newRow("bare CRs and LFs") << standardHead + "\r\r\n\n\r\n\r" << all << standardHeader << d1 << p1
                                          << "";
        QTest::newRow("lines ending in CR alone")
            << QByteArray(standardHead).replace("\r\n", "\r") + "1\t2\r3\t4" << all << standardHeader << d1 << p1
            << "1/0.002 3/0.004";
        // Files written on Linux end their lines with LF alone.
        QTest::newRow("LF-only file") << QByteArray(standardHead).replace("\r\n", "\n") + "1\t2\n3\t4\n" << all
                                      << standardHeader << d1 << p1 << "1/0.002 3/0.004";
        QTest::newRow("CR LF, CR, LF and LF CR mixed")
            << QByteArray("%[Info]\n%a\r%b\r\n%[Program]\n\r%[Data]\r\n1\t2\n3\t4\r5\t6\n\r7\t8") << "IPD" << ""
            << QStringList{"a", "b"} << QStringList{""} << "1/0.002 3/0.004 5/0.006 7/0.008";
        QTest::newRow("Ctrl-Z ends the file") << standardHead + "1\t2\r\n\x1A" "3\t4\r\n" << all
                                              << standardHeader << d1 << p1 << "1/0.002";
        QTest::newRow("%[ inside the description ends it")
            << QByteArray("%[Info]\r\n%a\r\n%b%[c\r\n%d\r\n%[Program]\r\n%p\r\n%[Data]\r\n") << "IPD" << ""
            << QStringList{"a"} << QStringList{"p"} << "";
        QTest::newRow("file ending inside the program")
            << QByteArray("%[Info]\r\n%a\r\n%[Program]\r\n%p1\r\n%p2\r\n") << "IP" << "" << QStringList{"a"}
            << QStringList{"p1"} << "";
        QTest::newRow("line without its %, empty lines")
            << QByteArray("%[Info]\r\nxabc\r\n%\r\n\r\n%[Program]\r\n%[Data]\r\n") << "IPD" << ""
            << QStringList{"abc", "", ""} << none << "";
        QTest::newRow("old 8-bit and UTF-8 texts")
            << QByteArray("%[Info]\r\n%25 \xB0" "C\r\n%5 \xC2\xB5" "A\r\n%[Program]\r\n") << "IP" << ""
            << QStringList{QString::fromLatin1("25 \xB0" "C"), QString::fromLatin1("5 \xB5" "A")} << none << "";
        QTest::newRow("unknown unit text is handed on")
            << QByteArray("%[Setup]\r\n%Time: 0 .. 100 sec\r\n%[Info]\r\n") << "SI"
            << "TimeMin=0;TimeMax=100;TimeUnit=sec" << none << none << "";
        QTest::newRow("empty current field") << QByteArray("%[Setup]\r\n%Current:  nA\r\n%[Info]\r\n") << "SI"
                                             << "Current=;CurrentUnit=nA" << none << none << "";
        QTest::newRow("label in mid-line is cut as if at the start")
            << QByteArray("%[Setup]\r\nxx%Period: 250 ms\r\n%[Info]\r\n") << "SI" << "Period=:;PeriodUnit=250 ms"
            << none << none << "";
        QTest::newRow("later labels see what earlier cuts left")
            << QByteArray("%[Setup]\r\n%Period: 1 s%Current: 5 nA\r\n%[Info]\r\n") << "SI"
            << "Period=1;PeriodUnit=s%Current: 5 nA;Current=t:;CurrentUnit=5 nA" << none << none << "";
        QTest::newRow("range without ' .. '") << QByteArray("%[Setup]\r\n%Time: 0 - 100 s\r\n%[Info]\r\n") << "SI"
                                              << "TimeMin=;TimeMax=;TimeUnit=100 s" << none << none << "";
        QTest::newRow("value without blank") << QByteArray("%[Setup]\r\n%Damping: 5\r\n%[Info]\r\n") << "SI"
                                             << "Damping=;DampingUnit=5" << none << none << "";
        QTest::newRow("[ in a header line ends the header")
            << QByteArray("%[Setup]\r\n%Time: 0 .. 100 [s]\r\n%Potential: 0 .. 200 mV\r\n%[Info]\r\n") << "SI"
            << "TimeMin=0;TimeMax=100;TimeUnit=[s]" << none << none << "";
        QTest::newRow("section lines only whole and with case")
            << QByteArray("%[setup]\r\n%Time: 0 .. 1 s\r\n %[Info]\r\n%x\r\n%[Data] \r\n1\t2\r\n") << "" << ""
            << none << none << "";
        QTest::newRow("no sections") << QByteArray("just text\r\n1\t2\r\n") << "" << "" << none << none << "";
        QTest::newRow("empty file") << QByteArray() << "" << "" << none << none << "";
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, sections);
        QFETCH(QString, header);
        QFETCH(QStringList, description);
        QFETCH(QStringList, program);
        QFETCH(QString, points);
        PemReadResult r;
        parsePemBytes(file, r);
        QCOMPARE(sectionsText(r), sections);
        QCOMPARE(headerText(r), header);
        QCOMPARE(r.description, description);
        QCOMPARE(r.program, program);
        std::vector<DataPoint> converted;
        convertPemPoints(r, 1.0, 0.001, 0.5, 2e-9, converted);
        QCOMPARE(pointsText(converted), points);
        QCOMPARE(qsizetype(converted.size()), r.dataLineCount);
    }

    // Lines in the form the program writes are parsed by a shortcut; it must
    // give the general parser's value to the last bit, and leave every other
    // form to it.
    void dataNumbersAsTheGeneralParser_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (const char* text : {"0.1000", "0.3", "12.346", "-200.000", "-0.000", "+1.5", "1.", ".5", "0", "7",
                                 "123456789.0123456789", "9007199254740992", "9007199254740993",
                                 "1234567890123456789", "12345678901234567890", "0.0000000000000000001",
                                 "00000000000000000000001", "1e3", "-", ".", "", " 5", "5 ", "1,5", "--1",
                                 "1.2.3", "0.30000000000000004", "179769313486231570000000000000"})
            QTest::newRow(text) << QByteArray(text);
    }
    void dataNumbersAsTheGeneralParser()
    {
        QFETCH(QByteArray, text);
        PemReadResult r;
        parsePemBytes("%[Data]\r\n" + text + "\t" + text + "\r\n" + text + "\t" + text, r);
        std::vector<DataPoint> points;
        convertPemPoints(r, 1.0, 1.0, 0.5, 0.0, points);
        const numtext::ParsedNumber expected = numtext::parseNumber(std::string_view(text.constData(), text.size()));
        QCOMPARE(points.size(), std::size_t(2));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double time = expected.ok() ? expected.value : double(i) * 0.5;
            QVERIFY2(std::memcmp(&points[i].time, &time, sizeof time) == 0,
                     qPrintable(QString::number(points[i].time, 'g', 17)));
            QVERIFY2(std::memcmp(&points[i].potential, &expected.value, sizeof(double)) == 0,
                     qPrintable(QString::number(points[i].potential, 'g', 17)));
        }
    }

    void dataNumbersAsTheGeneralParserAtRandom()
    {
        QRandomGenerator rng(16);
        QByteArray file = "%[Data]\r\n";
        std::vector<double> times, pots;
        for (int i = 0; i < 20000; ++i) {
            const auto text = [&rng] {
                const double x = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-3, 12));
                return QByteArray::fromStdString(numtext::fixedString(x, rng.bounded(0, 12)));
            };
            const QByteArray time = text(), pot = text();
            times.push_back(numtext::parseNumber(std::string_view(time.constData(), time.size())).value);
            pots.push_back(numtext::parseNumber(std::string_view(pot.constData(), pot.size())).value);
            file += time + '\t' + pot + "\r\n";
        }
        PemReadResult r;
        parsePemBytes(file, r);
        std::vector<DataPoint> points;
        convertPemPoints(r, 1.0, 1.0, 0.5, 0.0, points);
        QCOMPARE(points.size(), times.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            QVERIFY2(points[i].time == times[i], qPrintable(QString::number(i)));
            QVERIFY2(points[i].potential == pots[i], qPrintable(QString::number(i)));
        }
    }

    // The file is streamed in pieces of a megabyte, twice: a file of several
    // pieces with every kind of line end across their borders, a line longer
    // than a piece and a last line without its end reads as the same bytes
    // in memory do, and gives the points that splitting the text into lines
    // and parsing each gives (the reading before streaming, line by line).
    void fileReadInPiecesAsBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        const char alphabet[] = {'1', '2', '.', '-', '\t', ' ', '\r', '\n', '\r', '\n'};
        auto randomFile = [&](quint32 seed, qsizetype size) {
            QRandomGenerator rng{seed};
            QByteArray file = standardHead;
            while (file.size() < size)
                file += alphabet[rng.bounded(int(sizeof alphabet))];
            return file;
        };
        QTest::newRow("to the end") << randomFile(1, 2500 << 10);
        QByteArray cut = randomFile(2, 2500 << 10);
        cut[2200 << 10] = '\x1A';
        QTest::newRow("Ctrl-Z in a later piece") << cut;
        QByteArray lines;
        while (lines.size() < (1 << 20) - 30000)
            lines += "1.0000\t2.000\r\n";
        QTest::newRow("a long line across pieces, a whole last line without its end")
            << standardHead + lines + QByteArray(60000, '7') + "\t5\r\n\r\n3.0000\t4.000";
        QTest::newRow("CR of the data line at the end of a piece")
            << "%" + QByteArray((1 << 20) - 11, 'x') + "\r\n%[Data]\r\n1\t2\r\n";
    }
    void fileReadInPiecesAsBytes()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("pieces.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        PemReadResult fromFile, fromBytes;
        QString error;
        QVERIFY2(readPemFile(path, fromFile, &error), qPrintable(error));
        parsePemBytes(file, fromBytes);
        const qsizetype ctrlZ = file.indexOf('\x1A');
        QCOMPARE(fromFile.textSize, ctrlZ >= 0 ? ctrlZ : file.size());
        QCOMPARE(fromFile.head, fromBytes.head);
        QVERIFY(fromFile.dataFound);
        QCOMPARE(fromFile.dataLineCount, fromBytes.dataLineCount);

        // Line by line: split at line ends, an empty line is no point.
        const QList<QByteArray> lines = file.left(fromFile.textSize)
                                            .mid(fromFile.head.size())
                                            .replace("\r\n", "\n")
                                            .replace('\r', '\n')
                                            .split('\n');
        std::vector<DataPoint> expected;
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            const qsizetype tab = line.indexOf('\t');
            const QByteArray timeText = tab < 0 ? QByteArray() : line.left(tab);
            const QByteArray potText = tab < 0 ? line : line.mid(tab + 1);
            const auto time = numtext::parseNumber(std::string_view(timeText.constData(), timeText.size()));
            DataPoint point;
            point.time = time.ok() ? time.value * 60.0 : double(expected.size()) * 0.5;
            point.potential = numtext::parseNumber(std::string_view(potText.constData(), potText.size())).value * 0.001;
            point.current = 2e-6;
            expected.push_back(point);
        }
        std::vector<DataPoint> a, b;
        convertPemPoints(fromFile, 60.0, 0.001, 0.5, 2e-6, a);
        convertPemPoints(fromBytes, 60.0, 0.001, 0.5, 2e-6, b);
        QCOMPARE(a.size(), expected.size());
        QCOMPARE(b.size(), expected.size());
        QVERIFY(std::memcmp(a.data(), expected.data(), a.size() * sizeof(DataPoint)) == 0);
        QVERIFY(std::memcmp(b.data(), expected.data(), b.size() * sizeof(DataPoint)) == 0);
        QVERIFY(fromFile.points.empty()); // handed over, not copied
    }

    // A read told to stop stops, and hands back nothing; the progress it
    // reports only grows.
    void readCanBeCancelled_data()
    {
        QTest::addColumn<int>("stopAt"); // the call to the progress that says stop
        QTest::newRow("while counting") << 1;
        QTest::newRow("while reading the points") << 6;
    }
    void readCanBeCancelled()
    {
        QFETCH(int, stopAt);
        QByteArray file = standardHead;
        for (int i = 0; file.size() < (3 << 20); ++i)
            file += QByteArray::number(i) + ".0000\t" + QByteArray::number(i % 200) + ".000\r\n";
        QTemporaryDir dir;
        const QString path = dir.filePath("long.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        int calls = 0;
        int lastPercent = -1;
        qsizetype lastPoints = 0;
        PemReadOptions options;
        options.progress = [&](const PemReadProgress& p) {
            ++calls;
            [&] {
                QCOMPARE(p.fileSize, qint64(file.size()));
                QVERIFY(p.percent >= lastPercent && p.percent <= 100);
                QVERIFY(p.points >= lastPoints);
            }();
            lastPercent = p.percent;
            lastPoints = p.points;
            return calls < stopAt;
        };
        PemReadResult r;
        QString error;
        QCOMPARE(readPemFile(path, r, &error, options), PemReadStatus::Cancelled);
        QCOMPARE(calls, stopAt);
        QVERIFY(r.points.empty() && !r.dataFound && !r.setupFound && r.head.isEmpty());
        if (stopAt > 5)
            QVERIFY(lastPoints > 0);
        // Without a stop the same file reads whole.
        options.progress = [](const PemReadProgress&) { return true; };
        QCOMPARE(readPemFile(path, r, &error, options), PemReadStatus::Read);
        QVERIFY(r.dataLineCount > 100000);
    }

    // A description or program line of megabytes would stall the window:
    // lines are cut, and the count says so.
    void longTextLinesAreCut_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cut");
        const qsizetype n = PemMaxTextLineLength;
        QTest::newRow("longest kept whole") << "%" + QByteArray(n, 'a') << QString(n, 'a') << 0;
        QTest::newRow("one character more") << "%" + QByteArray(n + 1, 'a') << QString(n, 'a') << 1;
        QTest::newRow("megabytes") << "%" + QByteArray(4 << 20, 'b') << QString(n, 'b') << 1;
        // Four bytes, two UTF-16 units each: a pair is never split.
        QByteArray emoji = "%";
        for (qsizetype i = 0; i < n; ++i)
            emoji += "\xF0\x9F\x94\x8B";
        QString pairs;
        for (qsizetype i = 0; i < n / 2 - 1; ++i)
            pairs += QString::fromUtf8("\xF0\x9F\x94\x8B");
        QTest::newRow("pairs") << emoji << pairs + QString::fromUtf8("\xF0\x9F\x94\x8B") << 1;
        QByteArray odd = "%x" + emoji.mid(1);
        QTest::newRow("pair at the cut") << odd << QLatin1Char('x') + pairs << 1;
    }
    void longTextLinesAreCut()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, kept);
        QFETCH(int, cut);
        PemReadResult r;
        parsePemBytes("%[Info]\r\n" + line + "\r\n%short\r\n%[Program]\r\n%p\r\n" + line + "%[x\r\n", r);
        QCOMPARE(r.description, (QStringList{kept, "short"}));
        QCOMPARE(r.descriptionLinesCut, qsizetype(cut));
        // The long line that ends the program is dropped, and with it its count.
        QCOMPARE(r.program, QStringList{"p"});
        QCOMPARE(r.programLinesCut, qsizetype(0));
    }

    // Only regular files are read: a FIFO would block the reader until a
    // writer came, a device might never end. Each is refused by what it is
    // without being waited on (a FIFO with no writer returns at once).
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo" << "it is a FIFO (named pipe), not a file";
        QTest::newRow("folder") << "folder" << "it is a folder, not a file";
        QTest::newRow("device") << "device" << "it is a character device, not a file";
        QTest::newRow("socket") << "socket" << "it is a socket, not a file";
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("thing.pem");
        int listener = -1;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("thing.pem"));
        } else if (kind == "device") {
            path = "/dev/zero";
        } else {
            listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(std::size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        PemReadResult r;
        QString error;
        QVERIFY(!readPemFile(path, r, &error));
        QCOMPARE(error, reason);
        QVERIFY(notMeasurementFileReason(path).isEmpty());
        QFile file;
        QVERIFY(!openRegularFile(path, file, &error));
        QVERIFY(!file.isOpen());
        if (listener >= 0)
            ::close(listener);
    }

    void readMissingFileGivesReason()
    {
        QTemporaryDir dir;
        PemReadResult r;
        QString error;
        QVERIFY(!readPemFile(dir.filePath("absent.pem"), r, &error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
        QVERIFY(!r.setupFound && !r.dataFound);
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<qint64>("breakAfter"); // -1: the folder is gone
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full half-way") << qint64(100) << "No space left on device";
        QTest::newRow("disk full at once") << qint64(0) << "No space left on device";
        QTest::newRow("folder gone") << qint64(-1) << "No such file or directory";
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(qint64, breakAfter);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(breakAfter < 0 ? "gone/run.pem" : "run.pem");
        const QByteArray old = "%[Setup]\r\nthe previous measurement\r\n";
        if (breakAfter >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        std::vector<DataPoint> points(1000, DataPoint{1.0, 0.0, 0.5});
        PemWriteInput in;
        in.header = startupHeader();
        in.curve = plainCurve(points);
        in.curve.axes.potFactor = 0.001;
        QString error;
        BreakingSaveFile file(path, breakAfter < 0 ? std::numeric_limits<qint64>::max() : breakAfter);
        QVERIFY(!writePemFile(file, in, &error));
        QCOMPARE(error, reason);
        if (breakAfter >= 0) {
            QCOMPARE(fileBytes(path), old);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.pem"});
        } else {
            QVERIFY(!QFile::exists(path));
        }
    }
};

STEPVANE_TEST(PemFileTest)
#include "pemfile_test.moc"
