#include "statusnotices.h"

#include "mainwindowwidgets.h"

#include <QDir>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QStatusBar>

namespace {

// A link in the status bar's own height rather than a raised button.
QPushButton* linkButton(const QString& text, const char* name, const QString& tip, QStatusBar* bar)
{
    auto* link = new QPushButton(text, bar);
    link->setObjectName(QLatin1String(name));
    link->setToolTip(tip);
    link->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0px 6px; color: palette(link); }"));
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

} // namespace

// Why the port could not be opened, and, beside it, the simulated instrument
// in one click: a newcomer without the hardware can still try everything.
void addPortFailureNotice(QStatusBar* bar, const QString& failure, const std::function<void()>& useSimulator)
{
    auto* port = new StatusNote(failure, bar);
    port->setObjectName(QStringLiteral("PortFailureLabel"));
    port->setToolTip(failure);
    bar->addWidget(port, 1);
    auto* offer = linkButton(QObject::tr("Use the simulated instrument"), "SimulatorOffer",
                             QObject::tr("Closes this window and starts Stepvane again on the simulated "
                                         "instrument, as the menu entry \"Stepvane on the simulated "
                                         "instrument\" (stepvane --simulate) does"),
                             bar);
    QObject::connect(offer, &QPushButton::clicked, bar, useSimulator);
    bar->addPermanentWidget(offer);
}

void addReadOnlyNotice(QStatusBar* bar)
{
    auto* readOnly = new QLabel(QObject::tr("Read-only: another copy uses the settings folder"), bar);
    readOnly->setObjectName(QStringLiteral("ReadOnlyLabel"));
    bar->addPermanentWidget(readOnly);
}

// Said at once, not only when the first write fails at Run or Exit.
void addSettingsFolderNotice(QStatusBar* bar, const QString& folder, const QString& problem)
{
    const QString text =
        QObject::tr("Settings and the run journal cannot be kept: the folder %1 cannot be written (%2).")
            .arg(QDir::toNativeSeparators(folder), problem);
    auto* label = new QLabel(text, bar);
    label->setObjectName(QStringLiteral("SettingsFolderLabel"));
    label->setToolTip(text);
    bar->addWidget(label, 1);
}

// The simulated instrument has never been calibrated: it reads a few per
// cent off, said short enough to be read whole at the window's designed
// size, with the manual's calibration page a click away.
void addUncalibratedNotice(QStatusBar* bar, const std::function<void()>& showCalibrationPage)
{
    const QString text = QObject::tr("Simulated instrument not calibrated yet: it reads a few per cent off.");
    auto* label = new StatusNote(text, bar);
    label->setObjectName(QStringLiteral("UncalibratedLabel"));
    label->setToolTip(text + QLatin1Char(' ') +
                      QObject::tr("Like a new unit, it is right once Setup, Calibration holds its values."));
    bar->addWidget(label, 1);
    auto* how = linkButton(QObject::tr("How to calibrate"), "CalibrationHelp",
                           QObject::tr("Opens the manual's Calibration page, which lists the simulated "
                                       "instrument's values"),
                           bar);
    QObject::connect(how, &QPushButton::clicked, bar, showCalibrationPage);
    bar->addPermanentWidget(how);
}
