#include "printbox.h"

#include <QLabel>
#include <QProgressBar>

TPrintBox1::TPrintBox1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintBox1"));
    setWindowTitle(tr("Printing"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(170, 58);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11); // fixed places: a fixed font keeps the texts whole
    setFont(font);
    Label1 = new QLabel(tr("Printing: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 48, 16);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setGeometry(56, 8, 106, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 32, 150, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

// The page is composed without returning to the event loop: what the window
// shows is painted at once.
void TPrintBox1::status(const QString& stage)
{
    Status->setText(stage);
    if (isVisible())
        Status->repaint();
}

void TPrintBox1::progress(int percent)
{
    ProgressBar1->setValue(percent);
    if (isVisible())
        ProgressBar1->repaint();
}
