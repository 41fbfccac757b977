/*
 * Lays the captions out as a row of equal cells, paints them and turns a press into a call to the
 * listener. Painting and hit testing both read the cells the last layout left behind, so it must
 * run again whenever the area or the captions change.
 */
#include "custom/orderview/ClickPriceOrderListTitleView.h"

#include <QPainter>

ClickPriceOrderListTitleView::ClickPriceOrderListTitleView(QWidget *host) : OrderViewBase(host) {}

void ClickPriceOrderListTitleView::resizeView()
{
    const int w = area.right();
    // QRect corners are inclusive, so a cell is step + 1 pixels wide: from 0 to a right edge of
    // 599, step is 99 and six cells cover 0-99 up to 500-599. Other widths let the sixth run up to
    // 5 pixels over.
    const int step = w / 6;
    items.clear();
    int x = area.left();
    for (int i = 0; i < titleTexts.size(); ++i) {
        TitleItem item;
        item.index = i;
        item.rect = QRect(QPoint(x, area.top()), QPoint(x + step, area.bottom()));
        item.text = titleTexts.at(i);
        items.append(item);
        x += step + 1;
    }
    visibleItems.clear();
    for (const TitleItem &item : items) {
        visibleItems.append({item.index, item.rect});
        if (item.rect.right() >= w)
            break;
    }
}

void ClickPriceOrderListTitleView::paintView(QPainter *painter)
{
    painter->save();
    painter->setFont(titleFont);
    for (const auto &visible : visibleItems) {
        const QRect &rect = visible.second;
        QString caption = items.at(visible.first).text;
        // The market mark wins over the selected look. The arrow goes on a copy, so the stored
        // text still matches in jumpsToPrice.
        if (marketDirection != 0 && caption == QStringLiteral("最新")) {
            painter->fillRect(rect, QColor(255, 170, 0));
            painter->setPen(QColor(255, 255, 255));
            caption += marketDirection > 0 ? QStringLiteral("▲") : QStringLiteral("▼");
        } else if (visible.first == selectedIndex) {
            painter->fillRect(rect, selectedFill);
            painter->setPen(selectedText);
        } else {
            painter->setPen(QColor(128, 128, 128));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect);
            painter->setPen(QColor(0, 85, 255));
        }
        painter->drawText(rect, Qt::AlignCenter, caption);
    }
    painter->restore();
}

// True for a point anywhere in the strip, even when no item reacts, so the host does not hand the
// press to the rows.
bool ClickPriceOrderListTitleView::mousePressAt(int x, int y, MousePressBttonType)
{
    if (!area.contains(x, y))
        return false;
    for (const auto &visible : visibleItems) {
        if (!visible.second.contains(x, y))
            continue;
        // A market order is never sent twice by a second press.
        if (visible.first == selectedIndex && !jumpsToPrice(items.at(visible.first).text))
            continue;
        selectedIndex = visible.first;
        hostWidget->update(area);
        if (listener) {
            // A copy, since the listener gets references to its strings and may clear the items
            // during the call.
            const TitleItem item = items.at(visible.first);
            listener->titleItemClicked(item.code, item.text);
        }
        // The listener may have replaced the items (a new ladder).
        break;
    }
    return true;
}

bool ClickPriceOrderListTitleView::mouseMoveAt(int x, int y)
{
    if (!area.contains(x, y))
        return false;
    hostWidget->update(area);
    return true;
}

void ClickPriceOrderListTitleView::wheelAt(int) {}

bool ClickPriceOrderListTitleView::jumpsToPrice(const QString &text)
{
    return text == QStringLiteral("最新") || text == QStringLiteral("买一") || text == QStringLiteral("卖一");
}

void ClickPriceOrderListTitleView::mouseLeft(QEvent *) {}
