// The drawing boxes of the main window. PlotCanvas keeps its picture in a
// backing image that only the drawing code changes; painting the widget just
// copies the image. PaintBox paints through a handler given by its owner.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PlotCanvas(QWidget* parent = nullptr);

    // The picture, always the widget's size (RGB32); also while the widget
    // is hidden, when Qt holds its resize events back.
    QImage& image()
    {
        fitImage();
        return image_;
    }
    const QImage& image() const { return image_; }

signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseMoved(Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fitImage();
    QImage image_;
};

class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);
    void setPaintHandler(std::function<void(QPainter&)> handler) { handler_ = std::move(handler); }

signals:
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(QPainter&)> handler_;
};
