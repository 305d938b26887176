// A read-only view of a text too long for an editable text area: it keeps
// the text as UTF-8 bytes with an index of its lines and draws only the
// lines in sight, so a text of millions of lines opens at once and costs
// little more memory than its bytes.
#pragma once

#include "data/textlines.h"

#include <QAbstractScrollArea>

class LargeTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LargeTextView(QWidget* parent = nullptr);

    void setLines(TextLines lines);
    const TextLines& lines() const { return lines_; }

    // The first line in sight and how many lines fit the viewport.
    qsizetype firstVisibleLine() const;
    int visibleLineCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBars();
    int lineHeight() const;
    int columnWidth() const;

    TextLines lines_;
};
