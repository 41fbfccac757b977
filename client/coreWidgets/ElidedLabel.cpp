/*
 * Draws a label's text shortened with an ellipsis when it is wider than the label, optionally
 * broken over two lines first. isElided decides between QLabel's own painting and the custom one,
 * and also whether the tool tip appears. Text widths are measured with QFontMetricsF against the
 * contents width less the margin on both sides.
 */
#include "coreWidgets/ElidedLabel.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {
int textRoom(const QLabel *label)
{
    return label->contentsRect().width() - 2 * label->margin();
}
} // namespace

bool ElidedLabel::isElided() const
{
    return QFontMetricsF(font()).horizontalAdvance(text()) > textRoom(this);
}

// The break must fall strictly inside the text, so neither line is empty. The width is a parameter
// because heightForWidth asks about widths the label does not have yet.
bool ElidedLabel::breaksAt(int textWidth) const
{
    return breakBefore > 0 && breakBefore < text().size()
           && QFontMetricsF(font()).horizontalAdvance(text()) > textWidth;
}

QStringList ElidedLabel::lines() const
{
    const QString whole = text();
    if (!breaksAt(textRoom(this)))
        return {whole};
    return {whole.left(breakBefore), whole.mid(breakBefore)};
}

// Each line is shortened on its own, so a broken text may be shown whole although isElided is
// true.
QString ElidedLabel::shownText() const
{
    QStringList shown;
    const QFontMetricsF metrics(font());
    for (const QString &line : lines())
        shown << (metrics.horizontalAdvance(line) > textRoom(this)
                      ? fontMetrics().elidedText(line, elideMode, textRoom(this))
                      : line);
    return shown.join(QLatin1Char('\n'));
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    elideMode = mode;
    update();
}

void ElidedLabel::setBreakBefore(int index)
{
    breakBefore = index;
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    // Lets a layout shrink the label down to about one ellipsis; QLabel's own minimum would keep
    // room for the whole text.
    return QSize(std::min(whole.width(), ellipsis + 2 * margin()), whole.height());
}

bool ElidedLabel::hasHeightForWidth() const
{
    return breakBefore > 0;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins frame = contentsMargins();
    const int lineCount = breaksAt(width - frame.left() - frame.right() - 2 * margin()) ? 2 : 1;
    return lineCount * fontMetrics().lineSpacing() + frame.top() + frame.bottom() + 2 * margin();
}

bool ElidedLabel::event(QEvent *event)
{
    // A tool tip set explicitly takes precedence and is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}
