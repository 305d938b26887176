#include "application.h"

#include "about.h"
#include "data/loadwnd.h"
#include "instrument/instrument.h"
#include "sdimain.h"

#include <QDir>

QString folderWithSeparator(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

StepvaneApplication::StepvaneApplication(const ApplicationSetup& setup) : setup_(setup)
{
    setup_.programFolder = folderWithSeparator(setup.programFolder);
    selection_ = std::make_unique<StoredHardwareSelection>();
    calibration_ = std::make_unique<StoredCalibration>();
    pageSetup_ = std::make_unique<PageSetupHolder>();
    if (!setup_.clock) {
        clock_ = std::make_unique<SteadyClock>();
        setup_.clock = clock_.get();
    }
    MainWindowContext context;
    context.prompts = setup_.prompts;
    context.platform = setup_.platform;
    context.programFolder = setup_.programFolder;
    context.port = setup_.port;
    context.hardwareSelection = selection_.get();
    context.calibration = calibration_.get();
    context.clock = setup_.clock;
    context.pageSetup = pageSetup_.get();

    // Fixed order: the main window first, then the windows it opens.
    main_ = std::make_unique<TSDIAppForm>(context);
    about_ = std::make_unique<TAboutBox>(main_.get());
    load_ = std::make_unique<TLoadwnd>(main_.get());

    main_->setAboutBox(about_.get());
    main_->setWindowIcon(programIcon());
    // All windows exist: the settings that belong to them are read now, as
    // the main window's first activation would (later activations read nothing).
    main_->FormActivate();
    // A measurement the program could not save or discard last time is offered back.
    main_->RecoverJournal();
}

StepvaneApplication::~StepvaneApplication()
{
    load_.reset();
    about_.reset();
    main_.reset();
}
