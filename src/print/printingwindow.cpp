#include "printingwindow.h"

#include <QLabel>
#include <QProgressBar>

PrintingWindow::PrintingWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintBox1"));
    setWindowTitle(tr("Printing"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(170, 58);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11); // fixed places: a fixed font keeps the texts whole
    setFont(font);
    captionLabel = new QLabel(tr("Printing: "), this);
    captionLabel->setObjectName(QStringLiteral("Label1"));
    captionLabel->setGeometry(8, 8, 48, 16);
    stageLabel = new QLabel(this);
    stageLabel->setObjectName(QStringLiteral("Status"));
    stageLabel->setGeometry(56, 8, 106, 16);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setGeometry(8, 32, 150, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
}

// The page is composed without returning to the event loop: what the window
// shows is painted at once.
void PrintingWindow::status(const QString& stage)
{
    stageLabel->setText(stage);
    if (isVisible())
        stageLabel->repaint();
}

void PrintingWindow::progress(int percent)
{
    progressBar->setValue(percent);
    if (isVisible())
        progressBar->repaint();
}
