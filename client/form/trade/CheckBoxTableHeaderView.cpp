/*
 * Draws check boxes inside header sections and turns them on a click. Painting and hit testing
 * take their geometry from the same boxOption, so the clickable area follows the picture, and the
 * size hint adds the same left indent. A press stores the index of the box under it; the release
 * flips that box and reports it if it ends on the same one.
 */
#include "form/trade/CheckBoxTableHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
// Distance of a box from the left edge of its section.
constexpr int kBoxIndent = 8;
} // namespace

CheckBoxTableHeaderView::CheckBoxTableHeaderView(const QList<CheckBoxHeaderItem> &items, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , items(items)
{
}

void CheckBoxTableHeaderView::setCheckStatus(bool checked)
{
    for (CheckBoxHeaderItem &item : items) {
        if (item.column == 0) {
            item.checked = checked;
            break;
        }
    }
    updateSection(0);
}

QStyleOptionButton CheckBoxTableHeaderView::boxOption(const QRect &section, const CheckBoxHeaderItem &item) const
{
    QStyleOptionButton option;
    option.rect = section.adjusted(kBoxIndent, 0, 0, 0);
    option.text = item.text;
    option.state = item.checked ? QStyle::State_On : QStyle::State_Off;
    return option;
}

QRect CheckBoxTableHeaderView::drawnBox(const CheckBoxHeaderItem &item) const
{
    // A hidden or unknown section has no place in the viewport. The null rectangle contains no
    // point, so boxAt can't find such a box.
    if (item.column < 0 || item.column >= count() || isSectionHidden(item.column))
        return QRect();
    const QRect section(sectionViewportPosition(item.column), 0, sectionSize(item.column), viewport()->height());
    // Painted without a widget, so measured without one.
    const QStyleOptionButton option = boxOption(section, item);
    // The intersection cuts off what a narrow section can't show: in a section 12 pixels wide the
    // box starts at 8, so at most 4 pixels stay clickable.
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, nullptr) & section;
}

QRect CheckBoxTableHeaderView::boxRect(int column) const
{
    for (const CheckBoxHeaderItem &item : items) {
        if (item.column == column)
            return drawnBox(item);
    }
    return QRect();
}

int CheckBoxTableHeaderView::boxAt(const QPoint &point) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (drawnBox(items.at(i)).contains(point))
            return i;
    }
    return -1;
}

void CheckBoxTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Another button stores -1, so a right press during a left press drops the pending toggle.
    pressedBox = event->button() == Qt::LeftButton ? boxAt(event->pos()) : -1;
    QHeaderView::mousePressEvent(event);
}

void CheckBoxTableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = pressedBox;
    pressedBox = -1;
    if (pressed >= 0 && event->button() == Qt::LeftButton && boxAt(event->pos()) == pressed) {
        CheckBoxHeaderItem &item = items[pressed];
        item.checked = !item.checked;
        updateSection(item.column);
        // Emitted after the state is stored, so a listener that reads checkItems sees the new
        // value.
        emit checkStatusChanged(item.column, item.checked);
    }
    QHeaderView::mouseReleaseEvent(event);
}

void CheckBoxTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base painting may leave pen, font or clip changed; the box needs the painter as it came
    // in.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    for (const CheckBoxHeaderItem &item : items) {
        if (item.column != logicalIndex)
            continue;
        const QStyleOptionButton option = boxOption(rect, item);
        style()->drawControl(QStyle::CE_CheckBox, &option, painter);
    }
}

QSize CheckBoxTableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    for (const CheckBoxHeaderItem &item : items) {
        if (item.column != logicalIndex)
            continue;
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = item.text;
        const QSize caption = option.fontMetrics.size(Qt::TextShowMnemonic, item.text);
        const QSize box = style()->sizeFromContents(QStyle::CT_CheckBox, &option, caption, this);
        // expandedTo only grows the size, so the section's title keeps its room: a base of 50 by
        // 24 and a box of 60 by 18 give 68 by 24.
        size = size.expandedTo(QSize(kBoxIndent + box.width(), box.height()));
    }
    return size;
}
