/*
 * Builds the "View text" dialog and switches its text between the data text kept in DataText and
 * the settings file read from disk. showText decides by length whether a text goes into the
 * editable QPlainTextEdit or into the read-only LargeTextView, and it records that choice in
 * editable_. areaText and copyToClipboard consult editable_ to read from whichever view is in use.
 * Choosing "Ini file" first copies the area's text into DataText, so edits made to the data
 * survive a look at the settings. limitLength trims typed or pasted text that would push the
 * editable area past MaxEditableLength.
 */
#include "datatextdialog.h"

#include "data/textcodec.h"
#include "data/textlines.h"
#include "largetextview.h"
#include "prompts.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Two sheets, the front one offset: the copy picture of the button.
QIcon copyGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The back sheet and the front sheet, drawn in that order so the front one covers the back
    // one's corner.
    p.drawRect(1, 1, 8, 10);
    p.drawRect(6, 4, 8, 10);
    // Three text marks at y 7, 9 and 11, which lie inside the front sheet's outline.
    for (int y = 7; y <= 11; y += 2)
        p.drawLine(8, y, 12, y);
    return QIcon(pixmap);
}

} // namespace

DataTextDialog::DataTextDialog(Prompts& prompts, QString settingsFilePath, QWidget* parent)
    : QDialog(parent), prompts_(prompts), settingsFilePath_(std::move(settingsFilePath))
{
    setObjectName(QStringLiteral("Viewdata"));
    setWindowTitle(tr("View text"));
    resize(560, 420);

    sourceGroup = new QGroupBox(this);
    sourceGroup->setObjectName(QStringLiteral("RadioGroup1"));
    dataChoice = new QRadioButton(tr("Data"), sourceGroup);
    dataChoice->setObjectName(QStringLiteral("RadioGroup1Data"));
    iniChoice = new QRadioButton(tr("Ini file"), sourceGroup);
    iniChoice->setObjectName(QStringLiteral("RadioGroup1Ini"));
    dataChoice->setChecked(true);
    auto* radios = new QHBoxLayout(sourceGroup);
    radios->setContentsMargins(8, 4, 8, 4);
    radios->addWidget(dataChoice);
    radios->addWidget(iniChoice);
    choice_ = new QButtonGroup(this);
    // The group is exclusive, so switching between the ids 0 (Data) and 1 (Ini file) toggles two
    // buttons.
    choice_->addButton(dataChoice, 0);
    choice_->addButton(iniChoice, 1);

    copyButton = new QPushButton(this);
    copyButton->setObjectName(QStringLiteral("BitBtn1"));
    copyButton->setIcon(copyGlyph());
    copyButton->setFixedSize(25, 25);
    copyButton->setAutoDefault(false);
    copyButton->setToolTip(tr("Copy data to clipboard"));

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    textArea = new QPlainTextEdit(this);
    textArea->setObjectName(QStringLiteral("Memo1"));
    textArea->setFont(fixed);
    textArea->setLineWrapMode(QPlainTextEdit::NoWrap);
    textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The tab stop is TextLines::TabWidth spaces of the fixed font.
    textArea->setTabStopDistance(TextLines::TabWidth *
                                 QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')));
    longTextView = new LargeTextView(this);
    longTextView->setObjectName(QStringLiteral("Memo1ReadOnly"));
    longTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    longTextView->hide();
    TooLongNotice =
        new QLabel(tr("The text is too long to edit (more than %1 characters): it is shown read-only. "
                      "The copy button copies all of it.")
                       .arg(MaxEditableLength),
                   this);
    TooLongNotice->setObjectName(QStringLiteral("TooLongNotice"));
    TooLongNotice->setWordWrap(true);
    TooLongNotice->hide();

    closeButton = new QPushButton(tr("&Close"), this);
    closeButton->setObjectName(QStringLiteral("Button1"));
    closeButton->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(sourceGroup);
    top->addStretch(1);
    top->addWidget(copyButton, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(TooLongNotice);
    column->addWidget(textArea, 1);
    column->addWidget(longTextView, 1);
    column->addLayout(bottom);

    connect(choice_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // idToggled also fires for the button that loses its check; acting only on the checked one
        // runs sourceChosen once per switch.
        if (checked)
            sourceChosen();
    });
    connect(copyButton, &QPushButton::clicked, this, &DataTextDialog::copyToClipboard);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Only the number of characters added matters; removals never need trimming.
    connect(textArea->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { limitLength(position, added); });
}

void DataTextDialog::setDataText(QByteArray text)
{
    DataText = std::move(text);
    showText(DataText);
}

// Selecting "Data" from here runs the choice's handler only when the window
// was left on "Ini file"; it then shows DataText, the text just built.
void DataTextDialog::showData() { dataChoice->setChecked(true); }

void DataTextDialog::sourceChosen()
{
    if (dataChoice->isChecked()) {
        showText(DataText);
        return;
    }
    // The area's text is kept before anything else is shown, including the note and the failure
    // path below.
    DataText = areaText();
    QFile file(settingsFilePath_);
    if (!file.exists()) {
        // Nothing to show but where the settings will be: a read-only note.
        showText(tr("No settings file yet: the settings are written to %1 when the program closes.")
                     .arg(QDir::toNativeSeparators(settingsFilePath_))
                     .toUtf8());
        // This lasts only until the next showText, which makes the area editable again.
        textArea->setReadOnly(true);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_.error(tr("Error"),
                       tr("Cannot open file %1: %2")
                           .arg(QDir::toNativeSeparators(settingsFilePath_), file.errorString()));
        // The data stays in view, and the choice says so.
        dataChoice->setChecked(true);
        return;
    }
    QString text = textcodec::decode(file.readAll());
    // CRLF is turned into LF before lone CRs are, since doing it the other way round would turn
    // each CRLF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    showText(text.toUtf8());
}

void DataTextDialog::copyToClipboard()
{
    // Reads from whichever view showText made visible.
    QGuiApplication::clipboard()->setText(editable_ ? textArea->toPlainText()
                                                    : QString::fromUtf8(longTextView->lines().text()));
}

QByteArray DataTextDialog::areaText() const
{
    return editable_ ? textArea->toPlainText().toUtf8() : longTextView->lines().text();
}

void DataTextDialog::showText(const QByteArray& text)
{
    // A text of exactly MaxEditableLength characters still counts as editable.
    editable_ = utf16Length(text) <= MaxEditableLength;
    // Clears any read-only state that the no-settings note left behind.
    textArea->setReadOnly(false);
    if (editable_) {
        // The large view is emptied so it does not keep a second copy of the previous text.
        longTextView->setLines(TextLines());
        textArea->setPlainText(QString::fromUtf8(text));
    } else {
        textArea->clear();
        longTextView->setLines(TextLines(text));
    }
    textArea->setVisible(editable_);
    longTextView->setVisible(!editable_);
    TooLongNotice->setVisible(!editable_);
}

// Typing or pasting beyond the limit keeps only what still fits.
void DataTextDialog::limitLength(int position, int added)
{
    QTextDocument* doc = textArea->document();
    // characterCount includes the document's closing paragraph separator, hence the minus one.
    const qsizetype excess = doc->characterCount() - 1 - MaxEditableLength;
    // limiting_ stops the removal below from trimming again when it emits contentsChange itself.
    if (limiting_ || excess <= 0 || added <= 0)
        return;
    limiting_ = true;
    QTextCursor cursor(doc);
    // With a document already at the limit minus 2 and a paste of 5, excess is 3. The selection
    // then runs from position + 2 to position + 5, which keeps the first 2 pasted characters. The
    // min keeps the removal within the inserted text.
    cursor.setPosition(position + added - int(std::min<qsizetype>(excess, added)));
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    limiting_ = false;
}
