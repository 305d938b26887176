// The dialog "Graph colors": a sample of the graph (background with the
// potential line and the current-program line on it) and buttons that open
// the colour chooser for each. The main window sets the samples from its
// colour fields before showing it and takes them back after OK.
#pragma once

#include <QDialog>
#include <QWidget>

class Prompts;
class QFrame;
class QPushButton;

// A filled rectangle with a 1-pixel outline; reports presses by button.
class ColorShape : public QWidget {
    Q_OBJECT
public:
    explicit ColorShape(QWidget* parent = nullptr);

    // Colours as the settings store them: 0x00BBGGRR.
    int fillColor() const { return fill_; }
    int outlineColor() const { return outline_; }
    void setFillColor(int bgr);
    void setOutlineColor(int bgr);

signals:
    void pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int fill_ = 0xFFFFFF;
    int outline_ = 0;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(Prompts& prompts, QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    ColorShape* Shape1 = nullptr;   // graph background
    ColorShape* Shape2 = nullptr;   // potential signal line
    ColorShape* Shape3 = nullptr;   // current program line
    QPushButton* Button1 = nullptr; // "&Cancel"
    QPushButton* Button2 = nullptr; // "&OK"
    QPushButton* Button3 = nullptr; // "&Potential signal line"
    QPushButton* Button4 = nullptr; // "Current p&rogram line"
    QPushButton* Button5 = nullptr; // "&Background"

    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Shape1MouseDown(Qt::MouseButton button);
    void Shape2MouseDown(Qt::MouseButton button);
    void Shape3MouseDown(Qt::MouseButton button);

private:
    // The chooser, preset with the sample's fill colour; a cancelled
    // chooser gives its preset back.
    int chooseFor(const ColorShape* shape);

    Prompts& prompts_;
};
