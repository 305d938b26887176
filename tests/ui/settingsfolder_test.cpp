/*
 * Tests where the settings are kept. The rule picks the program's own folder when it can be
 * written and the user's configuration folder otherwise, and the writability check is tested too.
 * The configuration folder comes from XDG_CONFIG_HOME, from HOME or from the account record. Full
 * application starts must report an unwritable folder in the status bar and keep a setting across
 * a restart. initTestCase saves HOME and XDG_CONFIG_HOME, and cleanup restores them after every
 * test function, because several tests unset or override them.
 */
#include "testmain.h"

#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "support/windowcontrols.h"
#include "ui/application.h"
#include "ui/mainwindow.h"
#include "commands/settingsfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

// Where the settings live: beside a program whose folder may be written,
// in the user's configuration folder otherwise, and back after a restart.
class SettingsFolderTest : public QObject {
    Q_OBJECT

    QByteArray savedConfigHome_, savedHome_;
    // Whether each variable was set at all is kept apart from its value, so cleanup can leave an
    // absent variable absent instead of setting it to an empty string.
    bool hadConfigHome_ = false, hadHome_ = false;

private slots:
    void initTestCase()
    {
        hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        hadHome_ = qEnvironmentVariableIsSet("HOME");
        savedHome_ = qgetenv("HOME");
    }
    void cleanup()
    {
        // Runs after each test function, so a variable unset or pointed at a temporary folder
        // never leaks into the next test.
        if (hadConfigHome_)
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (hadHome_)
            qputenv("HOME", savedHome_);
        else
            qunsetenv("HOME");
    }

    // Without HOME (a service, env -i) the configuration folder is the one
    // in the account's home folder, never "//.config/stepvane".
    void withoutHome()
    {
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        // With both variables unset, the expected folder can only come from the password entry of
        // the effective user.
        const passwd* user = getpwuid(geteuid());
        QVERIFY(user);
        QCOMPARE(userConfigFolder(), QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir) + "/.config/stepvane"));
        QVERIFY(!userConfigFolder().contains("//"));
    }

    // A settings folder that cannot be written is said at start in the
    // status bar, not first at Run or Exit.
    void unwritableFolderIsSaidAtStart_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable: nothing said") << true;
        QTest::newRow("a file in the folder's place") << false;
    }
    void unwritableFolderIsSaidAtStart()
    {
        QFETCH(bool, writable);
        QTemporaryDir temp;
        QString folder = temp.path();
        // In the unwritable row the folder path names a regular file, so no settings folder can be
        // made or written there.
        if (!writable) {
            folder = temp.filePath(QStringLiteral("settings"));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly)); // root may write anywhere, but not into a file
        }
        ScriptedPrompts prompts;
        FakePlatform platform;
        SimulatedInstrument instrument;
        ApplicationSetup setup;
        setup.settingsFolder = folder;
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        StepvaneApplication program(setup);
        const QLabel* said = program.mainWindow().findChild<QLabel*>(QStringLiteral("SettingsFolderLabel"));
        // The label exists only for an unwritable folder, and the writable row checks that it is
        // absent.
        QCOMPARE(said != nullptr, !writable);
        if (said)
            QVERIFY2(said->text().startsWith("Settings and the run journal cannot be kept: the folder " + folder +
                                             "/ cannot be written ("),
                     qPrintable(said->text()));
        // One Yes is scripted for the close, and the unexpected list is cleared afterwards, so
        // further questions on closing do not fail the test.
        prompts.answers = {Prompts::Answer::Yes}; // whatever the close asks
        program.mainWindow().close();
        prompts.unexpected.clear();
    }

    void rule_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writable: beside the program") << "/opt/stepvane/" << true << "/opt/stepvane";
        QTest::newRow("read-only: configuration") << "/opt/stepvane" << false << "/home/u/.config/stepvane";
    }
    void rule()
    {
        QFETCH(QString, program);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        QString asked;
        // The lambda stands in for the writability check and records the folder it is asked about;
        // in both rows the last folder asked is the program folder without its slash.
        const QString folder = chooseSettingsFolder(program, QStringLiteral("/home/u/.config/stepvane/"),
                                                    [&](const QString& f) {
                                                        asked = f;
                                                        return writable;
                                                    });
        QCOMPARE(folder, expected);
        QCOMPARE(asked, QStringLiteral("/opt/stepvane"));
    }

    void writableFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("writable");
        // Static, so the folder outlives this data function and still exists when writableFolder
        // runs each row.
        static QTemporaryDir temp;
        QTest::newRow("own temporary folder") << temp.path() << true;
        QTest::newRow("missing folder") << temp.filePath(QStringLiteral("missing")) << false;
        QTest::newRow("a file, not a folder") << QStringLiteral("/etc/hostname") << false;
        // Even root does not keep settings in the installed system's folders.
        QTest::newRow("/usr/bin") << QStringLiteral("/usr/bin") << false;
        // Written with a trailing slash, "/usr/" must still be refused, as "/usr/bin" is.
        QTest::newRow("/usr") << QStringLiteral("/usr/") << false;
        if (geteuid() != 0) { // root may write into a folder without write bits
            static QTemporaryDir locked;
            // Owner read and execute only, with no write bit, so a non-root user cannot create
            // files in it.
            QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
            QTest::newRow("no write permission") << locked.path() << false;
        }
    }
    void writableFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, writable);
        QCOMPARE(programFolderWritable(folder), writable);
    }

    // The program installed in /usr/bin: the settings go to the user's
    // configuration folder, which is made when missing.
    void installedProgramUsesConfigFolder()
    {
        QTemporaryDir home;
        // XDG_CONFIG_HOME points at an empty temporary folder, so the stepvane subfolder is
        // missing until settingsFolderFor makes it.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        QCOMPARE(userConfigFolder(), home.filePath(QStringLiteral("stepvane")));
        const QString folder = settingsFolderFor(QStringLiteral("/usr/bin"));
        QCOMPARE(folder, home.filePath(QStringLiteral("stepvane")));
        QVERIFY(QFileInfo(folder).isDir());

        QTemporaryDir portable;
        // A writable folder that is not a system folder is returned as it is.
        QCOMPARE(settingsFolderFor(portable.path()), portable.path());
    }

    void settingsSurviveRestart_data()
    {
        QTest::addColumn<bool>("programWritable");
        QTest::newRow("read-only program folder") << false;
        QTest::newRow("writable program folder") << true;
    }
    void settingsSurviveRestart()
    {
        QFETCH(bool, programWritable);
        QTemporaryDir programFolder, configHome;
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        const QString config = userConfigFolder();
        // The configuration folder is made beforehand, so in both rows both folders exist and only
        // the settings file shows which one was used.
        QDir().mkpath(config);
        const QString folder = chooseSettingsFolder(programFolder.path(), config,
                                                    [&](const QString&) { return programWritable; });
        const QString used = programWritable ? programFolder.path() : config;
        const QString unused = programWritable ? config : programFolder.path();

        ScriptedPrompts prompts;
        FakePlatform platform;
        SimulatedInstrument instrument;
        ApplicationSetup setup;
        setup.settingsFolder = folder;
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &platform;
        // Held in a unique_ptr so the first program is destroyed before the checks for the
        // settings file, and a second is built from the same setup.
        auto program = std::make_unique<StepvaneApplication>(setup);
        QCOMPARE(program->mainWindow().settingsFilePath(), used + QStringLiteral("/stepvane.ini"));
        // 250 is the value looked for after the restart; the first program is closed and then
        // destroyed before the files are checked.
        controls(program->mainWindow()).periodEdit->setText(QStringLiteral("250"));
        program->mainWindow().close();
        program.reset();

        QVERIFY(QFile::exists(used + QStringLiteral("/stepvane.ini")));
        QVERIFY(!QFile::exists(unused + QStringLiteral("/stepvane.ini")));
        program = std::make_unique<StepvaneApplication>(setup);
        QCOMPARE(controls(program->mainWindow()).periodEdit->text(), QStringLiteral("250"));
        QVERIFY(prompts.unexpected.isEmpty());
        QVERIFY(prompts.asked.empty()); // no error box: the save went through
    }
};

STEPVANE_TEST(SettingsFolderTest)

#include "settingsfolder_test.moc"
