/*
 * Builds the "View text" dialog: a choice between the data text and the settings file, a copy
 * button, and two text areas of which only one shows at a time. Every text goes in through
 * showText, which measures it and puts it either in the editable QPlainTextEdit or, past
 * MaxEditableLength, in the read-only LargeTextView with the notice above it. editable_ records
 * which area was filled, and both areaText and the copy button read from that same area. Switching
 * to the settings file first stores the shown area back into DataText, so switching back brings
 * the user's edits back. limitLength runs on every change of the editable document and keeps typed
 * or pasted text within the limit.
 */
#include "viewdta.h"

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
    p.drawRect(1, 1, 8, 10);
    p.drawRect(6, 4, 8, 10);
    // Three short strokes at y 7, 9 and 11, inside the front sheet (x 6 to 14, y 4 to 14 with the
    // pen), stand for lines of text.
    for (int y = 7; y <= 11; y += 2)
        p.drawLine(8, y, 12, y);
    return QIcon(pixmap);
}

} // namespace

TViewdata::TViewdata(Prompts& prompts, QString settingsFilePath, QWidget* parent)
    : QDialog(parent), prompts_(prompts), settingsFilePath_(std::move(settingsFilePath))
{
    setObjectName(QStringLiteral("Viewdata"));
    setWindowTitle(tr("View text"));
    resize(560, 420);

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Data = new QRadioButton(tr("Data"), RadioGroup1);
    RadioGroup1Data->setObjectName(QStringLiteral("RadioGroup1Data"));
    RadioGroup1Ini = new QRadioButton(tr("Ini file"), RadioGroup1);
    RadioGroup1Ini->setObjectName(QStringLiteral("RadioGroup1Ini"));
    RadioGroup1Data->setChecked(true);
    auto* radios = new QHBoxLayout(RadioGroup1);
    radios->setContentsMargins(8, 4, 8, 4);
    radios->addWidget(RadioGroup1Data);
    radios->addWidget(RadioGroup1Ini);
    choice_ = new QButtonGroup(this);
    choice_->addButton(RadioGroup1Data, 0);
    choice_->addButton(RadioGroup1Ini, 1);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(copyGlyph());
    BitBtn1->setFixedSize(25, 25);
    BitBtn1->setAutoDefault(false);
    BitBtn1->setToolTip(tr("Copy data to clipboard"));

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(fixed);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stops are TabWidth spaces of the fixed font apart, the width in characters that
    // TextLines names, so a table laid out with tabs lines up in the editor.
    Memo1->setTabStopDistance(TextLines::TabWidth * QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')));
    Memo1ReadOnly = new LargeTextView(this);
    Memo1ReadOnly->setObjectName(QStringLiteral("Memo1ReadOnly"));
    Memo1ReadOnly->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1ReadOnly->hide();
    TooLongNotice =
        new QLabel(tr("The text is too long to edit (more than %1 characters): it is shown read-only. "
                      "The copy button copies all of it.")
                       .arg(MaxEditableLength),
                   this);
    TooLongNotice->setObjectName(QStringLiteral("TooLongNotice"));
    TooLongNotice->setWordWrap(true);
    TooLongNotice->hide();

    Button1 = new QPushButton(tr("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(RadioGroup1);
    top->addStretch(1);
    top->addWidget(BitBtn1, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(TooLongNotice);
    column->addWidget(Memo1, 1);
    column->addWidget(Memo1ReadOnly, 1);
    column->addLayout(bottom);

    // idToggled fires twice on a switch, once for the button turned off and once for the one
    // turned on; reacting only to checked runs RadioGroup1Click once per switch.
    connect(choice_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TViewdata::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { limitLength(position, added); });
}

void TViewdata::setDataText(QByteArray text)
{
    DataText = std::move(text);
    showText(DataText);
}

// Selecting "Data" from here runs the choice's handler only when the window
// was left on "Ini file"; it then shows DataText, the text just built.
void TViewdata::FormShow() { RadioGroup1Data->setChecked(true); }

void TViewdata::RadioGroup1Click()
{
    if (RadioGroup1Data->isChecked()) {
        showText(DataText);
        return;
    }
    // When the switch comes from "Data", the area still holds the data, so its edits are kept in
    // DataText before the settings file replaces them; switching back shows them again.
    DataText = areaText();
    QFile file(settingsFilePath_);
    if (!file.exists()) {
        // Nothing to show but where the settings will be: a read-only note.
        showText(tr("No settings file yet: the settings are written to %1 when the program closes.")
                     .arg(QDir::toNativeSeparators(settingsFilePath_))
                     .toUtf8());
        // Set after showText, which always clears read-only, so that the note cannot be edited;
        // the next showText makes the area editable again.
        Memo1->setReadOnly(true);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_.error(tr("Error"),
                       tr("Cannot open file %1: %2")
                           .arg(QDir::toNativeSeparators(settingsFilePath_), file.errorString()));
        // The data stays in view, and the choice says so.
        RadioGroup1Data->setChecked(true);
        return;
    }
    QString text = textcodec::decode(file.readAll());
    // CRLF is replaced before a lone CR; the other order would turn each CRLF into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    showText(text.toUtf8());
}

void TViewdata::BitBtn1Click()
{
    // Copies from whichever area showText filled, so a text over the limit is copied whole from
    // the read-only view's lines rather than from the emptied editor.
    QGuiApplication::clipboard()->setText(editable_ ? Memo1->toPlainText()
                                                    : QString::fromUtf8(Memo1ReadOnly->lines().text()));
}

QByteArray TViewdata::areaText() const
{
    return editable_ ? Memo1->toPlainText().toUtf8() : Memo1ReadOnly->lines().text();
}

void TViewdata::showText(const QByteArray& text)
{
    // A text of up to MaxEditableLength (5,000,000) goes to the editor; one character more sends
    // the whole text to the read-only view.
    editable_ = utf16Length(text) <= MaxEditableLength;
    // Cleared for every text, because the missing-settings note leaves the editor read-only.
    Memo1->setReadOnly(false);
    if (editable_) {
        // The unused area is emptied each time, so only one area holds the text.
        Memo1ReadOnly->setLines(TextLines());
        Memo1->setPlainText(QString::fromUtf8(text));
    } else {
        Memo1->clear();
        Memo1ReadOnly->setLines(TextLines(text));
    }
    Memo1->setVisible(editable_);
    Memo1ReadOnly->setVisible(!editable_);
    TooLongNotice->setVisible(!editable_);
}

// Typing or pasting beyond the limit keeps only what still fits.
void TViewdata::limitLength(int position, int added)
{
    QTextDocument* doc = Memo1->document();
    // characterCount includes the document's final paragraph separator, hence the 1 taken off: at
    // exactly 5,000,000 characters excess is 0.
    const qsizetype excess = doc->characterCount() - 1 - MaxEditableLength;
    // limiting_ stops the removal below, which itself changes the document, from trimming a second
    // time; deletions (added 0) never trim.
    if (limiting_ || excess <= 0 || added <= 0)
        return;
    limiting_ = true;
    QTextCursor cursor(doc);
    // Only the end of the insertion is cut. Example: 4,999,990 characters with 30 pasted at
    // position 100 gives excess 20, so positions 110 to 130 go and the first 10 pasted characters
    // stay. The min keeps the cut inside the inserted text.
    cursor.setPosition(position + added - int(std::min<qsizetype>(excess, added)));
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    limiting_ = false;
}
