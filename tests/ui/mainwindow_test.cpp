/*
 * Checks the main window against its design through Qt Test data-driven slots, where each `_data`
 * slot adds named rows that the matching slot reads with QFETCH or QTEST. Every slot reaches the
 * window through the WindowTest fixture `fx`, and `find` looks up its widgets by object name. The
 * slots compare class names, geometry at design size, status tips, combo rows, fonts, actions,
 * menus and toolbar order. They also drive `fitWindow` over a grid of screens and scales, and
 * check text elision with tooltips, resize stretching and how the current field is parsed. The
 * help and About commands are checked through the fixture's scripted platform and prompts.
 */
#include "testmain.h"

#include "graph/plotcanvas.h"
#include "support/windowtest.h"
#include "data/programsettings.h"
#include "ui/aboutbox.h"
#include "ui/mainwindowwidgets.h"
#include "ui/mainwindow.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

// The main window checked against its design: places and sizes at the
// design size of the panels, hints, rows, fonts, actions and menus, and how
// everything follows a resize.
class MainWindowTest : public WindowTest {
    Q_OBJECT


    template <typename T = QWidget>
    T* find(const QString& name)
    {
        // findChild searches all descendants of the main window; it gives null when no child has
        // this name or the named child is not a T, and callers fail on that null.
        return fx->main().findChild<T*>(name);
    }

private slots:

    // One row per named widget. A null design rect skips the geometry check, an empty hint means
    // the status tip must be empty, and `rows` is used only when the widget is a combo box.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("designRect"); // within its parent at design size; empty: not checked
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QStringList>("rows");
        const QStringList none;
        // Edit6 ends at x 68 + 57 = 125 and ComboBox3 starts at 128, leaving a 3-pixel gap on the
        // same 23-pixel row.
        QTest::newRow("Edit6") << "Edit6" << "QLineEdit" << QRect(68, 10, 57, 23) << "Value of measurement period" << none;
        QTest::newRow("ComboBox3") << "ComboBox3" << "QComboBox" << QRect(128, 10, 49, 23) << "Units of measurement period" << QStringList{"ms", "s"};
        QTest::newRow("Edit7") << "Edit7" << "QLineEdit" << QRect(68, 36, 57, 23) << "Value of noise damping" << none;
        QTest::newRow("ComboBox4") << "ComboBox4" << "QComboBox" << QRect(128, 36, 49, 23) << "Units of noise damping" << QStringList{"%", "ms", "s"};
        QTest::newRow("Edit2") << "Edit2" << "QLineEdit" << QRect(8, 22, 57, 23) << "Minimum value on signal axis" << none;
        QTest::newRow("Edit3") << "Edit3" << "QLineEdit" << QRect(68, 22, 57, 23) << "Maximum value on signal axis" << none;
        QTest::newRow("ComboBox1") << "ComboBox1" << "QComboBox" << QRect(128, 22, 49, 23) << "Units of signal axis" << QStringList{"mV", "V"};
        // Edit4, Edit5 and ComboBox2 carry no status tip: the exact compare requires an empty
        // string, not a missing hint.
        QTest::newRow("Edit4") << "Edit4" << "QLineEdit" << QRect(8, 68, 57, 23) << "" << none;
        QTest::newRow("Edit5") << "Edit5" << "QLineEdit" << QRect(68, 68, 57, 23) << "" << none;
        QTest::newRow("ComboBox2") << "ComboBox2" << "QComboBox" << QRect(128, 68, 49, 23) << "" << QStringList{"ms", "s", "min", "h"};
        QTest::newRow("Edit8") << "Edit8" << "QLineEdit" << QRect(68, 10, 57, 23) << "If this window is empty then the current program is active" << none;
        QTest::newRow("ComboBox6") << "ComboBox6" << "QComboBox" << QRect(128, 10, 49, 23) << "" << QStringList{"pA", "nA", "uA", "mA", "A"};
        // QRect() is null, so this memo's geometry is not compared; its class, hint and font still
        // are.
        QTest::newRow("Memo2") << "Memo2" << "QPlainTextEdit" << QRect() << "Current program. Commands: Level current,time, Linear start,end,speed, Close time, Open time" << none;
        // The compare is exact, so the trailing space in this hint is part of the expected text.
        QTest::newRow("ComboBox5") << "ComboBox5" << "QComboBox" << QRect(12, 26, 160, 23) << "Selection of the input of signal " << QStringList{"2 electrodes", "3 electrodes", "4 electrodes"};
        QTest::newRow("Panel5") << "Panel5" << "QLabel" << QRect(8, 8, 89, 22) << "Current status of the program" << none;
        QTest::newRow("Panel6") << "Panel6" << "QLabel" << QRect() << "Time" << none;
        QTest::newRow("Panel7") << "Panel7" << "QLabel" << QRect() << "Current" << none;
        QTest::newRow("Panel8") << "Panel8" << "QLabel" << QRect() << "Potential" << none;
        QTest::newRow("Panel3") << "Panel3" << "QLabel" << QRect() << "Number of point" << none;
        QTest::newRow("Panel4") << "Panel4" << "QLabel" << QRect() << "Displaying analysis result" << none;
        // These class names come from the meta-object, so they must be the most-derived class
        // names of the two canvas widgets; both are also exempt from the font check below.
        QTest::newRow("PaintBox1") << "PaintBox1" << "PaintBox" << QRect(8, 40, 523, 313) << "" << none;
        QTest::newRow("PaintBox2") << "PaintBox2" << "PlotCanvas" << QRect(64, 56, 451, 273) << "Graphic presentation of the signal" << none;
        QTest::newRow("Label5") << "Label5" << "QLabel" << QRect(2, 48, 52, 15) << "" << none;
        QTest::newRow("Label6") << "Label6" << "QLabel" << QRect(2, 321, 52, 15) << "" << none;
        QTest::newRow("Label8") << "Label8" << "QLabel" << QRect(413, 333, 100, 15) << "" << none;
        QTest::newRow("Label9") << "Label9" << "QLabel" << QRect(48, 208, 7, 15) << "" << none;
        // At y 360 with height 57 the memo ends at 417, inside the 425-pixel-high panel that the
        // test sets.
        QTest::newRow("Memo1") << "Memo1" << "QPlainTextEdit" << QRect(8, 360, 524, 57) << "Description of the experiment" << none;
    }
    // Sizes both panels to their design sizes before looking up the control, so the design rects
    // in the data table describe positions at exactly those sizes.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, designRect);
        QFETCH(QString, hint);
        QFETCH(QStringList, rows);
        MainWindow& w = fx->main();
        // Panels at their design size put every child at its design place.
        ::controls(w).graphPanel->resize(539, 425);
        ::controls(w).parameterPanel->resize(193, 425);
        // The default template argument finds any QWidget; a missing name fails with that name as
        // the message.
        QWidget* control = find(name);
        QVERIFY2(control, qPrintable(name));
        // className() is the most-derived class, so a subclass of the expected class would fail
        // here.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
        if (!designRect.isNull())
            QCOMPARE(control->geometry(), designRect);
        QCOMPARE(control->statusTip(), hint);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Combos must not be editable, so the value is always one of the listed rows.
            QVERIFY(!combo->isEditable());
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items, rows);
        }
        // Plain-text memos use an 11-pixel Arial and every other checked control a 12-pixel one.
        const int pixels = qobject_cast<QPlainTextEdit*>(control) ? 11 : 12;
        if (!qobject_cast<PaintBox*>(control) && !qobject_cast<PlotCanvas*>(control)) {
            QCOMPARE(control->font().family(), QStringLiteral("Arial"));
            QCOMPARE(control->font().pixelSize(), pixels);
        }
    }

    // The category column is read from a dynamic property; captions keep their & mnemonic markers;
    // an empty QKeySequence means no shortcut.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("FileNew1") << "FileNew1" << "File" << "&New" << "New" << "Create a new file" << QKeySequence("Ctrl+N");
        QTest::newRow("FileOpen1") << "FileOpen1" << "File" << "&Open" << "Open" << "Open a file" << QKeySequence("Ctrl+O");
        QTest::newRow("FileSave1") << "FileSave1" << "File" << "&Save" << "Save" << "Save current file" << QKeySequence("Ctrl+S");
        QTest::newRow("FileSaveAs1") << "FileSaveAs1" << "File" << "Save &As..." << "Save As" << "Save current file with different name" << QKeySequence();
        QTest::newRow("ExportGraph1") << "ExportGraph1" << "File" << "Export &graph..." << "Export graph" << "Save the graph as a PNG or SVG image" << QKeySequence();
        QTest::newRow("FileExit1") << "FileExit1" << "File" << "E&xit" << "Exit" << "Exit application" << QKeySequence("Ctrl+Q");
        QTest::newRow("EditCut1") << "EditCut1" << "Edit" << "Cu&t" << "Cut" << "Cuts the selection and puts it on the Clipboard" << QKeySequence("Ctrl+X");
        QTest::newRow("EditCopy1") << "EditCopy1" << "Edit" << "&Copy" << "Copy" << "Copies the selection and puts it on the Clipboard" << QKeySequence("Ctrl+C");
        QTest::newRow("EditPaste1") << "EditPaste1" << "Edit" << "&Paste" << "Paste" << "Inserts Clipboard contents" << QKeySequence("Ctrl+V");
        QTest::newRow("HelpAbout1") << "HelpAbout1" << "Help" << "&About..." << "About" << "Displays program information, version number, and copyright" << QKeySequence();
        // Stop1 and Helpindex1 have no category and no status tip, so their tooltip column is
        // never compared (see the check in actions()).
        QTest::newRow("Stop1") << "Stop1" << "" << "&Stop" << "&Stop" << "" << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Helpindex1") << "Helpindex1" << "" << "&Help index" << "&Help index" << "" << QKeySequence(Qt::Key_F1);
    }
    void actions()
    {
        QFETCH(QString, name);
        auto* a = fx->main().findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        // An unset dynamic property gives an invalid QVariant, whose toString() is empty, which
        // matches the empty category of the last two rows.
        QTEST(a->property("category").toString(), "category");
        QTEST(a->text(), "caption");
        QFETCH(QString, toolTip);
        // The tooltip is compared only for actions with a status tip; rows without one leave the
        // tooltip unchecked.
        if (!a->statusTip().isEmpty())
            QCOMPARE(a->toolTip(), toolTip);
        QTEST(a->statusTip(), "statusTip");
        QTEST(a->shortcut(), "shortcut");
    }

    // Menus are compared by object name and position, with each separator written as "-", so both
    // order and grouping are checked.
    void menus()
    {
        auto captions = [](QMenu* menu) {
            QStringList out;
            for (QAction* a : menu->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            return out;
        };
        MainWindow& w = fx->main();
        QStringList bar;
        for (QAction* a : w.menuBar()->actions())
            bar << a->text() + "|" + a->statusTip();
        // The menu bar is compared as caption|status tip; Work, Options and Setup have no status
        // tip, hence the bare "|".
        QCOMPARE(bar, (QStringList{"&File|File related commands", "&Edit|Edit commands", "&Work|",
                                   "&Options|", "Se&tup|", "&Help|Help topics"}));
        QCOMPARE(captions(::controls(w).fileMenu), (QStringList{"FileNew1", "FileOpen1", "Recentfiles1", "FileSave1", "FileSaveAs1",
                                                 "ExportGraph1", "SandPlot1", "-", "Printersetup1", "Print1", "-", "FileExit1"}));
        QCOMPARE(captions(::controls(w).editMenu), (QStringList{"EditCut1", "EditCopy1", "EditPaste1", "-", "Viewdatatext1"}));
        QCOMPARE(captions(::controls(w).workMenu), (QStringList{"Run1", "Stop1"}));
        QCOMPARE(captions(::controls(w).optionsMenu), (QStringList{"StopIfMaxTime", "-", "Slopeanalysis1",
                                                    "Conductanceanalysis1", "Conductancegraph1", "-",
                                                    "transitionSteepest", "transitionTangents",
                                                    "transitionHalfHeight", "-", "AnalysisResults1"}));
        QCOMPARE(captions(::controls(w).setupMenu), (QStringList{"Graphsetup1", "Hardwaresetup1", "Calibration1"}));
        QCOMPARE(captions(::controls(w).helpMenu), (QStringList{"Helpindex1", "HelpAbout1"}));
        QCOMPARE(::controls(w).printerSetupAction->text(), QStringLiteral("Pri&nter setup"));
        QCOMPARE(::controls(w).viewDataTextAction->text(), QStringLiteral("&View data text"));
        QCOMPARE(::controls(w).stopAtAxisEndAction->text(), QStringLiteral("&Stop if max time"));
        QVERIFY(::controls(w).stopAtAxisEndAction->isCheckable());
        // The three analysis items must be checkable and exclusive, so checking one unchecks the
        // others.
        for (QAction* a : {::controls(w).slopeAnalysisAction, ::controls(w).conductanceAnalysisAction, ::controls(w).conductanceGraphAction}) {
            QVERIFY(a->isCheckable());
            // Radio items: one exclusive group holds the three.
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
            // All three must share the slope action's group; separate exclusive groups would pass
            // the check above but not this one.
            QCOMPARE(a->actionGroup(), ::controls(w).slopeAnalysisAction->actionGroup());
        }
        // The standard keys for printing and quitting.
        QCOMPARE(::controls(w).printAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(::controls(w).exitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(::controls(w).slopeAnalysisAction->text(), QStringLiteral("S&lope analysis"));
        QCOMPARE(::controls(w).conductanceGraphAction->text(), QStringLiteral("Conductance &graph"));
    }

    // The main window and the help window, frames included, on the screens
    // of 1280 x 720, 1600 x 1000 and 2560 x 1440 pixels at the scales 1,
    // 1.5 and 2: the free area (less a 32-pixel panel) and a window
    // manager's frame (30-pixel title bar, 4-pixel borders) shrink in
    // logical pixels with the scale. Each window is tried at its design
    // place and size, and at a stored place far off the screen.
    void windowsFitEveryScreen_data()
    {
        QTest::addColumn<QSize>("screen"); // device pixels
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QSize>("designMinimum");
        // Main window design: client area at (60, 105), 759 x 525.
        const QRect mainDesign(60, 105, 759, 525);
        const QRect helpDesign(200, 200, 720, 640);
        // The off-screen cases: one far past the bottom-right, and one both above-left and larger
        // than the smaller screens.
        const QList<QPair<const char*, QRect>> windows = {{"main", mainDesign},
                                                          {"main stored off the screen", QRect(2900, 1800, 759, 525)},
                                                          {"main stored left and above", QRect(-900, -700, 1200, 900)},
                                                          {"help", helpDesign}};
        // 3 screens × 3 scales × 4 windows gives 36 rows.
        for (const QSize screen : {QSize(1280, 720), QSize(1600, 1000), QSize(2560, 1440)})
            for (const double scale : {1.0, 1.5, 2.0})
                for (const auto& [name, wanted] : windows) {
                    // The main window's design minimum is 460 x 508, the help window's 200 x 120.
                    const QSize minimum = QString(name).startsWith("main") ? QSize(460, 508) : QSize(200, 120);
                    // Row names look like "1280x720 at 1.5, help".
                    QTest::addRow("%dx%d at %.1f, %s", screen.width(), screen.height(), scale, name)
                        << screen << scale << wanted << minimum;
                }
    }
    void windowsFitEveryScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(QRect, wanted);
        QFETCH(QSize, designMinimum);
        // Truncating division: 1280 at 1.5 gives 853, and (720 - 32) at 1.5 gives 458 rather than
        // 458.67.
        auto logical = [scale](int device) { return int(device / scale); };
        const QRect available(0, 0, logical(screen.width()), logical(screen.height() - 32));
        // At scale 2 this is (2, 15, 2, 2), the same frame that scaledByTwoKeepsTheTitleBar uses;
        // at 1.5 it is (2, 20, 2, 2).
        const QMargins frame(logical(4), logical(30), logical(4), logical(4));
        // `fitWindow` gets the free area, the frame, the wanted client rect and the design
        // minimum, and returns the client geometry and the minimum size to apply.
        const FittedWindow fitted = fitWindow(available, frame, wanted, designMinimum);
        // The client rect plus the frame must lie inside the free area; the message prints that
        // outer rect on failure.
        const QRect outer = fitted.geometry.marginsAdded(frame);
        QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(outer.x()).arg(outer.y())
                                                           .arg(outer.width()).arg(outer.height())));
        // No least size beyond the room, and the window at least its least size.
        QVERIFY(fitted.minimum.height() + frame.top() + frame.bottom() <= available.height());
        QVERIFY(fitted.minimum.width() + frame.left() + frame.right() <= available.width());
        QVERIFY(fitted.geometry.width() >= fitted.minimum.width());
        QVERIFY(fitted.geometry.height() >= fitted.minimum.height());
        // Where there is room, the design's least size and the wanted size stay.
        if (available.height() - frame.top() - frame.bottom() >= designMinimum.height())
            QCOMPARE(fitted.minimum.height(), designMinimum.height());
        // boundedTo leaves the framed size unchanged exactly when it fits in both width and
        // height; then the window keeps its wanted size even if it has to move.
        if (wanted.size().grownBy(frame).boundedTo(available.size()) == wanted.size().grownBy(frame))
            QCOMPARE(fitted.geometry.size(), wanted.size());
        // A window already on the screen is not moved.
        if (available.contains(wanted.marginsAdded(frame)))
            QCOMPARE(fitted.geometry, wanted);
    }

    // The case that put the title bar off the screen: 1600 x 1000 at scale 2 is 800 x 500 logical
    // pixels; the title bar stays on the screen and the window is lowered.
    void scaledByTwoKeepsTheTitleBar()
    {
        // Trace: the framed width 759 + 4 = 763 fits in 800, but the right edge 60 + 759 + 2 = 821
        // does not, so x becomes 800 - 2 - 759 = 39. The client height room is 500 - 17 = 483 <
        // 525, so height and minimum both become 483 and y becomes 15, putting the title bar at 0.
        const FittedWindow fitted =
            fitWindow(QRect(0, 0, 800, 500), QMargins(2, 15, 2, 2), QRect(60, 105, 759, 525), QSize(460, 508));
        // Width kept, the height cut to the room, and the frame bottom at 15 + 483 + 2 = 500.
        QCOMPARE(fitted.geometry, QRect(39, 15, 759, 483)); // moved as little as needed
        QCOMPARE(fitted.minimum, QSize(460, 483));
    }

    // At the default size the status panels and the fields hold the longest
    // texts of their kind whole (ten million points, a million seconds); a
    // text longer than a panel ends in "…" and is whole in its tooltip.
    void panelsAndFieldsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("point count") << "Panel3" << "10000000";
        QTest::newRow("time") << "Panel6" << "1000000.0 s";
        QTest::newRow("current") << "Panel7" << "-100.0 mA";
        QTest::newRow("potential") << "Panel8" << "-1000.000 mV";
        QTest::newRow("status") << "Panel5" << "Measuring";
        // The last three rows are line edits; their room is measured differently from that of the
        // labels.
        QTest::newRow("time axis maximum") << "Edit5" << "1000000";
        QTest::newRow("potential axis minimum") << "Edit2" << "-1000.5";
        QTest::newRow("period") << "Edit6" << "1000.25";
    }
    void panelsAndFieldsShowTheirWholeText()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        MainWindow& w = fx->main();
        // 759 x 525 is the main window's design size.
        w.resize(759, 525);
        QWidget* widget = find(name);
        QVERIFY(widget);
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(text);
            // A label's room is its contents width less its indent on both sides.
            room = label->contentsRect().width() - 2 * label->indent();
        } else {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            edit->setText(text);
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            // The room is the style's contents rectangle for this line edit, less 4 pixels, two on
            // each side.
            room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
        }
        // The text is measured in the widget's own font, so a change of font or of size breaks
        // this check.
        QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= room,
                 qPrintable(QStringLiteral("%1 wide, room %2").arg(widget->fontMetrics().horizontalAdvance(text)).arg(room)));
        // A text that fits must not be copied into the tooltip; the full text appears there only
        // on overflow.
        QVERIFY(!widget->toolTip().contains(text));
    }
    void longPanelTextIsElidedWithTooltip()
    {
        MainWindow& w = fx->main();
        w.resize(759, 525);
        // A longer text than the analysis panel can show at this size.
        const QString text = QString::fromUtf8("\xCF\x84 12.34 s (inflection), i\xCF\x84\xC2\xBD 691.5 \xC2\xB5" "A\xC2\xB7s\xC2\xBD, +2 more");
        ::controls(w).analysisPanel->setText(text);
        ::controls(w).analysisPanel->grab(); // painted: the panel finds it does not fit
        // When the text is cut, the tooltip becomes the hint, a colon and the whole text.
        QCOMPARE(::controls(w).analysisPanel->toolTip(), QStringLiteral("Displaying analysis result: ") + text);
        ::controls(w).analysisPanel->setText(QStringLiteral("G 1 mS"));
        ::controls(w).analysisPanel->grab();
        // Once a short text fits again after painting, the tooltip goes back to the bare hint.
        QCOMPARE(::controls(w).analysisPanel->toolTip(), QStringLiteral("Displaying analysis result"));
        // A field's text too long for it is whole in the tooltip.
        ::controls(w).timeMaxEdit->setText(QStringLiteral("123456789012"));
        // A line edit's overflowing text goes into its tooltip whole; a text that fits does not
        // appear there (see the check above).
        QCOMPARE(::controls(w).timeMaxEdit->toolTip(), QStringLiteral("123456789012"));
    }

    // The window itself, shown: within the free area with its frame, its
    // least size within it; a stored place off the screen is brought back.
    void shownWindowFitsItsScreen()
    {
        MainWindow& w = fx->main();
        WindowSettings stored;
        // Larger than each screen tried in windowsFitEveryScreen and placed far beyond them, so
        // the restore must both move and shrink the window.
        stored.frame = QRect(5000, 4000, 3000, 2000);
        restoreWindowFrame(w, stored, MainWindowDesignMinimum);
        w.show();
        // Waiting for exposure lets the real window-manager frame exist before its margins are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        // The frame margins come from the shown window, not from assumed values as in the
        // table-driven test.
        QVERIFY(available.contains(w.geometry().marginsAdded(windowFrameMargins(w))));
        QVERIFY(w.minimumHeight() <= available.height());
        QVERIFY(w.minimumWidth() <= available.width());
        // Hidden again so the window does not stay up for later slots.
        w.hide();
    }

    void toolBarAndIdleState()
    {
        MainWindow& w = fx->main();
        QStringList order;
        for (QAction* a : ::controls(w).toolBar->actions()) {
            // A toolbar widget whose action has no text is listed by the widget's object name (the
            // tool buttons and bit buttons); all others are listed by action name.
            if (a->isSeparator())
                order << "-";
            else if (QWidget* widget = ::controls(w).toolBar->widgetForAction(a); widget && !a->text().size())
                order << widget->objectName();
            else
                order << a->objectName();
        }
        QCOMPARE(order, (QStringList{"FileNew1", "FileOpen1", "FileSave1", "-", "EditCut1", "EditCopy1",
                                     "EditPaste1", "-", "ToolButton8", "ToolButton9", "BitBtn1", "-",
                                     "BitBtn3"}));
        QCOMPARE(::controls(w).printToolAction->toolTip(), QStringLiteral("Printing of report from measurements"));
        QCOMPARE(::controls(w).runButton->text(), QStringLiteral("&Run"));
        QCOMPARE(::controls(w).runButton->toolTip(), QStringLiteral("Start of measurement"));
        QCOMPARE(::controls(w).stopButton->toolTip(), QStringLiteral("Stop of measurement"));
        // The run button keeps its design size of 75 x 22.
        QCOMPARE(::controls(w).runButton->size(), QSize(75, 22));
        QVERIFY(::controls(w).runButton->isEnabled() && ::controls(w).runAction->isEnabled());
        // In the idle state Run is available and Stop is not, both on the button and on the
        // action.
        QVERIFY(!::controls(w).stopButton->isEnabled() && !::controls(w).stopAction->isEnabled());
        QCOMPARE(::controls(w).refreshTimer->interval(), 40); // the refresh of a run
        QCOMPARE(::controls(w).redrawTimer->interval(), 100);
        QVERIFY(!::controls(w).refreshTimer->isActive());
        // The start-up redraw is pending once, on the one-shot timer; when it
        // has run, nothing more is.
        QVERIFY(::controls(w).redrawTimer->isSingleShot());
        QVERIFY(::controls(w).redrawTimer->isActive());
        // Calling redrawTick by hand stands for the timeout; after it the one-shot timer is no
        // longer active.
        w.redrawTick();
        QVERIFY(!::controls(w).redrawTimer->isActive());
        // 508 matches the main window's design minimum height used in the fitting tests.
        QCOMPARE(w.minimumHeight(), 508);
        QCOMPARE(w.windowTitle(), QStringLiteral("Stepvane"));
        // All six status panels are blank before any run.
        for (QLabel* p : {::controls(w).pointCountPanel, ::controls(w).analysisPanel, ::controls(w).runStatusPanel, ::controls(w).timePanel, ::controls(w).currentPanel, ::controls(w).potentialPanel})
            QVERIFY(p->text().isEmpty());
    }

    // The left panel keeps its width; the graph, the description, the last
    // status panel and the program memo stretch; the status panels stay put.
    void resizeStretchesGraph()
    {
        MainWindow& w = fx->main();
        // Shown and exposed, so the layout has produced real geometry before the sizes are
        // recorded.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect graph = ::controls(w).plotCanvas->geometry();
        const QRect memo1 = ::controls(w).descriptionMemo->geometry();
        const QRect memo2 = ::controls(w).programMemo->geometry();
        const QRect panel4 = ::controls(w).analysisPanel->geometry();
        const QRect panel5 = ::controls(w).runStatusPanel->geometry();
        const QRect label8 = ::controls(w).timeMaxLabel->geometry();
        const int leftWidth = ::controls(w).parameterPanel->width();
        // Grows the window by 100 pixels in width and 60 in height; each check below expects these
        // deltas on the stretching widgets and none on the fixed ones.
        w.resize(w.width() + 100, w.height() + 60);
        // QTRY_COMPARE waits until the layout has followed the resize; the checks after it run at
        // once.
        QTRY_COMPARE(::controls(w).plotCanvas->width(), graph.width() + 100);
        QCOMPARE(::controls(w).plotCanvas->height(), graph.height() + 60);
        QCOMPARE(::controls(w).plotCanvas->pos(), graph.topLeft());
        QCOMPARE(::controls(w).parameterPanel->width(), leftWidth);
        QCOMPARE(::controls(w).descriptionMemo->width(), memo1.width() + 100);
        // The description memo below the graph widens by the full 100 and moves down by the full
        // 60.
        QCOMPARE(::controls(w).descriptionMemo->y(), memo1.y() + 60);
        QCOMPARE(::controls(w).programMemo->height(), memo2.height() + 60);
        QCOMPARE(::controls(w).analysisPanel->width(), panel4.width() + 100);
        QCOMPARE(::controls(w).runStatusPanel->geometry(), panel5);
        // This label follows the bottom-right corner of the graph, so it moves by both deltas.
        QCOMPARE(::controls(w).timeMaxLabel->pos(), label8.topLeft() + QPoint(100, 60));
        w.resize(w.width(), 300);
        // A height of 300 is below the 508-pixel minimum, so the window stays at 508.
        QCOMPARE(w.height(), 508);
    }

    void setCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("amperes");
        QTest::addColumn<bool>("memoEditable");
        // Row 1 with "100" gives 100 × 1e-9 = 1e-7 A; row 2 gives 100 × 1e-6 = 1e-4 A; row 3 with
        // "-5" gives -0.005 A.
        QTest::newRow("100 nA") << "100" << 1 << 1e-7 << false;
        QTest::newRow("100 uA") << "100" << 2 << 1e-4 << false;
        QTest::newRow("-5 mA") << "-5" << 3 << -0.005 << false;
        // An empty field gives 0 A and enables the program memo, as Edit8's hint says.
        QTest::newRow("empty") << "" << 1 << 0.0 << true;
        // With no unit row selected the value is 0 even for a valid number.
        QTest::newRow("no unit row") << "100" << -1 << 0.0 << false;
        // "12,5" is not read as a number, so the value is 0.
        QTest::newRow("not a number") << "12,5" << 1 << 0.0 << false;
    }
    void setCurrent()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        MainWindow& w = fx->main();
        ::controls(w).currentUnitBox->setCurrentIndex(row);
        ::controls(w).currentEdit->setText(QStringLiteral("1"));
        ::controls(w).currentEdit->setText(text); // typing and setting from code both run SetCurrent
        QTEST(w.currentValue(), "amperes");
        // Only the empty-field row enables the program memo.
        QTEST(::controls(w).programMemo->isEnabled(), "memoEditable");
    }

    // A row chosen by the user converts at once; a row set from code does not.
    void unitRowChosenByUser()
    {
        // Setting the row from code before typing, so 100 in row 1 gives 1e-7 A.
        MainWindow& w = fx->main();
        ::controls(w).currentUnitBox->setCurrentIndex(1);
        ::controls(w).currentEdit->setText(QStringLiteral("100"));
        QCOMPARE(w.currentValue(), 1e-7);
        ::controls(w).currentUnitBox->setCurrentIndex(2);
        // setCurrentIndex from code does not emit activated, so the stored value is unchanged.
        QCOMPARE(w.currentValue(), 1e-7);
        // Emitting activated stands for a user's pick: 100 in row 2 becomes 1e-4 A.
        emit ::controls(w).currentUnitBox->activated(2);
        QCOMPARE(w.currentValue(), 1e-4);
        // The program memo is kept, never interpreted.
        ::controls(w).currentEdit->clear();
        ::controls(w).programMemo->setPlainText(QStringLiteral("Linear 1,2,3"));
        // With the field empty the value is 0 A, even though the memo holds command-like text.
        QCOMPARE(w.currentValue(), 0.0);
    }

    void helpAndAbout()
    {
        MainWindow& w = fx->main();
        ::controls(w).helpIndexAction->trigger();
        // The fake platform records each help request; the index opens with an empty topic.
        QCOMPARE(fx->platform.helpOpened, QStringList{QString()}); // the manual's contents
        // What the box showed, read while it is up.
        QStringList shown;
        // The scripted prompts hand the modal dialog to this handler instead of running it. The
        // handler copies the About box's texts and returns Accepted.
        fx->prompts.dialogs.push_back([&shown](QDialog& d) {
            if (auto* about = qobject_cast<AboutBox*>(&d))
                shown << ::controls(*about).ProductName->text() << ::controls(*about).Version->text()
                      << ::controls(*about).Copyright->text();
            return int(QDialog::Accepted);
        });
        ::controls(w).aboutAction->trigger();
        QCOMPARE(shown, (QStringList{"Programmable stepvane", "Version 1.0", "26 January 2005"}));
        // Exactly one dialog was asked for, and it was titled "About".
        QCOMPARE(fx->prompts.count("dialog"), 1);
        QCOMPARE(fx->prompts.asked.back().title, QStringLiteral("About"));
        // The queued handler was used up, so no leftover handler reaches a later dialog.
        QVERIFY(fx->prompts.dialogs.empty());
    }
};

STEPVANE_TEST(MainWindowTest)
#include "mainwindow_test.moc"
