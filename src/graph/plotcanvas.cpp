#include "plotcanvas.h"

#include <QMouseEvent>
#include <QPainter>

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Button));
}

void PlotCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

// A new size starts from the plain button-face fill; the owner's redraw
// rebuilds the picture at that size.
void PlotCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitImage();
}

void PlotCanvas::fitImage()
{
    if (image_.size() != size() && width() > 0 && height() > 0) {
        image_ = QImage(size(), QImage::Format_RGB32);
        image_.fill(palette().color(QPalette::Button));
    }
}

void PlotCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mousePressed(event->button(), event->modifiers(), p.x(), p.y());
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMoved(event->modifiers(), p.x(), p.y());
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseReleased(event->button(), event->modifiers(), p.x(), p.y());
}

// A double click of the left button returns from a zoom; of another button
// it is one more press.
void PlotCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    else
        mousePressEvent(event);
}

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (handler_)
        handler_(painter);
}

void PaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseReleased(event->button(), event->modifiers(), p.x(), p.y());
}
