#include "application.h"

#include "about.h"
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
    MainWindowContext context;
    context.prompts = setup_.prompts;
    context.platform = setup_.platform;
    context.programFolder = setup_.programFolder;

    // Fixed order: the main window first, then the dialogs it opens.
    main_ = std::make_unique<TSDIAppForm>(context);
    about_ = std::make_unique<TAboutBox>(main_.get());

    main_->setAboutBox(about_.get());
    main_->setWindowIcon(programIcon());
}

StepvaneApplication::~StepvaneApplication()
{
    about_.reset();
    main_.reset();
}
