/*
 * Shows an analysis result as read-only text that wraps at the window's width, with a button that
 * copies all of it to the clipboard. The dialog is not modal, so setResult can replace the text
 * while the window is open. An empty result is shown as an explanatory sentence instead of a blank
 * field.
 */
#include "ui/analysisresultswindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

AnalysisResultsWindow::AnalysisResultsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AnalysisResults"));
    setWindowTitle(tr("Analysis results"));
    // Not modal, so the window that owns it stays usable and can keep updating the text.
    setModal(false);
    ResultText = new QPlainTextEdit(this);
    ResultText->setObjectName(QStringLiteral("ResultText"));
    ResultText->setReadOnly(true);
    ResultText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CopyButton = new QPushButton(tr("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(tr("Put the whole result on the clipboard"));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ResultText);
    layout->addLayout(buttons);
    resize(560, 220);
    connect(CopyButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ResultText->toPlainText()); });
    // close() on a dialog hides it, so the same window can be shown again with a newer result.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void AnalysisResultsWindow::setResult(const QString& text)
{
    // An empty text shows the message instead of a blank field.
    ResultText->setPlainText(text.isEmpty() ? tr("No result (no points, or a run in progress).") : text);
}
