#include "testmain.h"

#include "graph/graphpainter.h"
#include "support/programfixture.h"
#include "ui/graphcolorsdialog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

void press(QWidget* widget, Qt::MouseButton button)
{
    const QPointF p(2, 1);
    QMouseEvent event(QEvent::MouseButtonPress, p, widget->mapToGlobal(p), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The dialog "Graph colors" on its own: the buttons and samples open the
// colour chooser preset with the sample's colour.
class GraphColorsDialogTest : public QObject {
    Q_OBJECT

    ScriptedPrompts prompts;
    std::unique_ptr<GraphColorsDialog> form;

private slots:
    void init()
    {
        prompts = {};
        form = std::make_unique<GraphColorsDialog>(prompts);
        controls(*form).backgroundSample->setFillColor(0xFFFFFF);
        controls(*form).potentialLineSample->setFillColor(0xFF0000);
        controls(*form).potentialLineSample->setOutlineColor(0xFF0000);
        controls(*form).programLineSample->setFillColor(0x00FF00);
        controls(*form).programLineSample->setOutlineColor(0x00FF00);
    }
    void cleanup() { form.reset(); }

    void layout()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Graph colors"));
        QCOMPARE(controls(*form).potentialLineSample->geometry(), QRect(24, 24, 105, 3));
        QCOMPARE(controls(*form).programLineButton->text(), QStringLiteral("Current p&rogram line"));
        QCOMPARE(controls(*form).programLineButton->geometry(), QRect(144, 48, 113, 25));
        QCOMPARE(controls(*form).programLineSample->toolTip(), QStringLiteral("Color of the current program line"));
    }

    // Return presses OK wherever the focus is, a colour button included;
    // Escape cancels. Neither opens the colour chooser.
    void keysCloseTheDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int(Qt::Key_Return) << "" << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << "" << int(QDialog::Accepted);
        QTest::newRow("Return on a colour button") << int(Qt::Key_Return) << "Button3" << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << int(QDialog::Rejected);
    }
    void keysCloseTheDialog()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        form->setResult(-1);
        form->show();
        QWidget* target = form.get();
        if (!focus.isEmpty()) {
            target = form->findChild<QWidget*>(focus);
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key(key));
        QTEST(form->result(), "result");
        QVERIFY(!form->isVisible());
        QCOMPARE(prompts.count("color"), 0);
    }

    // A line sample takes the chosen colour as fill and outline; the
    // background sample only as fill.
    void chooseColours()
    {
        prompts.colors = {QColor(255, 0, 0), QColor(0, 0, 128)};
        controls(*form).potentialLineButton->click();
        QCOMPARE(prompts.texts("color"), QStringList{"#0000ff"}); // preset: the sample, 0xFF0000 is blue
        QCOMPARE(controls(*form).potentialLineSample->fillColor(), 0x0000FF);
        QCOMPARE(controls(*form).potentialLineSample->outlineColor(), 0x0000FF);
        controls(*form).backgroundButton->click();
        QCOMPARE(controls(*form).backgroundSample->fillColor(), 0x800000);
        QCOMPARE(controls(*form).backgroundSample->outlineColor(), 0);
    }

    void cancelledChooserKeepsSample()
    {
        controls(*form).programLineButton->click(); // no colour scripted: the chooser is cancelled
        QCOMPARE(prompts.count("color"), 1);
        QCOMPARE(controls(*form).programLineSample->fillColor(), 0x00FF00);
        QCOMPARE(controls(*form).programLineSample->outlineColor(), 0x00FF00);
    }

    void samplePress_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("preset");
        QTest::newRow("background, left") << "Shape1" << int(Qt::LeftButton) << "#ffffff";
        QTest::newRow("signal line, left") << "Shape2" << int(Qt::LeftButton) << "#0000ff";
        QTest::newRow("program line, left") << "Shape3" << int(Qt::LeftButton) << "#00ff00";
        QTest::newRow("background, right") << "Shape1" << int(Qt::RightButton) << "";
        QTest::newRow("signal line, right") << "Shape2" << int(Qt::RightButton) << "";
        QTest::newRow("program line, middle") << "Shape3" << int(Qt::MiddleButton) << "";
    }
    void samplePress()
    {
        QFETCH(QString, shape);
        QFETCH(int, button);
        QFETCH(QString, preset);
        press(form->findChild<ColorShape*>(shape), Qt::MouseButton(button));
        QCOMPARE(prompts.texts("color"), preset.isEmpty() ? QStringList{} : QStringList{preset});
    }
};

// The command "Graph setup": OK takes the samples over and redraws once,
// Cancel leaves everything.
class GraphSetupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }

    // The dialog "shown": chooses a new signal line colour, then closes with `result`.
    void script(int result)
    {
        fx->prompts.colors = {QColor(255, 0, 0)};
        fx->prompts.dialogs.push_back([result](QDialog& dialog) {
            controls(static_cast<GraphColorsDialog&>(dialog)).potentialLineButton->click();
            return result;
        });
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        ui().redrawTimer->stop();
    }
    void cleanup() { fx.reset(); }

    void cancelKeepsEverything()
    {
        script(QDialog::Rejected);
        ui().graphSetupAction->trigger();
        QCOMPARE(fx->prompts.count("color"), 1);
        QCOMPARE(w().graphColors().colorCLine, 16711680);
        QVERIFY(!ui().redrawTimer->isActive());
    }

    // Stored colours as the next start reads them.
    void startWithColours(const QByteArray& keys)
    {
        QFile ini(fx->path("stepvane.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Graph setup]\r\n" + keys);
        ini.close();
        fx->start();
        ui().redrawTimer->stop();
    }

    void okTakesColours()
    {
        startWithColours("ColorPLine=1193046\r\n"); // 0x123456
        script(QDialog::Accepted);
        ui().graphSetupAction->trigger();
        QCOMPARE(w().graphColors().colorCLine, 0x0000FF);
        QCOMPARE(w().graphColors().colorGBkg, 16777215);
        QCOMPARE(w().graphColors().colorFLine, 16777215);
        QCOMPARE(w().graphColors().colorPLine, 0x123456);
        QVERIFY(ui().redrawTimer->isActive());
    }

    // OK without a change still redraws once; the samples start from the fields.
    void okWithoutChangeRedraws()
    {
        startWithColours("ColorFLine=65280\r\n"); // 0x00FF00
        fx->prompts.dialogs.push_back([](QDialog& dialog) {
            auto& form = static_cast<GraphColorsDialog&>(dialog);
            return controls(form).programLineSample->fillColor() == 0x00FF00 && controls(form).programLineSample->outlineColor() == 0x00FF00
                       ? QDialog::Accepted
                       : QDialog::Rejected;
        });
        ui().graphSetupAction->trigger();
        QVERIFY(ui().redrawTimer->isActive());
        QCOMPARE(w().graphColors().colorFLine, 0x00FF00);
        QCOMPARE(w().graphColors().colorCLine, 16711680);
    }
};

STEPVANE_TEST(GraphColorsDialogTest)
STEPVANE_TEST(GraphSetupTest)
#include "graphcolors_test.moc"
