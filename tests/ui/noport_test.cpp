#include "testmain.h"

#include "instrument/portio.h"
#include "support/imagereportprinter.h"
#include "support/scriptedprompts.h"
#include "support/windowtest.h"
#include "ui/application.h"
#include "ui/sdimain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A parallel port this user may not open: nothing answers on it.
class DeniedPort final : public PortIo {
public:
    static QString reason()
    {
        return QStringLiteral("cannot open /dev/parport0: Permission denied; add yourself to group lp "
                              "(sudo adduser $USER lp) and log in again");
    }
    bool open(QString* why) override
    {
        if (why)
            *why = QStringLiteral("stepvane: ") + reason();
        return false;
    }
    quint8 read(quint16) override { return 0xFF; }
    void write(quint16, quint8) override {}
};

} // namespace

// Started without its port, the window says why and what to do: in the
// status bar from the start, and after "Device not ready" at Run.
class NoPortTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    ImageReportPrinter printer;
    DeniedPort port;

private slots:
    void reasonAndFixInTheWindow()
    {
        ApplicationSetup setup;
        setup.settingsFolder = folder.path();
        setup.port = &port;
        setup.prompts = &prompts;
        setup.platform = &platform;
        setup.printer = &printer;
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();

        const QLabel* label = w.statusBar()->findChild<QLabel*>(QStringLiteral("PortFailureLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), DeniedPort::reason());

        controls(w).currentEdit->setText("100");
        controls(w).runButton->click();
        QVERIFY(!w.runInProgress());
        QCOMPARE(prompts.texts("error"), QStringList{"Device not ready\n\n" + DeniedPort::reason()});
        QVERIFY(prompts.unexpected.isEmpty());
    }
};

// With the port open nothing is said.
class PortOpenTest : public WindowTest {
    Q_OBJECT
private slots:
    void nothingSaid()
    {
        QVERIFY(!w().statusBar()->findChild<QLabel*>(QStringLiteral("PortFailureLabel")));
    }
};

STEPVANE_TEST(NoPortTest)
STEPVANE_TEST(PortOpenTest)
#include "noport_test.moc"
