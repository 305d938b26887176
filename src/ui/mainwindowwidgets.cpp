// Builds the main window's controls, menus and tool bar. Layout only: the
// behaviour is in mainwindow*.cpp.
#include "anchorlayout.h"
#include "core/currentprogram.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "data/documentfields.h"
#include "data/pemfile.h"
#include "graph/plotcanvas.h"
#include "mainwindowwidgets.h"

#include <algorithm>

#include <QMainWindow>
#include <QMenu>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Sizes the font in pixels rather than points, so the text matches the fixed pixel rectangles the
// controls below are placed in.
QFont arial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// A hint is "short|long": the short part is the tool tip, the long part (or
// the whole hint when it has no "|") goes to the status bar.
void setHint(QWidget* widget, const QString& hint)
{
    // Splits the hint at its first "|". For example, "New|Create a new file" gives the tool tip
    // "New" and the status tip "Create a new file"; a hint without "|" goes to both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The same split as the widget overload, for actions, which are not widgets and so need their own
// setter.
void setHint(QAction* action, const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Sets the object name and hands back the same pointer, so a control can be created, named and
// placed in one expression; findFieldControls later finds fields again by these names.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setFont(arial(12));
    return l;
}

// Every edit gets Arial at 12 pixels; the hint is optional because the time-axis edits are built
// without one.
QLineEdit* edit(QWidget* parent, const char* name, const QString& hint = {})
{
    auto* e = named(new QLineEdit(parent), name);
    e->setFont(arial(12));
    if (!hint.isEmpty())
        setHint(e, hint);
    // A text wider than the field (typed, or from a file) is shown from its
    // start while the field is not being edited, and whole in the tooltip.
    // Typed text (modified) keeps its cursor where the typing goes on.
    QObject::connect(e, &QLineEdit::textChanged, e, [e, hint](const QString& text) {
        // Moves the cursor to the start only for text set from code while the field has no focus:
        // setText clears the modified flag, so a file's long value is shown from its beginning,
        // while typed text keeps its cursor.
        if (!e->hasFocus() && !e->isModified())
            e->setCursorPosition(0);
        // The hint is captured by value, so the tooltip can be rebuilt from it on every change;
        // only the part before "|" is used, and an empty hint gives an empty prefix.
        const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
        // For example, a 57-pixel field leaves 47 pixels for the text before the whole text moves
        // into the tooltip.
        const int room = e->width() - 10; // the frame and the text margins
        // For example, a long period value gives the tooltip "Value of measurement period: "
        // followed by the text, while a fitting text brings back the plain short hint.
        if (e->fontMetrics().horizontalAdvance(text) > room)
            e->setToolTip(shortHint.isEmpty() ? text : shortHint + QStringLiteral(": ") + text);
        else
            e->setToolTip(shortHint);
    });
    return e;
}

// The number of rows is fixed by the array's size at compile time, and each name is added as
// Latin-1 text in array order, so a row's index is its position in the array.
template <std::size_t N>
QComboBox* list(QWidget* parent, const char* name, const std::array<const char*, N>& rows,
                const QString& hint = {})
{
    auto* c = named(new QComboBox(parent), name);
    c->setFont(arial(12));
    for (const char* row : rows)
        c->addItem(QString::fromLatin1(row));
    // Starts with no row chosen: currentIndex is -1 and currentText is empty until the document or
    // the user sets a row.
    c->setCurrentIndex(-1);
    if (!hint.isEmpty())
        setHint(c, hint);
    return c;
}

} // namespace

// The two limits are kept for insertFromMimeData, which checks a paste against them before
// anything is inserted.
TextMemo::TextMemo(qsizetype maxLineLength, qsizetype maxLines, QWidget* parent)
    : QPlainTextEdit(parent), maxLineLength_(maxLineLength), maxLines_(maxLines)
{}

// The text is measured before any of it reaches the document: its longest
// line (CR, LF or CR LF end a line) and the lines the memo would then hold.
ExamineState::AxisTexts MainWindowWidgets::axisTexts() const
{
    // The order is time min, time max, potential min, potential max; setAxisTexts reads the same
    // indices, so texts saved before a zoom come back into the same fields.
    return {timeMinEdit->text(), timeMaxEdit->text(), potentialMinEdit->text(), potentialMaxEdit->text()};
}

void MainWindowWidgets::setAxisTexts(const ExamineState::AxisTexts& texts)
{
    // Each setText fires the edit's textChanged, so the tooltip handler installed by edit() runs
    // once for each of the four fields.
    timeMinEdit->setText(texts[0]);
    timeMaxEdit->setText(texts[1]);
    potentialMinEdit->setText(texts[2]);
    potentialMaxEdit->setText(texts[3]);
}

AxisInput MainWindowWidgets::axisInput() const
{
    // A snapshot taken at call time: the four texts as typed, the unit rows (-1 when none is
    // chosen) and the canvas size in pixels.
    AxisInput input;
    input.timeMinText = timeMinEdit->text();
    input.timeMaxText = timeMaxEdit->text();
    input.timeUnitRow = timeUnitBox->currentIndex();
    input.potMinText = potentialMinEdit->text();
    input.potMaxText = potentialMaxEdit->text();
    input.potUnitRow = potentialUnitBox->currentIndex();
    input.width = plotCanvas->width();
    input.height = plotCanvas->height();
    return input;
}

QString TextMemo::programRefusal() const
{
    // The line count is checked first, then the length of each line; only the first problem found
    // is reported, and an empty string means the program passes both limits.
    if (const int lines = blockCount(); lines > ProgramLineLimit)
        return QObject::tr("The current program has %1 lines, more than the %2 a program may have. Repeat "
                           "... End runs lines many times over.")
            .arg(numtext::intText(lines), numtext::intText(ProgramLineLimit));
    int number = 1;
    // Line numbers start at 1. A block's length includes its separator, so length() - 1 is the
    // number of characters: "Level 100,10" has a block length of 13 and counts as 12.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++number)
        if (block.length() - 1 > ProgramLineLength)
            return programLineError(number, block.text().left(200), programLineTooLong(block.length() - 1));
    return {};
}

QStringList TextMemo::lines() const
{
    const QString text = toPlainText();
    // An empty memo gives no lines at all, where split would give a list holding one empty string.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// The inverse of lines(): the lines are joined with LF, and an empty list gives an empty memo.
void TextMemo::setLines(const QStringList& lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void TextMemo::insertFromMimeData(const QMimeData* source)
{
    // The whole paste is refused rather than cut short; data without text skips the check and goes
    // straight to the standard insertion.
    if (source && source->hasText()) {
        const QString text = source->text();
        qsizetype longest = 0, start = 0, breaks = 0;
        // The loop runs to i == size, so the last line, which has no break after it, is measured
        // too.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                continue;
            // i - start is the length of the line just ended. In CR LF, the LF finds start just
            // after the CR, so the empty gap it measures never raises the longest length.
            longest = std::max(longest, i - start);
            // An LF right after a CR is not counted, so CR LF counts as one break. For example,
            // "ab\r\ncd\n" gives breaks 2 and longest 2.
            if (i < text.size() &&
                !(text[i] == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r')))
                ++breaks;
            start = i + 1;
        }
        QString why;
        // The line length is checked before the line count, so a paste that breaks both limits
        // reports only the long line.
        if (longest > maxLineLength_)
            why = QObject::tr("Nothing was pasted: it holds a line of %1 characters, and a line here may "
                              "have %2 at most.")
                      .arg(numtext::intText(longest), numtext::intText(maxLineLength_));
        else if (document()->blockCount() + breaks > maxLines_)
            why = QObject::tr("Nothing was pasted: the text would then have %1 lines, and it may have %2 "
                              "at most.")
                      .arg(numtext::intText(document()->blockCount() + breaks), numtext::intText(maxLines_));
        // The paste is dropped whenever there is a reason, whether or not a refused callback is
        // set to report it.
        if (!why.isEmpty()) {
            if (refused)
                refused(why);
            return;
        }
    }
    // Text within both limits, and any source without text, is inserted by the standard
    // QPlainTextEdit handling.
    QPlainTextEdit::insertFromMimeData(source);
}

QSize StatusNote::minimumSizeHint() const
{
    // The width of two ellipsis characters lets a layout squeeze the note almost to nothing, while
    // its height stays what QLabel asks for.
    return {fontMetrics().horizontalAdvance(QStringLiteral("……")), QLabel::minimumSizeHint().height()};
}

void StatusNote::paintEvent(QPaintEvent* event)
{
    // The room for the text is the contents rectangle inset by the label's margin on every side.
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Text that fits is painted by QLabel as usual; only text that does not fit is drawn here, cut
    // at the right with "…" and keeping the label's alignment.
    if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

namespace {

// With no wrapping, each line of text stays a single block, which is what programRefusal and the
// paste check count; both memos take ProgramLineLimit as their line limit.
TextMemo* memo(QWidget* parent, const char* name, const QString& hint, qsizetype maxLineLength)
{
    auto* m = named(new TextMemo(maxLineLength, ProgramLineLimit, parent), name);
    m->setFont(arial(11));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHint(m, hint);
    return m;
}

// A status panel: a text too long for it ends in "…", and its tooltip then
// holds the whole text after the panel's hint.
class StatusPanel : public QLabel {
public:
    // The hint is kept apart from the tooltip because paintEvent rewrites the tooltip from the
    // hint and the current text.
    StatusPanel(const QString& hint, QWidget* parent) : QLabel(parent), hint_(hint) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString whole = text();
        // Only the indent is taken off, on the left and on the right; statusPanel sets it to 3.
        const QRect room = contentsRect().adjusted(indent(), 0, -indent(), 0);
        const bool cut = fontMetrics().horizontalAdvance(whole) > room.width();
        const QString tip = cut ? hint_ + QStringLiteral(": ") + whole : hint_;
        // paintEvent runs often, so the tooltip is set only when it actually changes.
        if (toolTip() != tip)
            setToolTip(tip);
        if (!cut) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // QLabel::paintEvent is skipped on this path, so the sunken frame has to be drawn here or
        // it would be missing.
        drawFrame(&painter);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, int(alignment()),
                         fontMetrics().elidedText(whole, Qt::ElideRight, room.width()));
    }

private:
    QString hint_;
};

QLabel* statusPanel(QWidget* parent, const char* name, const QString& hint)
{
    // The pointer is returned as a QLabel, but the object is a StatusPanel, so the cutting and
    // tooltip behaviour still apply.
    auto* p = named(new StatusPanel(hint, parent), name);
    p->setFont(arial(12));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setIndent(3);
    // This gives the panel its first tooltip; the first paint then replaces it with the hint alone
    // or the hint followed by the whole text.
    setHint(p, hint);
    return p;
}

// Small tool bar pictures drawn here, so the program needs no image files.
QIcon glyph(const char* kind)
{
    // 16 × 16 pixels, matching the icon size set on the tool bar, on a transparent background.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QString k = QString::fromLatin1(kind);
    p.setPen(QPen(Qt::black, 1));
    // A kind that matches none of these names gives a blank, transparent icon.
    if (k == QLatin1String("new")) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
    } else if (k == QLatin1String("open")) {
        p.setBrush(QColor(230, 200, 90));
        p.drawPolygon(QPolygon({{1, 4}, {6, 4}, {7, 6}, {14, 6}, {14, 13}, {1, 13}}));
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygon({{3, 8}, {15, 8}, {13, 13}, {1, 13}}));
    } else if (k == QLatin1String("save")) {
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 9, 7, 5);
    } else if (k == QLatin1String("cut")) {
        p.setBrush(Qt::NoBrush);
        p.drawLine(5, 1, 10, 10);
        p.drawLine(10, 1, 5, 10);
        p.drawEllipse(2, 10, 4, 4);
        p.drawEllipse(9, 10, 4, 4);
    } else if (k == QLatin1String("copy")) {
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 8, 10);
        p.drawRect(6, 4, 8, 10);
    } else if (k == QLatin1String("paste")) {
        p.setBrush(QColor(190, 150, 90));
        p.drawRect(2, 2, 10, 12);
        p.setBrush(Qt::white);
        p.drawRect(6, 6, 8, 9);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(5, 1, 4, 2);
    } else if (k == QLatin1String("print")) {
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 13, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 4);
    }
    return QIcon(pixmap);
}

} // namespace

// Options: how the slope analysis places τ (radio items in TransitionMethod
// order), then the results window.
void MainWindowWidgets::addTransitionMethodItems(QMainWindow& window)
{
    struct Item {
        const char* name;
        QString text;
        QString hint;
    };
    // Item i is stored in transitionMethodItems[i], so the order of these rows is what ties each
    // menu item to its TransitionMethod value.
    const std::array<Item, TransitionMethodCount> items{{
        {"transitionSteepest", QObject::tr("τ at the st&eepest point"),
         QObject::tr("Slope analysis: τ where the potential rises most steeply (the inflection)")},
        {"transitionTangents", QObject::tr("τ by &tangents"),
         QObject::tr(
             "Slope analysis: τ where the plateau line meets the tangent at the steepest point (the foot)")},
        {"transitionHalfHeight", QObject::tr("τ at &half height"),
         QObject::tr("Slope analysis: τ where the potential is halfway between the plateaus before and after "
                     "the rise")},
    }};
    optionsMenu->addSeparator();
    auto* group = new QActionGroup(&window);
    // In an exclusive group, checking one item unchecks the others; none is checked here, so the
    // choice is set elsewhere.
    group->setExclusive(true);
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* a = optionsMenu->addAction(items[i].text);
        a->setObjectName(QLatin1String(items[i].name));
        a->setStatusTip(items[i].hint);
        a->setCheckable(true);
        group->addAction(a);
        transitionMethodItems[i] = a;
    }
    optionsMenu->addSeparator();
    analysisResultsAction = optionsMenu->addAction(QObject::tr("Analysis &results..."));
    analysisResultsAction->setObjectName(QStringLiteral("AnalysisResults1"));
    analysisResultsAction->setStatusTip(QObject::tr(
        "The whole result of the analysis in a window: every transition and the wave's diagnostics"));
}

void MainWindowWidgets::build(QMainWindow& window)
{
    // Actions come first because buildActions also builds the menus and tool bar that use them;
    // findFieldControls comes last because it looks up, by object name, the controls that
    // buildControls creates.
    buildActions(window);
    buildControls(window);
    findFieldControls(window);
}

void MainWindowWidgets::findFieldControls(QMainWindow& window)
{
    // fieldControls_[i] belongs to DocumentFields[i]; each entry records whether its control is an
    // edit or a list.
    for (std::size_t i = 0; i < DocumentFields.size(); ++i) {
        QWidget* control = window.findChild<QWidget*>(QString(DocumentFields[i].control));
        FieldControl& c = fieldControls_[i];
        c.edit = qobject_cast<QLineEdit*>(control);
        c.list = qobject_cast<QComboBox*>(control);
        // A name in DocumentFields that matches no edit or list built here ends the program at
        // start-up, before any field is read.
        if (!c.edit && !c.list)
            qFatal("No edit or list named %s", DocumentFields[i].control.data());
    }
}

MeasurementFieldTexts MainWindowWidgets::fieldTexts() const
{
    MeasurementFieldTexts texts;
    for (std::size_t i = 0; i < DocumentFields.size(); ++i) {
        const FieldControl& c = fieldControls_[i];
        // A pointer to member picks which member of MeasurementFieldTexts receives the text; a
        // list gives its current text, which is empty when no row is chosen.
        texts.*DocumentFields[i].text = c.edit ? c.edit->text() : c.list->currentText();
    }
    return texts;
}

// Setting an edit runs its change handling as typing would; a unit text
// selects the row with exactly that text, and no match leaves the selection
// as it was (selecting from code runs no change handler).
void MainWindowWidgets::setFieldText(const DocumentField& field, const QString& text)
{
    // The index comes from pointer arithmetic, so the field passed in must be an element of
    // DocumentFields itself and not a copy.
    const FieldControl& c = fieldControls_[std::size_t(&field - DocumentFields.data())];
    if (c.edit) {
        c.edit->setText(text);
        return;
    }
    // The match is exact and case-sensitive, so a unit differing only in case leaves the selection
    // unchanged.
    const int row = c.list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        c.list->setCurrentIndex(row);
}

void MainWindowWidgets::buildActions(QMainWindow& window)
{
    // The category is stored as the dynamic property "category"; an empty hint or shortcut leaves
    // the action's defaults in place.
    auto action = [&window](const char* name, const QString& category, const QString& caption,
                            const QString& hint, const QKeySequence& shortcut) {
        auto* a = named(new QAction(caption, &window), name);
        a->setProperty("category", category);
        if (!hint.isEmpty())
            setHint(a, hint);
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        return a;
    };
    const QString file = QStringLiteral("File");
    const QString editCategory = QStringLiteral("Edit");
    newAction = action("FileNew1", file, QObject::tr("&New"), QObject::tr("New|Create a new file"),
                       QKeySequence(Qt::CTRL | Qt::Key_N));
    openAction = action("FileOpen1", file, QObject::tr("&Open"), QObject::tr("Open|Open a file"),
                        QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction = action("FileSave1", file, QObject::tr("&Save"), QObject::tr("Save|Save current file"),
                        QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction = action("FileSaveAs1", file, QObject::tr("Save &As..."),
                          QObject::tr("Save As|Save current file with different name"), {});
    exportGraphAction = action("ExportGraph1", file, QObject::tr("Export &graph..."),
                               QObject::tr("Export graph|Save the graph as a PNG or SVG image"), {});
    sandPlotAction =
        action("SandPlot1", file, QObject::tr("Sand p&lot..."),
               QObject::tr("Sand plot|Transition times of several measurements against their currents"), {});
    exitAction = action("FileExit1", file, QObject::tr("E&xit"), QObject::tr("Exit|Exit application"),
                        QKeySequence(Qt::CTRL | Qt::Key_Q));
    cutAction = action("EditCut1", editCategory, QObject::tr("Cu&t"),
                       QObject::tr("Cut|Cuts the selection and puts it on the Clipboard"),
                       QKeySequence(Qt::CTRL | Qt::Key_X));
    copyAction = action("EditCopy1", editCategory, QObject::tr("&Copy"),
                        QObject::tr("Copy|Copies the selection and puts it on the Clipboard"),
                        QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteAction = action("EditPaste1", editCategory, QObject::tr("&Paste"),
                         QObject::tr("Paste|Inserts Clipboard contents"), QKeySequence(Qt::CTRL | Qt::Key_V));
    aboutAction =
        action("HelpAbout1", QStringLiteral("Help"), QObject::tr("&About..."),
               QObject::tr("About|Displays program information, version number, and copyright"), {});
    newAction->setIcon(glyph("new"));
    openAction->setIcon(glyph("open"));
    saveAction->setIcon(glyph("save"));
    cutAction->setIcon(glyph("cut"));
    copyAction->setIcon(glyph("copy"));
    pasteAction->setIcon(glyph("paste"));

    // These actions get an empty category and, apart from Print, no hint.
    printerSetupAction = action("Printersetup1", {}, QObject::tr("Pri&nter setup"), {}, {});
    printAction = action("Print1", {}, QObject::tr("&Print"), {}, QKeySequence(Qt::CTRL | Qt::Key_P));
    printToolAction = action("ToolButton8", {}, QObject::tr("Print"),
                             QObject::tr("Printing of report from measurements"), {});
    printToolAction->setIcon(glyph("print"));
    viewDataTextAction = action("Viewdatatext1", {}, QObject::tr("&View data text"), {}, {});
    runAction = action("Run1", {}, QObject::tr("&Run"), {}, {});
    stopAction = action("Stop1", {}, QObject::tr("&Stop"), {}, QKeySequence(Qt::Key_Escape));
    // Stop starts disabled, like the Stop button, because no run is in progress at start-up.
    stopAction->setEnabled(false);
    stopAtAxisEndAction = action("StopIfMaxTime", {}, QObject::tr("&Stop if max time"), {}, {});
    // A checkable option that starts unchecked.
    stopAtAxisEndAction->setCheckable(true);
    slopeAnalysisAction = action("Slopeanalysis1", {}, QObject::tr("S&lope analysis"), {}, {});
    conductanceAnalysisAction =
        action("Conductanceanalysis1", {}, QObject::tr("&Conductance analysis"), {}, {});
    conductanceGraphAction = action("Conductancegraph1", {}, QObject::tr("Conductance &graph"), {}, {});
    // One of the three is always chosen: an exclusive group, shown as radio items.
    auto* analysisChoice = new QActionGroup(&window);
    analysisChoice->setExclusive(true);
    for (QAction* a : {slopeAnalysisAction, conductanceAnalysisAction, conductanceGraphAction}) {
        a->setCheckable(true);
        analysisChoice->addAction(a);
    }
    // The three analysis actions above are added to the Options menu by buildMenus in this same
    // order.
    graphSetupAction = action("Graphsetup1", {}, QObject::tr("&Graph setup"), {}, {});
    hardwareSetupAction = action("Hardwaresetup1", {}, QObject::tr("&Hardware setup"), {}, {});
    calibrationAction = action("Calibration1", {}, QObject::tr("&Calibration"), {}, {});
    helpIndexAction = action("Helpindex1", {}, QObject::tr("&Help index"), {}, QKeySequence(Qt::Key_F1));
    buildMenus(window);
    buildToolBar(window);
}

// The menu bar, its menus in the order of the original program.
void MainWindowWidgets::buildMenus(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // A menu's hint goes to the status tip of the action that opens it.
    auto menu = [bar](const char* name, const QString& caption, const QString& hint) {
        QMenu* m = named(bar->addMenu(caption), name);
        if (!hint.isEmpty())
            m->menuAction()->setStatusTip(hint);
        return m;
    };
    fileMenu = menu("File1", QObject::tr("&File"), QObject::tr("File related commands"));
    fileMenu->addActions({newAction, openAction});
    recentFilesMenu = named(fileMenu->addMenu(QObject::tr("&Recent files")), "Recentfiles1");
    // The submenu and the action that opens it both get the name "Recentfiles1".
    recentFilesMenu->menuAction()->setObjectName(QStringLiteral("Recentfiles1"));
    // The submenu starts disabled.
    recentFilesMenu->setEnabled(false);
    fileMenu->addActions({saveAction, saveAsAction, exportGraphAction, sandPlotAction});
    fileMenu->addSeparator();
    fileMenu->addActions({printerSetupAction, printAction});
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);
    editMenu = menu("Edit1", QObject::tr("&Edit"), QObject::tr("Edit commands"));
    editMenu->addActions({cutAction, copyAction, pasteAction});
    editMenu->addSeparator();
    editMenu->addAction(viewDataTextAction);
    workMenu = menu("Work1", QObject::tr("&Work"), {});
    workMenu->addActions({runAction, stopAction});
    optionsMenu = menu("Options1", QObject::tr("&Options"), {});
    optionsMenu->addAction(stopAtAxisEndAction);
    optionsMenu->addSeparator();
    optionsMenu->addActions({slopeAnalysisAction, conductanceAnalysisAction, conductanceGraphAction});
    // Runs after the analysis items, so the transition methods come after them in the Options
    // menu, between separators.
    addTransitionMethodItems(window);
    setupMenu = menu("Setup1", QObject::tr("Se&tup"), {});
    setupMenu->addActions({graphSetupAction, hardwareSetupAction, calibrationAction});
    helpMenu = menu("Help1", QObject::tr("&Help"), QObject::tr("Help topics"));
    helpMenu->addActions({helpIndexAction, aboutAction});
}

// The tool bar: the file and edit glyphs, Print, then Run and Stop.
void MainWindowWidgets::buildToolBar(QMainWindow& window)
{
    toolBar = named(new QToolBar(&window), "ToolBar1");
    // The tool bar is fixed in place: it cannot be moved or floated.
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setFixedHeight(30);
    toolBar->setIconSize(QSize(16, 16));
    // A right click on the tool bar shows no context menu.
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->addActions({newAction, openAction, saveAction});
    toolBar->addSeparator();
    toolBar->addActions({cutAction, copyAction, pasteAction});
    toolBar->addSeparator();
    toolBar->addAction(printToolAction);
    // A fixed 33-pixel empty widget that separates Print from the Run and Stop buttons.
    auto* gap = named(new QWidget(toolBar), "ToolButton9");
    gap->setFixedWidth(33);
    toolBar->addWidget(gap);
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = named(new QPushButton(caption, toolBar), name);
        b->setFixedSize(75, 22);
        // The window's 13-pixel design font: a larger system font would not
        // fit the designed 22 pixels.
        QFont font = b->font();
        font.setPixelSize(13);
        b->setFont(font);
        // With TabFocus, clicking Run or Stop does not take the focus away from the field being
        // edited; only Tab reaches the buttons.
        b->setFocusPolicy(Qt::TabFocus);
        setHint(b, hint);
        return b;
    };
    runButton = button("BitBtn1", QObject::tr("&Run"), QObject::tr("Start of measurement"));
    runButton->setIcon(window.style()->standardIcon(QStyle::SP_MediaPlay));
    stopButton = button("BitBtn3", QObject::tr("&Stop"), QObject::tr("Stop of measurement"));
    stopButton->setIcon(window.style()->standardIcon(QStyle::SP_MediaStop));
    // Disabled at start-up, like stopAction, because nothing is running.
    stopButton->setEnabled(false);
    toolBar->addWidget(runButton);
    toolBar->addSeparator();
    toolBar->addWidget(stopButton);
    window.addToolBar(Qt::TopToolBarArea, toolBar);
}

void MainWindowWidgets::buildParameterPanel(QWidget* central)
{
    // Left panel, 193 wide: four groups, the third growing with the height.
    auto* left = new AnchoredPanel(QSize(193, 425), central);
    parameterPanel = named(left, "Panel1");
    parameterPanel->setFixedWidth(193);
    auto group = [](QWidget* parent, const char* name, QSize size) {
        return named(new AnchoredGroupBox(size, parent), name);
    };
    // The four groups share the panel's 185-pixel inner width; their heights, 65 + 97 + 190 + 62,
    // fill the 425-pixel design height with the gaps between them.
    auto* g1 = group(left, "GroupBox1", QSize(185, 65));
    auto* g2 = group(left, "GroupBox2", QSize(185, 97));
    auto* g3 = group(left, "GroupBox3", QSize(185, 190));
    auto* g4 = group(left, "GroupBox4", QSize(185, 62));
    periodGroup = g1;
    axesGroup = g2;
    currentGroup = g3;
    modeGroup = g4;
    left->anchors().add(g1, QRect(4, 2, 185, 65), AnchorLeft | AnchorTop);
    left->anchors().add(g2, QRect(4, 68, 185, 97), AnchorLeft | AnchorTop);
    // Anchored at both the top and the bottom, this group stretches when the panel grows taller.
    left->anchors().add(g3, QRect(4, 166, 185, 190), AnchorLeft | AnchorTop | AnchorBottom);
    // Anchored only at the bottom, the working-mode group moves down with the bottom edge instead
    // of stretching.
    left->anchors().add(g4, QRect(4, 359, 185, 62), AnchorLeft | AnchorBottom);

    const int lt = AnchorLeft | AnchorTop;
    // These rectangles are relative to the group, with the label, value and unit list side by side
    // in each row.
    periodLabel = g1->anchors().add(label(g1, "Label1", QObject::tr("Period")), QRect(8, 14, 58, 15), lt);
    periodEdit = g1->anchors().add(edit(g1, "Edit6", QObject::tr("Value of measurement period")),
                                   QRect(68, 10, 57, 23), lt);
    periodUnitBox = g1->anchors().add(
        list(g1, "ComboBox3", mobrix::PeriodUnitNames, QObject::tr("Units of measurement period")),
        QRect(128, 10, 49, 23), lt);
    dampingLabel = g1->anchors().add(label(g1, "Label2", QObject::tr("Damping")), QRect(8, 40, 58, 15), lt);
    dampingEdit = g1->anchors().add(edit(g1, "Edit7", QObject::tr("Value of noise damping")),
                                    QRect(68, 36, 57, 23), lt);
    dampingUnitBox = g1->anchors().add(
        list(g1, "ComboBox4", mobrix::DampingUnitNames, QObject::tr("Units of noise damping")),
        QRect(128, 36, 49, 23), lt);

    potentialAxisLabel =
        g2->anchors().add(label(g2, "Label3", QObject::tr("Potential axis")), QRect(8, 6, 120, 15), lt);
    potentialMinEdit = g2->anchors().add(edit(g2, "Edit2", QObject::tr("Minimum value on signal axis")),
                                         QRect(8, 22, 57, 23), lt);
    potentialMaxEdit = g2->anchors().add(edit(g2, "Edit3", QObject::tr("Maximum value on signal axis")),
                                         QRect(68, 22, 57, 23), lt);
    potentialUnitBox = g2->anchors().add(
        list(g2, "ComboBox1", mobrix::PotentialUnitNames, QObject::tr("Units of signal axis")),
        QRect(128, 22, 49, 23), lt);
    timeAxisLabel =
        g2->anchors().add(label(g2, "Label4", QObject::tr("Time axis")), QRect(8, 52, 120, 15), lt);
    // Unlike the potential edits, the time edits get no hint.
    timeMinEdit = g2->anchors().add(edit(g2, "Edit4"), QRect(8, 68, 57, 23), lt);
    timeMaxEdit = g2->anchors().add(edit(g2, "Edit5"), QRect(68, 68, 57, 23), lt);
    timeUnitBox = g2->anchors().add(list(g2, "ComboBox2", mobrix::TimeUnitNames), QRect(128, 68, 49, 23), lt);

    currentLabel = g3->anchors().add(label(g3, "Label10", QObject::tr("Current")), QRect(8, 14, 58, 15), lt);
    currentEdit = g3->anchors().add(
        edit(g3, "Edit8", QObject::tr("If this window is empty then the current program is active")),
        QRect(68, 10, 57, 23), lt);
    currentUnitBox =
        g3->anchors().add(list(g3, "ComboBox6", mobrix::CurrentUnitNames), QRect(128, 10, 49, 23), lt);
    programMemo = memo(g3, "Memo2",
                       QObject::tr("Current program. Commands: Level current,time, Linear start,end,speed, "
                                   "Close time, Open time"),
                       ProgramLineLength);
    // The program memo starts with this one-line program.
    programMemo->setPlainText(QStringLiteral("Level 100,10"));
    // Anchored at both the top and the bottom of its group, the memo takes every pixel the group
    // gains in height.
    g3->anchors().add(programMemo, QRect(8, 38, 169, 144), AnchorLeft | AnchorTop | AnchorBottom);

    modeLabel =
        g4->anchors().add(label(g4, "Label11", QObject::tr("Working mode")), QRect(8, 8, 120, 15), lt);
    // The working-mode list is wider than the unit lists, at 160 pixels.
    modeBox = g4->anchors().add(
        list(g4, "ComboBox5", mobrix::WorkingModeNames, QObject::tr("Selection of the input of signal ")),
        QRect(12, 26, 160, 23), lt);
}

// The status row: each panel at least its design width, wider where the
// font needs it for the longest text of its kind (ten million points, a
// million seconds, a signed potential with three decimals), the analysis
// result taking the rest of the row.
void MainWindowWidgets::buildStatusRow(QWidget* right, AnchorLayout& a, QWidget* central)
{
    const int lt = AnchorLeft | AnchorTop;
    runStatusPanel = statusPanel(right, "Panel5", QObject::tr("Current status of the program"));
    timePanel = statusPanel(right, "Panel6", QObject::tr("Time"));
    currentPanel = statusPanel(right, "Panel7", QObject::tr("Current"));
    potentialPanel = statusPanel(right, "Panel8", QObject::tr("Potential"));
    pointCountPanel = statusPanel(right, "Panel3", QObject::tr("Number of point"));
    analysisPanel = statusPanel(right, "Panel4", QObject::tr("Displaying analysis result"));
    {
        // Widths are measured with the same Arial 12 that statusPanel gives the panels.
        const QFontMetrics metrics(arial(12));
        const struct {
            QLabel* panel;
            int design;
            const char* longest;
        } row[] = {{runStatusPanel, 89, "Measuring"},
                   {timePanel, 73, "1000000.0 s"},
                   {currentPanel, 73, "-100.0 mA"},
                   {potentialPanel, 73, "-1000.000 mV"},
                   {pointCountPanel, 41, "10000000"}};
        int left = 8;
        for (const auto& p : row) {
            // Each panel is as wide as its design width or its longest text plus 12 pixels,
            // whichever is larger. For example, if "Measuring" measures 80 pixels, the panel
            // becomes 92 instead of 89.
            const int width = std::max(p.design, metrics.horizontalAdvance(QLatin1String(p.longest)) + 12);
            a.add(p.panel, QRect(left, 8, width, 22), lt);
            // There is a 7-pixel gap between panels. At the design widths, left ends at 8 + 96 + 3
            // × 80 + 48 = 392.
            left += width + 7;
        }
        // Anchored at the right, the analysis panel stretches with the window. With left at 392 it
        // is max(40, 534 − 392) = 142 pixels wide, and never narrower than 40.
        a.add(analysisPanel, QRect(left, 8, std::max(40, 534 - left), 22), lt | AnchorRight);
        // Narrower, the analysis result would have no room; lower, the graph
        // and the program memo would be too small to use: below that, the
        // content scrolls. The left panel's memo keeps 48 of its 144 pixels
        // (three lines), the plot 120 of its 273.
        central->setMinimumSize(193 + std::max(left + 40 + 5, 300), 425 - (144 - 48));
    }
}

void MainWindowWidgets::buildGraphPanel(QWidget* central)
{
    // Right panel, designed 539 × 425: status panels, the plot in its frame, axis labels, description.
    auto* right = new AnchoredPanel(QSize(539, 425), central);
    graphPanel = named(right, "Panel2");
    AnchorLayout& a = right->anchors();
    const int lt = AnchorLeft | AnchorTop;
    buildStatusRow(right, a, central);

    const int all = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
    // The frame spans the plot area with margins on every side; the plot sits inside it at 64,56,
    // and the space between holds the axis labels and titles.
    graphFrame = a.add(named(new PaintBox(right), "PaintBox1"), QRect(8, 40, 523, 313), all);
    plotCanvas = named(new PlotCanvas(right), "PaintBox2");
    setHint(plotCanvas, QObject::tr("Graphic presentation of the signal"));
    plotCanvas->setFocusPolicy(Qt::ClickFocus); // Edit, Copy then copies the graph
    // Anchored on all four sides, the plot grows and shrinks with the panel, so its pixel size, as
    // read by axisInput, follows the window.
    a.add(plotCanvas, QRect(64, 56, 451, 273), all);

    auto axisLabel = [&](const char* name, QRect rect, int anchors, Qt::Alignment align) {
        // Axis labels start empty, apart from the zero mark, and get their texts elsewhere.
        QLabel* l = label(right, name, QString());
        l->setAlignment(align | Qt::AlignVCenter);
        a.add(l, rect, anchors);
        return l;
    };
    // The axis labels keep their aligned edge (right edge 54 and 513, left
    // edge 64) and have room for long texts such as zoomed ends.
    potentialMaxLabel = axisLabel("Label5", QRect(2, 48, 52, 15), lt, Qt::AlignRight);
    potentialMinLabel = axisLabel("Label6", QRect(2, 321, 52, 15), AnchorLeft | AnchorBottom, Qt::AlignRight);
    timeMinLabel = axisLabel("Label7", QRect(64, 333, 120, 15), AnchorLeft | AnchorBottom, Qt::AlignLeft);
    timeMaxLabel = axisLabel("Label8", QRect(413, 333, 100, 15), AnchorRight | AnchorBottom, Qt::AlignRight);
    // The zero mark is a 7-pixel label at a fixed height beside the plot.
    zeroLabel = axisLabel("Label9", QRect(48, 208, 7, 15), lt, Qt::AlignLeft);
    zeroLabel->setText(QStringLiteral("0"));
    // The axes' quantities and units, in the strip above the plot.
    potentialTitle = axisLabel("PotentialTitle", QRect(64, 41, 200, 15), lt, Qt::AlignLeft);
    timeTitle = axisLabel("TimeTitle", QRect(315, 41, 200, 15), AnchorRight | AnchorTop, Qt::AlignRight);
    for (QLabel* l : {potentialMaxLabel, potentialMinLabel, timeMinLabel, timeMaxLabel, zeroLabel,
                      potentialTitle, timeTitle}) {
        // Without a background fill, the labels over the frame leave its painting visible; raise
        // puts each one above its siblings, among them the frame it overlaps.
        l->setAutoFillBackground(false);
        l->raise();
    }

    // The description memo limits its line length to PemMaxTextLineLength and its line count to
    // ProgramLineLimit, and it stretches in width along the panel's bottom.
    descriptionMemo =
        a.add(memo(right, "Memo1", QObject::tr("Description of the experiment"), PemMaxTextLineLength),
              QRect(8, 360, 524, 57), AnchorLeft | AnchorRight | AnchorBottom);
}

void MainWindowWidgets::buildControls(QMainWindow& window)
{
    window.setWindowTitle(QStringLiteral("Stepvane"));
    window.setObjectName(QStringLiteral("SDIAppForm"));

    // Everything between the tool bar and the status bar scrolls once the
    // window is smaller than its controls need (a small screen, a large
    // scale): every control stays within reach.
    contentScroll = named(new QScrollArea(&window), "ContentScroll");
    contentScroll->setFrameShape(QFrame::NoFrame);
    // With widgetResizable set, the content fills the area whenever there is room and scrolls only
    // below the minimum size set in buildStatusRow.
    contentScroll->setWidgetResizable(true);
    contentScroll->setFocusPolicy(Qt::NoFocus); // the fields take the focus, from the first on
    auto* central = named(new QWidget(contentScroll), "Content");
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The panels are built before they are added to the row, because buildStatusRow already sets
    // the content's minimum size.
    buildParameterPanel(central);
    buildGraphPanel(central);

    row->addWidget(parameterPanel);
    // A stretch factor of 1 gives all extra width to the graph panel, while the parameter panel
    // keeps its fixed 193 pixels.
    row->addWidget(graphPanel, 1);
    contentScroll->setWidget(central);
    window.setCentralWidget(contentScroll);

    QStatusBar* bar = window.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // The status bar has a fixed height of 19 pixels and is never narrower than 420.
    bar->setFixedHeight(19);
    bar->setMinimumWidth(420);

    refreshTimer = named(new QTimer(&window), "Timer1");
    // Every 40 ms while the timer runs, which makes about 25 refreshes a second.
    refreshTimer->setInterval(40); // the run's refresh: what the acquisition measured, drawn
    redrawTimer = named(new QTimer(&window), "Timer2");
    redrawTimer->setInterval(100);
    // As a single shot, the redraw timer fires once, 100 ms after its latest start.
    redrawTimer->setSingleShot(true);

    window.move(60, 105);
    // The design size on opening; only the minimum height is fixed here, taken from
    // MainWindowDesignMinimum.
    window.resize(759, 525);
    window.setMinimumHeight(MainWindowDesignMinimum.height());
}
