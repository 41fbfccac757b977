#pragma once

#include <QLabel>

// A one-line label that, narrower than its text, shortens the text with "…"
// (at its end, or where the elide mode says) instead of cutting it off at
// its edges, and shows the whole text as its tool tip; text() is the whole
// text. Given a break, a text too wide for one line goes on two, broken
// there, before either line is shortened. GUI thread.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Where the "…" goes; Qt::ElideRight unless set.
    void setElideMode(Qt::TextElideMode mode);
    // The text breaks before that character where it does not fit on one
    // line (a name and its code); -1, the default, keeps it on one.
    void setBreakBefore(int index);

    // Whether the label does not show the whole text on one line.
    bool isElided() const;
    // What the label draws: the text, on two lines where it breaks, each as
    // much of it as fits and "…".
    QString shownText() const;
    QSize minimumSizeHint() const override;
    // Two lines high where the text breaks at that width.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The text as the lines it takes at the label's width.
    QStringList lines() const;
    bool breaksAt(int textWidth) const;

    Qt::TextElideMode elideMode = Qt::ElideRight;
    int breakBefore = -1;
};
