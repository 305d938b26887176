#include "application.h"

#include "about.h"
#include "calibr.h"
#include "data/loadwnd.h"
#include "instrument/instrument.h"
#include "detsetup.h"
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
    context.clock = setup_.clock;
    context.pageSetup = pageSetup_.get();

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
    calibration.helpFile = main_->helpFilePath();
    calibration_ = std::make_unique<TCalibration>(calibration, main_.get());
    load_ = std::make_unique<TLoadwnd>(main_.get());

    main_->setAboutBox(about_.get());
    main_->setHardwareDialogs(detSet_.get(), calibration_.get());
    main_->setWindowIcon(programIcon());
    // All windows exist: the settings that belong to them are read now, as
    // the main window's first activation would (later activations read nothing).
    main_->FormActivate();
}

StepvaneApplication::~StepvaneApplication()
{
    load_.reset();
    calibration_.reset();
    detSet_.reset();
    about_.reset();
    main_.reset();
}
