#include "testmain.h"

#include "support/programfixture.h"
#include "commands/settingsfolderlock.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTest>

using Answer = Prompts::Answer;

// A lock whose holder cannot be checked (a damaged file, another host's) no
// longer locks the folder for good: the start says which file it is, what
// it says and when removing it is safe, and lets the user take it over,
// open read-only or quit.
class FolderLockTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    QString lockPath() const { return fx->path("stepvane.lock"); }

    // The program ends as a crash leaves it (its run journal kept) and a
    // lock with `bytes` is found in its place.
    void crashLeavingLock(const QByteArray& bytes)
    {
        fx->program.reset();
        QFile lock(lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(lock.write(bytes), bytes.size());
    }

    qint64 lockPid() const
    {
        QLockFile lock(lockPath());
        qint64 pid = 0;
        QString host, application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        QVERIFY2(fx->prompts.unexpected.isEmpty(), qPrintable(fx->prompts.unexpected.join(", ")));
        fx.reset();
    }

    // Taken over, the folder is this program's, and the points a crashed
    // run left are offered back as at every start.
    void takenOverLockOffersRecovery_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("empty") << QByteArray()
                               << QStringList{"which cannot be read as a lock: it says nothing (the file is empty)",
                                              "no copy of Stepvane runs with this settings folder on this computer"};
        QTest::newRow("garbage") << QByteArray("\x01zz\xff garbage\n")
                                 << QStringList{"which cannot be read as a lock: it says \"?zz? garbage\"",
                                                "on this computer"};
        QTest::newRow("another host")
            << QByteArray("4242\nstepvane\nlab-2.example\n")
            << QStringList{"which names another computer: it says process 4242 of stepvane on host lab-2.example",
                           "no copy of Stepvane runs with this settings folder on host lab-2.example"};
    }
    void takenOverLockOffersRecovery()
    {
        QFETCH(QByteArray, lock);
        QFETCH(QStringList, said);
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < 4; ++i)
            fx->tick();
        crashLeavingLock(lock);

        fx->prompts.answers = {Answer::Yes, Answer::Yes}; // take over; recover
        fx->start();
        const QStringList warnings = fx->prompts.texts("warning");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("The settings folder " + fx->folder.path() + "/ is locked by the file " +
                                        lockPath() + ", "),
                 qPrintable(warnings[0]));
        for (const QString& part : said)
            QVERIFY2(warnings[0].contains(part), qPrintable(warnings[0]));
        QVERIFY(warnings[0].endsWith("Yes takes the folder over: the lock is replaced, and a measurement left "
                                     "unsaved is offered back. No opens this copy read-only (no settings written, "
                                     "no run journal). Cancel quits."));
        QVERIFY(!fx->program->readOnly());
        QCOMPARE(lockPid(), QCoreApplication::applicationPid());
        QVERIFY(fx->prompts.texts("question").value(0).startsWith("A measurement from "));
        QVERIFY(w().document().points().size() > 0);
        QVERIFY(!w().document().saved());
        fx->prompts.answers = {Answer::No}; // the recovered points, at the end
    }

    // No opens read-only beside the lock; Cancel quits; the lock stays as it was.
    void otherAnswersKeepTheLock_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("No: read-only") << Answer::No;
        QTest::newRow("Cancel: quit") << Answer::Cancel;
    }
    void otherAnswersKeepTheLock()
    {
        QFETCH(Answer, answer);
        const QByteArray foreign("4242\nstepvane\nlab-2.example\n");
        crashLeavingLock(foreign);
        fx->prompts.answers = {answer};
        fx->start();
        QCOMPARE(fx->prompts.count("warning"), 1);
        QCOMPARE(fx->program->quitAtStart(), answer == Answer::Cancel);
        QCOMPARE(fx->program->readOnly(), answer == Answer::No);
        QFile lock(lockPath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), foreign);
        fx->program.reset(); // the fixture's cleanup has no window to close
    }

    // A lock of this host whose program runs is held by another, not a lock
    // in doubt; once it is gone the folder is free without a question.
    void lockOfThisHostIsChecked()
    {
        fx->program.reset();
        QLockFile other(lockPath());
        QVERIFY(other.tryLock(0));
        SettingsFolderLock running(fx->folder.path());
        QCOMPARE(running.state(), SettingsFolderLock::State::HeldByOther);
        other.unlock();
        {
            SettingsFolderLock free(fx->folder.path());
            QCOMPARE(free.state(), SettingsFolderLock::State::Held);
        }
        fx->start();
        QCOMPARE(fx->prompts.count("warning"), 0);
    }
};

STEPVANE_TEST(FolderLockTest)
#include "settingsfolderlock_test.moc"
