#pragma once

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QRect>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

// Checks that a text the trader must read is shown whole: not cut by the
// widget's own size nor by a parent that shows only part of the widget.

// Whether every ancestor shows all of the widget.
inline bool notCutByAncestors(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        shown.translate(w->pos());
        if (!w->parentWidget()->rect().contains(shown))
            return false;
    }
    return true;
}

// A visible button at least as wide as its caption asks, none of it cut.
inline bool buttonWhole(const QAbstractButton *button)
{
    return button->isVisible() && button->width() >= button->sizeHint().width() && notCutByAncestors(button);
}

// A cell's text within its cell's text area, broken into lines where the
// table wraps its texts, and the cell within the view without scrolling
// sideways.
inline bool cellTextFits(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    if (!item || table->isColumnHidden(column))
        return false;
    const QRect cell = table->visualItemRect(item);
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const QRect area = cell.adjusted(margin, 0, -margin, 0);
    const int flags = table->wordWrap() ? Qt::TextWordWrap : 0;
    // In fractions of a pixel, as the view lays the text out.
    const QRectF text =
        QFontMetricsF(item->font()).boundingRect(QRectF(0, 0, area.width(), 1 << 20), flags, item->text());
    return text.width() <= area.width() && text.height() <= area.height() && cell.left() >= 0
           && cell.right() < table->viewport()->width();
}
