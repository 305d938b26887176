#include "testmain.h"

#include "support/windowtest.h"
#include "commands/analyzecommand.h"
#include "ui/filehandover.h"
#include "ui/handovermessage.h"
#include "ui/prompts.h"
#include "ui/sandplotwindow.h"
#include "ui/mainwindow.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

#include <sys/stat.h>

namespace {

// What a second start sends for `names`, as it sends it.
QByteArray handOverBytes(const QStringList& names, std::optional<qint32> count = {})
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << count.value_or(qint32(names.size()));
    for (const QString& name : names)
        out << name;
    return message;
}

// What `analyzeFiles` writes to its standard error for `path`.
QString analyzeErrors(const QString& path)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    analyzeFiles({path}, TransitionMethod::Steepest, out, err);
    std::rewind(err);
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(out);
    std::fclose(err);
    return QString::fromUtf8(bytes);
}

} // namespace

// The hand-over's message read as plain code: every limit, whole and byte by
// byte, since the bytes may come in any pieces.
class HandOverReaderTest : public QObject {
    Q_OBJECT
private slots:
    void limits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        const QString slash = QStringLiteral("/");
        QTest::newRow("two names") << handOverBytes({"/a/b.pem", "/c.pem"}) << true;
        QTest::newRow("no names") << handOverBytes({}) << true;
        QTest::newRow("a name of 4,096 bytes") << handOverBytes({slash + QString(4095, 'n')}) << true;
        QTest::newRow("a name of 4,097 bytes") << handOverBytes({slash + QString(4096, 'n')}) << false;
        QTest::newRow("4,096 bytes in two-byte characters")
            << handOverBytes({slash + QString(2047, QChar(0xE9)) + 'n'}) << true;
        QTest::newRow("4,097 bytes in two-byte characters")
            << handOverBytes({slash + QString(2048, QChar(0xE9))}) << false;
        QTest::newRow("5 MB name") << handOverBytes({slash + QString(5 << 20, 'n')}) << false;
        QStringList thousand, more;
        for (int i = 0; i < 1000; ++i)
            thousand << QStringLiteral("/f%1.pem").arg(i);
        more = thousand;
        more << QStringLiteral("/one-more.pem");
        QTest::newRow("1,000 names") << handOverBytes(thousand) << true;
        QTest::newRow("1,001 names") << handOverBytes(more) << false;
        QStringList big;
        for (int i = 0; i < 250; ++i)
            big << slash + QString(2600, 'n'); // 5,206 bytes each in UTF-16: over 1 MB in all
        QTest::newRow("over 1 MB in all") << handOverBytes(big) << false;
        QTest::newRow("negative count") << handOverBytes({}, -5) << false;
        QTest::newRow("a relative name") << handOverBytes({"run7.pem"}) << false;
        QTest::newRow("a null name") << handOverBytes({QString()}) << false;
        QTest::newRow("a NUL in a name") << handOverBytes({QStringLiteral("/a") + QChar(0) + "b"}) << false;
        QTest::newRow("an odd length") << QByteArray::fromHex("00000001" "00000003" "002f00") << false;
    }
    void limits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        bool refused = false;
        const QStringList whole = readHandOverMessage(bytes, &refused);
        QCOMPARE(refused, !taken);
        HandOverReader reader;
        HandOverReader::State state = HandOverReader::State::Incomplete;
        // Piece by piece: small ones up to 64 KB, then large ones (a byte
        // at a time over megabytes would only slow the test).
        for (qsizetype at = 0, piece = 1; at < bytes.size() && state == HandOverReader::State::Incomplete;
             at += piece, piece = at < 65536 ? 7 : 65536)
            state = reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        QCOMPARE(state, taken ? HandOverReader::State::Complete : HandOverReader::State::Refused);
        QCOMPARE(reader.names(), whole);
    }

    // A message not yet whole waits; the count alone is no message.
    void incompleteWaits()
    {
        const QByteArray bytes = handOverBytes({"/a.pem"});
        HandOverReader reader;
        QCOMPARE(reader.feed(bytes.left(bytes.size() - 1)), HandOverReader::State::Incomplete);
        QCOMPARE(reader.feed(bytes.right(1)), HandOverReader::State::Complete);
        QCOMPARE(reader.names(), QStringList{"/a.pem"});
    }
};

// The texts of message boxes: names from outside quoted with their end,
// long unbroken runs given places to break.
class MessageTextTest : public QObject {
    Q_OBJECT
private slots:
    void quotedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("short") << "/home/a/run.pem" << "/home/a/run.pem";
        QTest::newRow("200 characters") << "/" + QString(199, 'x') << "/" + QString(199, 'x');
        QTest::newRow("208 characters") << "/y" + QString(198, 'x') + "/run.pem"
                                        << QChar(0x2026) + QString(191, 'x') + "/run.pem";
        QTest::newRow("a pair at the cut") << "/" + QString::fromUtf8("😀").repeated(150)
                                           << QChar(0x2026) + QString::fromUtf8("😀").repeated(99);
    }
    void quotedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(quotedName(name), quoted);
        QVERIFY(quotedName(name).size() <= 200);
    }

    void wrappable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wrapped");
        const QChar zw(0x200B);
        QTest::newRow("words") << "a few short words" << "a few short words";
        QTest::newRow("exactly a run") << QString(40, 'x') << QString(40, 'x');
        QTest::newRow("a long run") << "lock: " + QString(100, 'x') + " end"
                                    << "lock: " + QString(40, 'x') + zw + QString(40, 'x') + zw +
                                           QString(20, 'x') + " end";
    }
    void wrappable()
    {
        QFETCH(QString, text);
        QFETCH(QString, wrapped);
        QCOMPARE(wrappableText(text), wrapped);
        QCOMPARE(wrappableText(text).remove(QChar(0x200B)), text);
    }
};

// Names from outside that are no regular file (a FIFO, a folder, a device)
// are refused, by what they are, by every way a name comes in: the command
// line, File, Open, the hand-over from a second start and --analyze. None
// of them waits: a FIFO without a writer would block an open() for good.
class NotAFileTest : public WindowTest {
    Q_OBJECT

    QTemporaryDir things;

    QString thing(const QString& kind)
    {
        if (kind == "device")
            return QStringLiteral("/dev/zero");
        const QString path = things.filePath(kind + ".pem");
        if (QFileInfo::exists(path))
            return path;
        if (kind == "fifo")
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        else
            QDir(things.path()).mkdir(kind + ".pem");
        return path;
    }

private slots:
    void refusedEverywhere_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        for (const char* way : {"command line", "open", "hand-over", "analyze"}) {
            QTest::addRow("%s, FIFO", way) << way << "fifo" << "a FIFO (named pipe)";
            QTest::addRow("%s, folder", way) << way << "folder" << "a folder";
            QTest::addRow("%s, device", way) << way << "device" << "a character device";
        }
    }
    void refusedEverywhere()
    {
        QFETCH(QString, way);
        QFETCH(QString, kind);
        QFETCH(QString, what);
        const QString path = thing(kind);
        QVERIFY(QFileInfo::exists(path));
        const QString reason = QStringLiteral("it is %1, not a file").arg(what);
        if (way == "analyze") {
            QCOMPARE(analyzeErrors(path), QStringLiteral("stepvane: %1: %2\n").arg(path, reason));
            return;
        }
        if (way == "command line") {
            fx->filesToOpen = {path};
            fx->start();
        } else if (way == "open") {
            fx->prompts.fileNames = {path};
            ui().openAction->trigger();
        } else {
            QVERIFY(handOverFiles(fx->folder.path(), {path}, 5000).taken);
        }
        QTRY_COMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(fx->prompts.texts("error")[0], QStringLiteral("%1 could not be opened: %2").arg(path, reason));
        QCOMPARE(w().document().points().size(), 0);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        // The window still answers.
        ui().currentEdit->setText("250");
        QCOMPARE(ui().currentEdit->text(), QStringLiteral("250"));
    }

    // A name of 4,096 bytes is quoted with its end, in 200 characters.
    void longNameIsQuotedWithItsEnd()
    {
        const QString name = QStringLiteral("/") + QString(4000, 'd') + QStringLiteral("/gone.pem");
        QVERIFY(handOverFiles(fx->folder.path(), {name}, 5000).taken);
        QTRY_COMPARE(fx->prompts.count("error"), 1);
        const QString text = fx->prompts.texts("error")[0];
        QVERIFY2(text.startsWith(QChar(0x2026) + QString(190, 'd') + "/gone.pem could not be opened: "),
                 qPrintable(text));
    }
};

// The hand-over server drops a connection over its limits, and one that
// does not finish sending in time, and shows nothing.
class HandOverLimitsTest : public WindowTest {
    Q_OBJECT

    // Sends `bytes` over a connection of its own; whether the server dropped
    // the connection without an answer.
    bool dropped(const QString& folder, const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(handOverSocketPath(folder));
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(bytes);
        QSignalSpy gone(&socket, &QLocalSocket::disconnected);
        if (socket.state() != QLocalSocket::UnconnectedState && !gone.wait(10000))
            return false;
        return socket.readAll().isEmpty();
    }

private slots:
    void overLimitsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a name of 5 MB") << handOverBytes({"/" + QString(5 << 20, 'n')});
        QStringList many;
        for (int i = 0; i < 1001; ++i)
            many << QStringLiteral("/f%1.pem").arg(i);
        QTest::newRow("1,001 names") << handOverBytes(many);
        QTest::newRow("10 MB of junk") << QByteArray(10 << 20, 'j');
    }
    void overLimitsDropped()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(dropped(fx->folder.path(), bytes));
        QCoreApplication::processEvents();
        QCOMPARE(fx->prompts.asked.size(), std::size_t(0));
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
    }

    // A connection that sends part of a message and then nothing more is
    // dropped once its time to send is over.
    void slowSenderDropped()
    {
        QTemporaryDir folder;
        FileHandOverServer server(folder.path(), nullptr, 100);
        QVERIFY(server.listening());
        QSignalSpy received(&server, &FileHandOverServer::filesReceived);
        QVERIFY(dropped(folder.path(), handOverBytes({"/a.pem"}).left(9)));
        QCOMPARE(received.size(), 0);
    }
};

// A cut last line, record lines that cannot be read and a file without a
// data section get the same answer at Open, from --analyze (on standard
// error) and in the Sand plot window.
class ReadNotesTest : public WindowTest {
    Q_OBJECT

    static QByteArray head(const QByteArray& applied = {})
    {
        return "%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n%Period: 100 ms\r\n"
               "%Damping: 0 %\r\n%Current: 100 nA\r\n%[Info]\r\n%[Program]\r\n" +
            applied + "%[Data]\r\n";
    }

private slots:
    void sameAnswerEverywhere_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("answer"); // NAME stands for the file's path
        QTest::addColumn<int>("points");     // read at Open; -1: refused
        const QByteArray points = "49.9000\t189.482\r\n";
        for (const char* way : {"open", "analyze", "sand plot"}) {
            QTest::addRow("%s, cut last line", way)
                << way << head() + points + "50.0"
                << "the last line of NAME is cut off; 1 points were read" << 1;
            QTest::addRow("%s, bad record line", way)
                << way << head("%[Applied]\r\n%0\t1e-07\t0\tstart constant\r\n%5\tnan\t0\ttyped constant\r\n") +
                       points + points
                << "NAME: line 11 of the record of applied currents (\"%[Applied]\") cannot be read; the "
                   "currents are taken from the program and the header instead"
                << 2;
            QTest::addRow("%s, no data section", way)
                << way << head().replace("%[Data]\r\n", "")
                << "it is not a measurement file (no data section)" << -1;
        }
    }
    void sameAnswerEverywhere()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, answer);
        QFETCH(int, points);
        const QString path = fx->path("notes.pem");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        answer.replace("NAME", path);
        if (way == "analyze") {
            // A file refused is named before its reason; a note names it itself.
            QCOMPARE(analyzeErrors(path), "stepvane: " + (points < 0 ? path + ": " : QString()) + answer + "\n");
            return;
        }
        if (way == "open") {
            fx->prompts.fileNames = {path};
            ui().openAction->trigger();
            QCOMPARE(fx->prompts.texts("error"),
                     QStringList{points < 0 ? path + " could not be opened: " + answer : answer});
            QCOMPARE(w().document().points().size(), std::max(points, 0));
            if (points == 2) // the currents from the header: 100 nA
                QCOMPARE(w().document().points()[1].current, 100e-9);
            return;
        }
        SandPlotWindow form(fx->prompts, [] { return TransitionMethod::Steepest; });
        fx->prompts.fileLists.push_back({path});
        form.AddFilesClick();
        if (points < 0)
            QVERIFY(fx->prompts.texts("error").isEmpty());
        else
            QCOMPARE(fx->prompts.texts("error"), QStringList{answer});
    }
};

STEPVANE_TEST(HandOverReaderTest)
STEPVANE_TEST(MessageTextTest)
STEPVANE_TEST(NotAFileTest)
STEPVANE_TEST(HandOverLimitsTest)
STEPVANE_TEST(ReadNotesTest)
#include "outsidenames_test.moc"
