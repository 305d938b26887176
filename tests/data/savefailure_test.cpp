#include "testmain.h"

#include "support/savesample.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

} // namespace

// A save that a full disk stops part-way: a program of its own saves under a
// file-size limit, so every write past the limit fails as on a full disk,
// without needing a full disk or root. Sizes below and above the 16 KiB a
// file object buffers and the 1 MiB a single write takes, with the limit
// at the first byte, inside, at a chunk's end and one byte short.
class SaveFailureTest : public QObject {
    Q_OBJECT

    // The bytes the program would save (as this process builds them).
    static QByteArray expected(const QString& kind, const QString& path, qsizetype count)
    {
        if (kind == "pem") {
            const std::vector<DataPoint> points = savesample::points(count);
            return pemFileBytes(savesample::pemInput(points));
        }
        return savesample::settings(path, count).toBytes();
    }

private slots:
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qint64>("limit"); // bytes; -1: one byte short of the file
        // 1,000 points are 16 KiB, about the file object's buffer: the case
        // that used to replace the file by its first 8 KiB and report success.
        QTest::newRow("pem 16 KiB, nothing fits") << "pem" << qsizetype(1000) << qint64(0);
        QTest::newRow("pem 16 KiB, 8 KiB fit") << "pem" << qsizetype(1000) << qint64(8192);
        QTest::newRow("pem 16 KiB, one byte short") << "pem" << qsizetype(1000) << qint64(-1);
        QTest::newRow("pem 200 bytes, half fits") << "pem" << qsizetype(2) << qint64(100);
        QTest::newRow("pem 3 MiB, at a write's end") << "pem" << qsizetype(200000) << qint64(1 << 20);
        QTest::newRow("pem 3 MiB, one byte short") << "pem" << qsizetype(200000) << qint64(-1);
        QTest::newRow("ini small, half fits") << "ini" << qsizetype(3) << qint64(60);
        QTest::newRow("ini 40 KiB, 8 KiB fit") << "ini" << qsizetype(1000) << qint64(8192);
        QTest::newRow("ini 4 MiB, 2 MiB fit") << "ini" << qsizetype(100000) << qint64(2 << 20);
        QTest::newRow("ini 4 MiB, one byte short") << "ini" << qsizetype(100000) << qint64(-1);
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(qsizetype, count);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind == "pem" ? "m.pem" : "stepvane.ini");
        const QByteArray old = kind == "pem" ? QByteArray("%[Setup]\r\n%Old measurement\r\n%[Data]\r\n0.00\t1.0\r\n")
                                             : QByteArray("[Calibration]\r\nZero 0=4\r\nFactor 0=1.02\r\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        const QByteArray bytes = expected(kind, path, count);
        if (limit < 0)
            limit = bytes.size() - 1;
        QVERIFY(limit < bytes.size());

        QProcess child;
        child.start(LIMITED_WRITE_PROGRAM, {kind, path, QString::number(count), QString::number(limit)});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(said.contains("File too large"), qPrintable(said));
        QCOMPARE(fileBytes(path), old);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // A journal that a full disk stops while points are appended names the
    // system's reason: the system takes part of the points, and only a
    // second write for the rest hears why it stopped.
    void journalCutShortSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("stepvane-journal.pem");
        const std::vector<DataPoint> none;
        const qint64 header = pemFileBytes(savesample::pemInput(none)).size();
        QProcess child;
        child.start(LIMITED_WRITE_PROGRAM, {"journal", path, "1000", QString::number(header + 100)});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(said.contains("File too large"), qPrintable(said));
    }

    // The limit is no fault of its own: a file that fits is saved whole.
    void fileThatFitsIsSaved_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("pem 16 KiB") << "pem" << qsizetype(1000);
        QTest::newRow("ini 40 KiB") << "ini" << qsizetype(1000);
    }
    void fileThatFitsIsSaved()
    {
        QFETCH(QString, kind);
        QFETCH(qsizetype, count);
        QTemporaryDir dir;
        const QString path = dir.filePath("saved");
        const QByteArray bytes = expected(kind, path, count);
        QProcess child;
        child.start(LIMITED_WRITE_PROGRAM,
                    {kind, path, QString::number(count), QString::number(bytes.size())});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), QStringLiteral("saved"));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(fileBytes(path), bytes);
    }
};

STEPVANE_TEST(SaveFailureTest)
#include "savefailure_test.moc"
