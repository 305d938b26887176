#include "application.h"

#include "aboutbox.h"
#include "calibrationdialog.h"
#include "graphcolorsdialog.h"
#include "crispframestyle.h"
#include "hardwaresetupdialog.h"
#include "filehandover.h"
#include "commands/settingsfolderlock.h"
#include "commands/terminationsignals.h"
#include "loadwindow.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "instrument/instrument.h"
#include "print/printingwindow.h"
#include "print/reportdialog.h"
#include "print/qtreportprinter.h"
#include "prompts.h"
#include "mainwindow.h"
#include "datatextdialog.h"

#include <QDir>

namespace {

// The print dialog's colour and font choosers and its preview are the
// program's prompts.
class PromptChoosers : public ReportChoosers {
public:
    explicit PromptChoosers(Prompts& prompts) : prompts_(prompts) {}
    QColor chooseColor(const QColor& initial) override { return prompts_.chooseColor(initial); }
    QFont chooseFont(const QFont& initial) override { return prompts_.chooseFont(initial); }
    void showPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) override
    {
        prompts_.printPreview(printer, paint);
    }

private:
    Prompts& prompts_;
};

// True while no range has a calibration of its own: every Zero 0 (or
// empty) and every Factor 1 (or empty), as a new unit comes.
bool uncalibrated(const CalibrationSettings& c)
{
    const auto is = [](const QString& text, double value) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        return text.trimmed().isEmpty() || (ok && v == value);
    };
    for (const QString& t : c.potentialZeros)
        if (!is(t, 0))
            return false;
    for (const QString& t : c.currentZeros)
        if (!is(t, 0))
            return false;
    for (const QString& t : c.potentialFactors)
        if (!is(t, 1))
            return false;
    for (const QString& t : c.currentFactors)
        if (!is(t, 1))
            return false;
    return true;
}

} // namespace

QString folderWithSeparator(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// True when this program may go on: it holds the folder, the folder takes no
// lock at all (nothing can be written there anyway), or the user chose to
// open read-only beside the program that holds it. Files named at a second
// start go to the program that holds the folder, which opens them.
bool StepvaneApplication::mayUseFolder()
{
    lock_ = std::make_unique<SettingsFolderLock>(setup_.settingsFolder);
    if (lock_->state() == SettingsFolderLock::State::Unverified)
        return askAboutUnverifiedLock();
    if (lock_->state() != SettingsFolderLock::State::HeldByOther)
        return true;
    if (!setup_.filesToOpen.isEmpty()) {
        handOverResult_ = handOverFiles(setup_.settingsFolder, setup_.filesToOpen);
        if (handOverResult_.taken) {
            handedOver_ = true;
            return false;
        }
    }
    const QString question =
        QStringLiteral("Stepvane is already running (%1) with the settings folder %2. Two copies on one "
                       "folder would overwrite each other's settings and run journal.\n\n"
                       "Open this copy read-only? It then writes no settings and keeps no run journal "
                       "(measurements can still be saved as files). No quits.")
            .arg(lock_->holder(), QDir::toNativeSeparators(setup_.settingsFolder));
    if (setup_.prompts->questionYesNo(QStringLiteral("Stepvane"), question) != Prompts::Answer::Yes)
        return false;
    readOnly_ = true;
    return true;
}

// A lock that cannot be read, or that names another host: whether a copy
// still uses the folder cannot be told from here. The user is shown the
// file and what it says, and chooses: take it over (then the folder is this
// program's, and a measurement left unsaved is offered back as at every
// start), open read-only, or quit.
bool StepvaneApplication::askAboutUnverifiedLock()
{
    const QString lockFile = QDir::toNativeSeparators(lock_->filePath());
    const QString host = lock_->otherHost();
    const QString where =
        host.isEmpty() ? QStringLiteral("this computer") : QStringLiteral("host %1").arg(host);
    const QString situation = host.isEmpty()
        ? QStringLiteral("The settings folder %1 is locked by the file %2, which cannot be read as a lock: "
                         "it says %3. Whether a copy of Stepvane still uses the folder cannot be told.")
              .arg(QDir::toNativeSeparators(setup_.settingsFolder), lockFile, lock_->contents())
        : QStringLiteral("The settings folder %1 is locked by the file %2, which names another computer: "
                         "it says %3. Whether that copy of Stepvane still runs cannot be told from here.")
              .arg(QDir::toNativeSeparators(setup_.settingsFolder), lockFile, lock_->contents());
    const QString question = situation +
        QStringLiteral(
            "\n\nRemoving the lock is safe when no copy of Stepvane runs with this settings folder "
            "on %1 (a lock left behind by a crash or a computer switched off).\n\n"
            "Yes takes the folder over: the lock is replaced, and a measurement left unsaved is "
            "offered back. No opens this copy read-only (no settings written, no run journal). "
            "Cancel quits.")
            .arg(where);
    for (;;) {
        switch (setup_.prompts->warningYesNoCancel(QStringLiteral("Stepvane"), question)) {
        case Prompts::Answer::Yes: {
            QString error;
            if (lock_->takeOver(&error))
                return true;
            setup_.prompts->error(
                QStringLiteral("Stepvane"),
                QStringLiteral("The lock %1 could not be taken over: %2.").arg(lockFile, error));
            if (lock_->state() == SettingsFolderLock::State::Unverified)
                continue; // asked again, with the choices as they were
            // Another copy has it now (or the folder cannot be locked at all).
            return lock_->state() == SettingsFolderLock::State::Held || mayUseFolder();
        }
        case Prompts::Answer::No: readOnly_ = true; return true;
        default: return false;
        }
    }
}

void StepvaneApplication::listenForFiles()
{
    handOver_ = std::make_unique<FileHandOverServer>(setup_.settingsFolder);
    QObject::connect(handOver_.get(), &FileHandOverServer::filesReceived, main_.get(),
                     [this](const QStringList& files, const HandOverReply& reply) {
                         main_->openHandedOverFiles(files, reply);
                     });
}

StepvaneApplication::StepvaneApplication(const ApplicationSetup& setup) : setup_(setup)
{
    setup_.settingsFolder = folderWithSeparator(setup.settingsFolder);
    // Frames drawn whole at a scale such as 1.5, before any window is made.
    CrispFrameStyle::install();
    // A signal during the questions about the folder ends the start there.
    if (!mayUseFolder() || TerminationSignals::pending())
        return;
    if (!setup_.printer) {
        printer_ = std::make_unique<QtReportPrinter>(QtReportPrinter::defaultQueue());
        setup_.printer = printer_.get();
    }
    choosers_ = std::make_unique<PromptChoosers>(*setup_.prompts);
    if (!setup_.clock) {
        clock_ = std::make_unique<SteadyClock>();
        setup_.clock = clock_.get();
    }
    MainWindowContext context;
    context.prompts = setup_.prompts;
    context.platform = setup_.platform;
    context.settingsFolder = setup_.settingsFolder;
    context.port = setup_.port;
    context.clock = setup_.clock;
    context.printer = setup_.printer;
    context.readOnly = readOnly_;
    context.pacedAcquisition = setup_.pacedAcquisition;

    // Fixed order: the main window first, then the windows it opens.
    main_ = std::make_unique<MainWindow>(context);
    about_ = std::make_unique<AboutBox>(main_.get());
    // The hardware setup probes through the main window's port driver.
    detSet_ = std::make_unique<HardwareSetupDialog>(*main_->context().port, main_.get());
    CalibrationContext calibration;
    calibration.port = main_->context().port;
    calibration.prompts = setup_.prompts;
    calibration.platform = setup_.platform;
    calibration.settingsFile = main_->settingsFilePath();
    calibration.readOnly = readOnly_;
    calibration_ = std::make_unique<CalibrationDialog>(calibration, main_.get());
    load_ = std::make_unique<LoadWindow>(main_.get());
    printRep_ = std::make_unique<ReportDialog>(*setup_.printer, *choosers_, main_.get());
    printBox_ = std::make_unique<PrintingWindow>(main_.get());
    viewData_ = std::make_unique<DataTextDialog>(*setup_.prompts, main_->settingsFilePath(), main_.get());
    graphColors_ = std::make_unique<GraphColorsDialog>(*setup_.prompts, main_.get());

    main_->setAboutBox(about_.get());
    main_->setPrintWindows(printRep_.get(), printBox_.get());
    main_->setHardwareDialogs(detSet_.get(), calibration_.get());
    main_->setViewDataWindow(viewData_.get());
    main_->setGraphColorsDialog(graphColors_.get());
    main_->setLoadWindow(load_.get());
    main_->setWindowIcon(programIcon());
    // All windows exist: the settings that belong to them are read now, as
    // the main window's first activation would (later activations read nothing).
    main_->firstActivation();
    QObject::connect(main_.get(), &MainWindow::simulatorRequested, main_.get(), [this] {
        simulatorChosen_ = true;
        // The close asks about unsaved points; Cancel keeps the window.
        if (!main_->close())
            simulatorChosen_ = false;
    });
    if (setup_.simulatedInstrument &&
        uncalibrated(CalibrationSettings::read(IniFile(main_->settingsFilePath()))))
        main_->sayUncalibrated();
    if (setup_.mainWindowReady)
        setup_.mainWindowReady(*main_);
    // A measurement the program could not save or discard last time is
    // offered back; read-only, the journal is the other program's.
    if (!readOnly_)
        main_->recoverJournal();
    for (const QString& path : setup_.filesToOpen)
        main_->openFile(path);
    // The folder is this program's: a second start hands its files to it.
    if (lock_->state() == SettingsFolderLock::State::Held)
        listenForFiles();
}

StepvaneApplication::~StepvaneApplication()
{
    // A run still going stops first (the instrument off), while the hardware
    // dialogs that its operations read still exist.
    if (main_)
        main_->engine().closePort();
    handOver_.reset();
    graphColors_.reset();
    viewData_.reset();
    printBox_.reset();
    printRep_.reset();
    load_.reset();
    calibration_.reset();
    detSet_.reset();
    about_.reset();
    main_.reset();
}
