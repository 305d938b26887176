#include "testmain.h"

#include "core/numbertext.h"
#include "core/damping.h"
#include "support/programfixture.h"
#include "ui/largetextview.h"
#include "ui/mainwindow.h"
#include "ui/datatextdialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>

namespace {

QString clipboardText() { return QApplication::clipboard()->text(); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The text view on its own: the two texts, edits kept across the switch,
// the copy button, the settings file missing, the edit limit.
class ViewDataWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<DataTextDialog> view;

    QString iniPath() const { return dir.filePath(QStringLiteral("stepvane.ini")); }
    QString area() const { return QString::fromUtf8(view->areaText()); }

private slots:
    void init()
    {
        prompts = {};
        QFile::remove(iniPath());
        view = std::make_unique<DataTextDialog>(prompts, iniPath());
        view->setDataText("Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t1.000");
        view->showData();
    }
    void cleanup() { view.reset(); }

    void editsKeptAcrossSwitch()
    {
        writeFile(iniPath(), "[Setup]\r\nTime max=100\r\n");
        controls(*view).textArea->appendPlainText(QStringLiteral("my note"));
        controls(*view).iniChoice->click();
        QCOMPARE(area(), QStringLiteral("[Setup]\nTime max=100\n"));
        controls(*view).copyButton->click(); // the settings text is what is copied
        QCOMPARE(clipboardText(), QStringLiteral("[Setup]\nTime max=100\n"));
        controls(*view).textArea->appendPlainText(QStringLiteral("lost")); // edits of the settings text are not kept
        controls(*view).dataChoice->click();
        QCOMPARE(area(), QStringLiteral("Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t1.000\nmy note"));
        controls(*view).copyButton->click();
        QCOMPARE(clipboardText(), area());
    }

    // Left on "Ini file", the next showing selects "Data" with the new text.
    void nextShowingShowsNewData()
    {
        writeFile(iniPath(), "[Setup]\r\n");
        controls(*view).iniChoice->click();
        view->setDataText("No data");
        view->showData();
        QVERIFY(controls(*view).dataChoice->isChecked());
        QCOMPARE(area(), QStringLiteral("No data"));
    }

    // Before the program first closes there is no settings file: "Ini file"
    // says where it will be, read-only, and "Data" brings the data back.
    void missingSettingsFile()
    {
        controls(*view).iniChoice->click();
        QCOMPARE(prompts.count("error"), 0);
        QVERIFY(controls(*view).iniChoice->isChecked());
        QCOMPARE(area(), "No settings file yet: the settings are written to " + QDir::toNativeSeparators(iniPath()) +
                             " when the program closes.");
        QVERIFY(controls(*view).textArea->isReadOnly());
        controls(*view).dataChoice->click();
        QCOMPARE(area(), QStringLiteral("Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t1.000"));
        QVERIFY(!controls(*view).textArea->isReadOnly());
    }

    // A settings file that cannot be read is an error, and the choice goes
    // back to the data still in view.
    void unreadableSettingsFile()
    {
        QVERIFY(QDir().mkpath(iniPath())); // a folder in its place
        controls(*view).iniChoice->click();
        QCOMPARE(prompts.count("error"), 1);
        QVERIFY(prompts.texts("error").value(0).startsWith("Cannot open file " + QDir::toNativeSeparators(iniPath())));
        QVERIFY(controls(*view).dataChoice->isChecked());
        QCOMPARE(area(), QStringLiteral("Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t1.000"));
        QVERIFY(QDir().rmdir(iniPath()));
    }

    // Up to the limit the text is editable and typing stops at it; one
    // character more and it is shown read-only, whole.
    void editLimit()
    {
        const QByteArray line(999, '7');
        QByteArray text;
        for (int i = 0; i < 5000; ++i)
            text += line + '\n';
        text.chop(1);
        text += '8'; // exactly 5,000,000
        QCOMPARE(text.size(), DataTextDialog::MaxEditableLength);
        view->setDataText(text);
        QVERIFY(view->areaEditable());
        QVERIFY(controls(*view).TooLongNotice->isHidden());
        QTextCursor cursor = controls(*view).textArea->textCursor();
        cursor.setPosition(10);
        cursor.insertText(QStringLiteral("abc"));
        QCOMPARE(controls(*view).textArea->document()->characterCount() - 1, 5000000);
        QCOMPARE(controls(*view).textArea->document()->firstBlock().next().text(), QString(999, QLatin1Char('7')));

        view->setDataText(text + '9');
        QVERIFY(!view->areaEditable());
        QVERIFY(!controls(*view).TooLongNotice->isHidden());
        QVERIFY(controls(*view).textArea->document()->isEmpty());
        QCOMPARE(controls(*view).longTextView->lines().lineCount(), 5000);
        QCOMPARE(view->areaText(), text + '9');

        // The read-only view scrolls by lines; End shows the last ones.
        LargeTextView& large = *controls(*view).longTextView;
        large.resize(400, 300);
        QTest::keyClick(&large, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(large.firstVisibleLine() + large.visibleLineCount(), 5000);
        QTest::keyClick(&large, Qt::Key_PageUp);
        QCOMPARE(large.firstVisibleLine() + 2 * large.visibleLineCount(), 5000);
        QTest::keyClick(&large, Qt::Key_Home);
        QCOMPARE(large.firstVisibleLine(), 0);
    }
};

// "View data text" of the main window: the text built from the points with
// the axis units and decimals and the graph's damping.
class ViewDataTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    DataTextDialog& view() { return fx->program->viewData(); }

    // Opens the view; `look` runs while it is shown.
    void open(std::function<void(DataTextDialog&)> look)
    {
        fx->prompts.dialogs.push_back([look](QDialog& dialog) {
            look(static_cast<DataTextDialog&>(dialog));
            return int(QDialog::Accepted);
        });
        ui().viewDataTextAction->trigger();
        QCOMPARE(fx->prompts.count("dialog"), 1);
    }

    QStringList areaLines() { return QString::fromUtf8(view().areaText()).split(QLatin1Char('\n')); }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    void noData()
    {
        writeFile(fx->path(QStringLiteral("stepvane.ini")), "[Setup]\r\n");
        open([](DataTextDialog& v) {
            QCOMPARE(v.windowTitle(), QStringLiteral("View text"));
            QCOMPARE(v.areaText(), QByteArray("No data"));
            controls(v).iniChoice->click();
            QCOMPARE(v.areaText(), QByteArray("[Setup]\n"));
            controls(v).dataChoice->click();
            QCOMPARE(v.areaText(), QByteArray("No data"));
        });
    }

    void threePoints_data()
    {
        QTest::addColumn<QString>("damping");
        QTest::addColumn<QString>("second");
        QTest::newRow("no damping") << "0" << "20.0";
        QTest::newRow("50 %: mean of the first two") << "50" << "15.0";
    }
    void threePoints()
    {
        QFETCH(QString, damping);
        w().loadPoints({{0.0, 1e-7, 0.010}, {0.1, 1e-7, 0.020}, {0.2, 1e-7, 0.030}});
        ui().timeUnitBox->setCurrentIndex(1); // s
        ui().potentialUnitBox->setCurrentIndex(0); // mV
        ui().potentialMinEdit->setText(QStringLiteral("0"));
        ui().potentialMaxEdit->setText(QStringLiteral("200"));
        ui().dampingEdit->setText(damping);
        ui().dampingUnitBox->setCurrentIndex(0); // %
        w().drawGraph();
        open([](DataTextDialog&) {});
        const QStringList lines = areaLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Point nr\tTime [s]\tPotential [mV]"));
        QCOMPARE(lines[1], QStringLiteral("1\t0.00\t10.0"));
        QFETCH(QString, second);
        QCOMPARE(lines[2], QStringLiteral("2\t0.10\t") + second);
        QVERIFY(lines[3].startsWith(QStringLiteral("3\t0.20\t")));
    }

    // A measurement on the simulated cell, copied: every value read back
    // from the clipboard's columns is the point's, to the shown decimals.
    void measuredPointsCopied()
    {
        ui().dampingEdit->setText(QStringLiteral("20"));
        ui().dampingUnitBox->setCurrentIndex(0);
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        for (int i = 0; i < 60; ++i)
            tickRun(w());
        ui().stopButton->click();
        w().drawGraph();
        const qint32 count = w().document().points().size();
        QVERIFY(count > 50);
        open([](DataTextDialog& v) { controls(v).copyButton->click(); });

        const QStringList lines = clipboardText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), count + 1);
        QCOMPARE(lines[0], QStringLiteral("Point nr\tTime [s]\tPotential [mV]"));
        const AxisState& a = w().axes();
        DampingFilter filter{w().damping().damping, w().damping().complement};
        QCOMPARE(w().damping().damping, 0.2);
        for (qint32 i = 0; i < count; ++i) {
            const QStringList columns = lines[i + 1].split(QLatin1Char('\t'));
            QCOMPARE(columns.size(), 3);
            QCOMPARE(columns[0].toInt(), i + 1);
            const DataPoint& p = w().document().points()[qint32(i)];
            const double time = numtext::numberValue(columns[1]);
            const double potential = numtext::numberValue(columns[2]);
            QVERIFY(qAbs(time - p.time / a.timeFactor) <= 0.5 * std::pow(10, -a.timeDecimals) * 1.000001);
            QVERIFY(qAbs(potential - filter.next(p.potential) / a.potFactor) <=
                    0.5 * std::pow(10, -a.potDecimals) * 1.000001);
        }
    }

    // A million points: the read-only view, and the clipboard gets every line.
    void millionPoints()
    {
        std::vector<DataPoint> points(1000000);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = DataPoint{double(i) * 0.1, 1e-7, 0.15 * std::sin(double(i) / 1000.0)};
        w().loadPoints(std::move(points));
        w().drawGraph();
        open([](DataTextDialog& v) {
            QVERIFY(!v.areaEditable());
            QVERIFY(!controls(v).TooLongNotice->isHidden());
            QCOMPARE(controls(v).longTextView->lines().lineCount(), 1000001);
            QCOMPARE(controls(v).longTextView->lines().line(1000000).left(8), QStringLiteral("1000000 "));
            controls(v).copyButton->click();
        });
        const QString copied = clipboardText();
        QCOMPARE(copied.count(QLatin1Char('\n')), 1000000);
        QCOMPARE(copied, QString::fromUtf8(view().DataText));
        QVERIFY(copied.endsWith(QStringLiteral("\n1000000\t99999.90\t") +
                                numtext::fixedText(150 * std::sin(999.999), w().axes().potDecimals)));
    }
};

STEPVANE_TEST(ViewDataWindowTest)
STEPVANE_TEST(ViewDataTextTest)
#include "viewdata_test.moc"
