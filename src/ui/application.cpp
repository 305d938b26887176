#include "application.h"

#include "about.h"
#include "calibr.h"
#include "colors.h"
#include "detsetup.h"
#include "folderlock.h"
#include "loadwnd.h"
#include "instrument/instrument.h"
#include "print/printbox.h"
#include "print/printwn.h"
#include "print/qtreportprinter.h"
#include "prompts.h"
#include "sdimain.h"
#include "viewdta.h"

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
// open read-only beside the program that holds it.
bool StepvaneApplication::mayUseFolder()
{
    lock_ = std::make_unique<SettingsFolderLock>(setup_.settingsFolder);
    if (lock_->state() != SettingsFolderLock::State::HeldByOther)
        return true;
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

StepvaneApplication::StepvaneApplication(const ApplicationSetup& setup) : setup_(setup)
{
    setup_.settingsFolder = folderWithSeparator(setup.settingsFolder);
    if (!mayUseFolder())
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
    main_ = std::make_unique<TSDIAppForm>(context);
    about_ = std::make_unique<TAboutBox>(main_.get());
    // The hardware setup probes through the main window's port driver.
    detSet_ = std::make_unique<TDetSet>(*main_->context().port, main_.get());
    CalibrationContext calibration;
    calibration.port = main_->context().port;
    calibration.prompts = setup_.prompts;
    calibration.platform = setup_.platform;
    calibration.settingsFile = main_->settingsFilePath();
    calibration.readOnly = readOnly_;
    calibration_ = std::make_unique<TCalibration>(calibration, main_.get());
    load_ = std::make_unique<TLoadwnd>(main_.get());
    printRep_ = std::make_unique<TPrintRep>(*setup_.printer, *choosers_, main_.get());
    printBox_ = std::make_unique<TPrintBox1>(main_.get());
    viewData_ = std::make_unique<TViewdata>(*setup_.prompts, main_->settingsFilePath(), main_.get());
    graphColors_ = std::make_unique<TForm3>(*setup_.prompts, main_.get());

    main_->setAboutBox(about_.get());
    main_->setPrintWindows(printRep_.get(), printBox_.get());
    main_->setHardwareDialogs(detSet_.get(), calibration_.get());
    main_->setViewDataWindow(viewData_.get());
    main_->setGraphColorsDialog(graphColors_.get());
    main_->setLoadWindow(load_.get());
    main_->setWindowIcon(programIcon());
    // All windows exist: the settings that belong to them are read now, as
    // the main window's first activation would (later activations read nothing).
    main_->FormActivate();
    // A measurement the program could not save or discard last time is
    // offered back; read-only, the journal is the other program's.
    if (!readOnly_)
        main_->RecoverJournal();
    for (const QString& path : setup_.filesToOpen)
        main_->openFile(path);
}

StepvaneApplication::~StepvaneApplication()
{
    // A run still going stops first (the instrument off), while the hardware
    // dialogs that its operations read still exist.
    if (main_)
        main_->engine().closePort();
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
