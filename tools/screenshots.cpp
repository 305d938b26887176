// Makes the manual's pictures from the program itself: the whole program is
// assembled over the simulated instrument (virtual time, so every run gives
// the same curve) and its windows are grabbed. Run by
// scripts/make-screenshots.sh under the offscreen platform.
//
//   stepvane_screenshots OUTPUT_FOLDER [FONT_SCALE]
//
// FONT_SCALE (for example 1.5) enlarges the system font first, to check
// that no text is clipped with a larger font; QT_SCALE_FACTOR=2 checks a
// device pixel ratio of 2.
#include "instrument/sim/simulatedinstrument.h"
#include "ui/about.h"
#include "ui/application.h"
#include "ui/helpwindow.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/sdimain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <cstdio>

namespace {

bool save(QWidget& window, const QString& folder, const char* name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QLatin1String(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [FONT_SCALE]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * QByteArray(argv[2]).toDouble());
        QApplication::setFont(font);
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QApplication::setWindowIcon(programIcon());

    // 100 µs per port access keeps a 100 s run short to compute.
    SimulatedInstrument::Options options;
    options.accessSeconds = 100e-6;
    SimulatedInstrument instrument(options);
    QTemporaryDir settings;
    QtPrompts prompts;
    DesktopServices desktop(QStringLiteral(STEPVANE_MANUAL_DIR));
    ApplicationSetup setup;
    setup.settingsFolder = settings.path();
    setup.port = &instrument;
    setup.prompts = &prompts;
    setup.platform = &desktop;
    StepvaneApplication program(setup);
    TSDIAppForm& w = program.mainWindow();
    prompts.setParent(&w);
    w.resize(759, 525);
    w.show();

    w.Edit8->setText(QStringLiteral("100"));
    w.Memo1->setPlainText(QStringLiteral("Simulated cell, 100 nA"));
    w.DrawGraph();
    bool ok = save(w, out, "mainwindow.png");

    w.StopIfMaxTime->setChecked(true);
    w.BitBtn1Click();
    for (int tick = 0; tick < 5000 && w.runInProgress(); ++tick)
        w.Timer1Timer();
    w.DrawGraph();
    ok = save(w, out, "mainwindow-run.png") && ok;

    program.aboutBox().show();
    ok = save(program.aboutBox(), out, "about.png") && ok;
    program.aboutBox().hide();

    desktop.openHelp(QStringLiteral("calibration.html"));
    desktop.helpWindow()->resize(720, 560);
    ok = save(*desktop.helpWindow(), out, "help.png") && ok;
    desktop.helpWindow()->close();

    w.close();
    return ok ? 0 : 1;
}
