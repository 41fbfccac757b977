#pragma once

#include <QLabel>

// A one-line label that, narrower than its text, shortens the text with "…"
// (at its end, or where the elide mode says) instead of cutting it off at
// its edges, and shows the whole text as its tool tip; text() is the whole
// text. GUI thread.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Where the "…" goes; Qt::ElideRight unless set.
    void setElideMode(Qt::TextElideMode mode);

    // Whether the text is wider than the label shows.
    bool isElided() const;
    // What the label draws: the text, or as much of it as fits and "…".
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode elideMode = Qt::ElideRight;
};
