#include "largetextview.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int Margin = 4; // px of paper left of the text
}

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void LargeTextView::setLines(TextLines lines)
{
    lines_ = std::move(lines);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

int LargeTextView::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// The font is fixed-pitch: every column is as wide as a digit.
int LargeTextView::columnWidth() const
{
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int LargeTextView::visibleLineCount() const { return std::max(1, viewport()->height() / lineHeight()); }

qsizetype LargeTextView::firstVisibleLine() const { return verticalScrollBar()->value(); }

// The vertical bar counts lines (a text of up to 2^31 lines), the horizontal one pixels.
void LargeTextView::updateScrollBars()
{
    const int page = visibleLineCount();
    const qsizetype lastTop = std::max<qsizetype>(0, lines_.lineCount() - page);
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(lastTop, INT_MAX)));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    const qint64 textWidth = qint64(lines_.widestColumns()) * columnWidth() + 2 * Margin;
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(textWidth - viewport()->width(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(columnWidth());
}

void LargeTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Home and End (also with Ctrl) go to the first and the last line; the
// arrows and page keys scroll as in any scroll area.
void LargeTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home)
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    else if (event->key() == Qt::Key_End)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void LargeTextView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const int h = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int x = Margin - horizontalScrollBar()->value();
    const qsizetype first = firstVisibleLine();
    // One line more than fits whole, for the part-visible line at the bottom.
    const qsizetype last = std::min(lines_.lineCount(), first + visibleLineCount() + 1);
    for (qsizetype i = first; i < last; ++i)
        p.drawText(x, int(i - first) * h + ascent, lines_.line(i));
}
