#include "testmain.h"

#include "data/runjournal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <span>
#include <vector>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

PemWriteInput startInput()
{
    PemWriteInput in;
    in.header = {"0", "100", "s", "0", "200", "mV", "100", "ms", "0", "%", "100", "nA"};
    in.description = {"Cell 7", "0.1 M KCl"};
    in.program = {};
    in.curve.axes.timeFactor = 1.0;
    in.curve.axes.potFactor = 1e-3;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
    return in;
}

// Points [journalled(), count) of `points`: those a run has stored since
// the journal last took some.
std::span<const DataPoint> newPoints(const RunJournal& journal, const std::vector<DataPoint>& points,
                                     qint32 count)
{
    const qint32 from = journal.journalled();
    return count > from ? std::span<const DataPoint>(points).subspan(std::size_t(from), std::size_t(count - from))
                        : std::span<const DataPoint>();
}

std::vector<DataPoint> somePoints(int count, double period)
{
    std::vector<DataPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({i * period, 1e-7, 0.0123456 * i - 0.05});
    return points;
}

const QByteArray header = "%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n"
                          "%Period: 100 ms\r\n%Damping: 0 %\r\n%Current: 100 nA\r\n"
                          "%[Info]\r\n%[Program]\r\n%[Data]\r\n";

} // namespace

class RunJournalTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath("journal.pem"); }

private slots:
    void cleanup() { QFile::remove(path()); }

    // Ticks of different sizes append exactly the bytes a save of all the
    // points writes, whatever the units and decimals.
    void linesAreThoseOfASave_data()
    {
        QTest::addColumn<double>("timeFactor");
        QTest::addColumn<double>("potFactor");
        QTest::addColumn<int>("timeDecimals");
        QTest::addColumn<int>("potDecimals");
        QTest::addColumn<double>("period");
        QTest::newRow("s, mV (start-up defaults)") << 1.0 << 1e-3 << 2 << 1 << 0.1;
        QTest::newRow("ms, V, short period") << 1e-3 << 1.0 << 0 << 3 << 0.0005;
        QTest::newRow("min, no decimals, long period") << 60.0 << 1.0 << -2 << -2 << 30.0;
    }
    void linesAreThoseOfASave()
    {
        QFETCH(double, timeFactor);
        QFETCH(double, potFactor);
        QFETCH(int, timeDecimals);
        QFETCH(int, potDecimals);
        QFETCH(double, period);
        PemWriteInput in = startInput();
        in.curve.axes.timeFactor = timeFactor;
        in.curve.axes.potFactor = potFactor;
        in.curve.axes.timeDecimals = timeDecimals;
        in.curve.axes.potDecimals = potDecimals;
        const std::vector<DataPoint> points = somePoints(5000, period);

        RunJournal journal(path(), [] { return qint64(0); });
        QString error;
        QVERIFY2(journal.start(in, &error), qPrintable(error));
        for (qint32 count : {0, 1, 1, 7, 4000, 5000})
            QVERIFY2(journal.appendPoints(newPoints(journal, points, count), &error), qPrintable(error));
        QCOMPARE(journal.journalled(), 5000);
        QVERIFY2(journal.finish(in, &error), qPrintable(error));

        in.curve.points = points;
        QCOMPARE(fileBytes(path()), pemFileBytes(in));
    }

    // Data reaches the disk at most once a second, and data written is never
    // left waiting longer than that while the ticks go on.
    void syncsAtMostOncePerSecond()
    {
        qint64 now = 0;
        RunJournal journal(path(), [&now] { return now; });
        const std::vector<DataPoint> points = somePoints(100, 0.1);
        QString error;
        QVERIFY(journal.start(startInput(), &error));
        struct Step {
            qint64 at;
            qint32 count; // points in the store at this tick
            qint64 syncs; // syncs after it
        };
        const Step steps[] = {
            {110, 1, 0},    {990, 9, 0},   {1000, 10, 1}, // a second after the header
            {1110, 11, 1},  {1900, 11, 1},                // pending, not yet a second
            {2000, 11, 2},                                // no new points: the pending ones
            {2110, 11, 2},  {5000, 11, 2},                // nothing pending: no sync
            {5110, 12, 3},                                // long ago: at once
        };
        for (const Step& step : steps) {
            now = step.at;
            QVERIFY(journal.appendPoints(newPoints(journal, points, step.count), &error));
            QVERIFY2(journal.syncCount() == step.syncs, qPrintable(QString::number(step.at)));
        }
        QVERIFY(journal.finish(startInput(), &error));
        QCOMPARE(journal.syncCount(), 3); // nothing pending at the end
    }

    // At the end of a run the header takes the memos, period, damping and
    // current as they stand; the axis lines keep the units the data lines
    // were written in.
    void finishBringsHeaderUpToDate()
    {
        RunJournal journal(path());
        const std::vector<DataPoint> points = somePoints(3, 0.1);
        QString error;
        const PemWriteInput atRun = startInput();
        QVERIFY(journal.start(atRun, &error));
        QVERIFY(journal.appendPoints(newPoints(journal, points, 3), &error));
        const QByteArray data = fileBytes(path()).mid(journal.headerSize());

        PemWriteInput atStop = atRun;
        atStop.header.timeMax = "10";
        atStop.header.timeUnit = "min";
        atStop.header.potUnit = "V";
        atStop.header.period = "200";
        atStop.header.current = "2";
        atStop.header.currentUnit = "uA";
        atStop.description = {"Cell 8"};
        atStop.program = {"step 1", "step 2"};
        QVERIFY2(journal.finish(atStop, &error), qPrintable(error));
        QVERIFY(!journal.isOpen());

        const QByteArray expected = "%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n"
                                    "%Period: 200 ms\r\n%Damping: 0 %\r\n%Current: 2 uA\r\n"
                                    "%[Info]\r\n%Cell 8\r\n%[Program]\r\n%step 1\r\n%step 2\r\n"
                                    "%[Data]\r\n" + data;
        QCOMPARE(fileBytes(path()), expected);
        QVERIFY(data.startsWith("0.0000\t-50.000\r\n0.1000\t-37.654\r\n"));
    }

    void startReplacesAndRemoveDeletes()
    {
        writeBytes(path(), "an older journal");
        RunJournal journal(path());
        QString error;
        QVERIFY(journal.start(startInput(), &error));
        QVERIFY(fileBytes(path()).startsWith("%[Setup]\r\n"));
        QVERIFY(journal.remove());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!journal.appendPoints({}, &error)); // closed
        QVERIFY(journal.remove());                    // nothing there: fine
    }

    // What a start finds, and what it offers: the header the program holds
    // now is `header`, so a journal without points and with that header
    // holds nothing to recover.
    // The set-point changes of a run wait beside the journal until the run
    // ends: a crash leaves them there, and the recovery joins them to the
    // record of the header; the end writes them into the header and they go.
    void changesBesideTheJournal()
    {
        const QString changes = journalChangesPath(path());
        AppliedChange start;
        start.current = 3e-7;
        PemWriteInput in = startInput();
        in.applied = {start};
        RunJournal journal(path(), [] { return qint64(0); });
        QString error;
        QVERIFY2(journal.start(in, &error), qPrintable(error));
        QVERIFY(!QFile::exists(changes));
        AppliedChange typed;
        typed.time = 18.0035;
        typed.current = 6e-7;
        typed.cause = AppliedChange::Cause::Typed;
        const std::vector<DataPoint> points = somePoints(3, 0.1);
        QVERIFY(journal.appendPoints(points, &error));
        QVERIFY(journal.appendChanges(std::vector<AppliedChange>{typed}, &error));
        // A power cut in the middle of a later change: that line is left out.
        QFile more(changes);
        QVERIFY(more.open(QIODevice::Append));
        more.write("%19\t9e-07\t0\ttyp");
        more.close();

        JournalFound found = findJournal(path());
        QVERIFY(found.readable);
        QCOMPARE(found.file.dataLineCount, 3);
        QVERIFY(found.file.applied == (AppliedRecord{start, typed}));

        in.applied = {start, typed};
        QVERIFY2(journal.finish(in, &error), qPrintable(error));
        QVERIFY(!QFile::exists(changes));
        found = findJournal(path());
        QVERIFY(found.file.applied == (AppliedRecord{start, typed}));
        QVERIFY(fileBytes(path()).contains("%[Applied]\r\n%0\t3e-07\t0\tstart constant\r\n"
                                           "%18.0035\t6e-07\t0\ttyped constant\r\n%[Data]\r\n"));
        // A new journal does not take an earlier run's changes.
        writeBytes(changes, "%1\t1e-06\t0\ttyped constant\r\n");
        QVERIFY(journal.start(startInput(), &error));
        QVERIFY(!QFile::exists(changes));
        QVERIFY(journal.remove());
    }

    void find_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("offer");
        const int keepAside = int(JournalOffer::KeepAside), quietly = int(JournalOffer::RemoveQuietly),
                  offerPoints = int(JournalOffer::OfferPoints), offerTexts = int(JournalOffer::OfferTexts);
        QTest::newRow("complete") << header + "0.0\t1.0\r\n0.1\t2.0\r\n" << true << 2 << offerPoints;
        QTest::newRow("header only") << header << true << 0 << quietly;
        QTest::newRow("header only, a description typed")
            << QByteArray(header).replace("%[Info]\r\n", "%[Info]\r\n%Cell 9\r\n") << true << 0 << offerTexts;
        QTest::newRow("last line cut short") << header + "0.0\t1.0\r\n0.1\t2.0\r\n0.2\t3." << true << 2
                                             << offerPoints;
        QTest::newRow("first line cut short") << header + "0.0\t1" << true << 0 << quietly;
        QTest::newRow("cut between CR and LF") << header + "0.0\t1.0\r\n0.1\t2.0\r" << true << 2 << offerPoints;
        QTest::newRow("no data section") << header.left(header.indexOf("%[Data]")) << false << 0 << keepAside;
        QTest::newRow("not a measurement") << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << false << 0 << keepAside;
        QTest::newRow("empty") << QByteArray() << false << 0 << keepAside;
    }
    void find()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(int, points);
        QFETCH(int, offer);
        writeBytes(path(), bytes);
        JournalFound found = findJournal(path());
        QVERIFY(found.exists);
        QCOMPARE(found.readable, readable);
        QCOMPARE(found.reason.isEmpty(), readable);
        QCOMPARE(found.file.dataLineCount, qsizetype(points));
        QVERIFY(found.written.isValid());
        QCOMPARE(int(journalOffer(found, header)), offer);
        if (readable) {
            std::vector<DataPoint> converted;
            convertPemPoints(found.file, 1.0, 1.0, 0.1, 0.0, converted);
            for (int i = 0; i < points; ++i)
                QCOMPARE(converted[std::size_t(i)].potential, i + 1.0);
        }
    }

    void findsNothingWithoutAFile()
    {
        const JournalFound found = findJournal(path());
        QVERIFY(!found.exists);
        QCOMPARE(int(journalOffer(found, header)), int(JournalOffer::Nothing));
    }

    void keepAsideTakesAFreeName()
    {
        const QString first = dir.filePath("journal-unreadable.pem");
        writeBytes(first, "kept before");
        writeBytes(path(), "garbage");
        QString error;
        const QString aside = keepJournalAside(path(), &error);
        QCOMPARE(aside, dir.filePath("journal-unreadable-2.pem"));
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(fileBytes(aside), QByteArray("garbage"));
        QCOMPARE(fileBytes(first), QByteArray("kept before"));
        QFile::remove(first);
        QFile::remove(aside);
    }
};

STEPVANE_TEST(RunJournalTest)
#include "runjournal_test.moc"
