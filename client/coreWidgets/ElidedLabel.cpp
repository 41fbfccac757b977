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

QString ElidedLabel::shownText() const
{
    return isElided() ? fontMetrics().elidedText(text(), elideMode, textRoom(this)) : text();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    elideMode = mode;
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    return QSize(std::min(whole.width(), ellipsis + 2 * margin()), whole.height());
}

bool ElidedLabel::event(QEvent *event)
{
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
