#include "loadwnd.h"

#include <QLabel>
#include <QProgressBar>

TLoadwnd::TLoadwnd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Loadwnd"));
    setWindowTitle(tr("Data loading"));
    setFixedSize(260, 100);
    Label1 = new QLabel(tr("File: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 244, 16);
    Label2 = new QLabel(tr("Size: "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 28, 244, 16);
    Label3 = new QLabel(tr("Loaded points:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(8, 48, 244, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setGeometry(8, 72, 244, 16);
}
