#include "statusnotices.h"

#include "mainwindowwidgets.h"

#include <QDir>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QStatusBar>

// Why the port could not be opened, and, beside it, the simulated instrument
// in one click: a newcomer without the hardware can still try everything.
void addPortFailureNotice(QStatusBar* bar, const QString& failure, const std::function<void()>& useSimulator)
{
    auto* port = new StatusNote(failure, bar);
    port->setObjectName(QStringLiteral("PortFailureLabel"));
    port->setToolTip(failure);
    bar->addWidget(port, 1);
    auto* offer = new QPushButton(QObject::tr("Use the simulated instrument"), bar);
    offer->setObjectName(QStringLiteral("SimulatorOffer"));
    // A link in the status bar's own height rather than a raised button.
    offer->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0px 6px; color: palette(link); }"));
    offer->setToolTip(
        QObject::tr("Closes this window and starts Stepvane again on the simulated instrument, as the menu "
                    "entry \"Stepvane on the simulated instrument\" (stepvane --simulate) does"));
    QFont font = offer->font();
    font.setUnderline(true);
    offer->setFont(font);
    offer->setCursor(Qt::PointingHandCursor);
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
