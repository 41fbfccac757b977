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

void CheckBoxTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int section = visualIndexAt(event->pos().x());
    for (CheckBoxHeaderItem &item : items) {
        if (item.column == section) {
            item.checked = !item.checked;
            updateSection(section);
            emit checkStatusChanged(section, item.checked);
            break;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CheckBoxTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    for (const CheckBoxHeaderItem &item : items) {
        if (item.column != logicalIndex)
            continue;
        QStyleOptionButton option;
        option.rect = rect.adjusted(kBoxIndent, 0, 0, 0);
        option.text = item.text;
        option.state = item.checked ? QStyle::State_On : QStyle::State_Off;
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
        size = size.expandedTo(QSize(kBoxIndent + box.width(), box.height()));
    }
    return size;
}
