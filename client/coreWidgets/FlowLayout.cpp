/*
 * Lays items out in a row that wraps onto further lines when the width runs out. lines() splits
 * the items by their size hints, and arrange() turns those lines into positions, either to set
 * geometries or only to measure the height. Because heightForWidth and setGeometry share
 * arrange(), the height reported matches the layout later applied. The layout owns its items until
 * takeAt hands them out.
 */
#include "coreWidgets/FlowLayout.h"

#include <QBoxLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

FlowLayout *FlowLayout::replaceRow(QBoxLayout *column, QBoxLayout *row)
{
    auto *flow = new FlowLayout;
    flow->setSpacing(row->spacing());
    flow->setContentsMargins(row->contentsMargins());
    // takeAt removes the item from the row and passes ownership on, so deleting the emptied row
    // below leaves the items alive.
    while (QLayoutItem *item = row->takeAt(0))
        flow->addItem(item);
    // The position has to be read before the row is removed, as the flow layout goes into the same
    // place.
    const int index = column->indexOf(row);
    column->removeItem(row);
    delete row;
    column->insertLayout(index, flow);
    return flow;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The null for an index out of range is what ends the destructor's loop, and Qt expects it
    // when it walks a layout.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The height of 0 has no effect, since arrange reads only the position and width of the
    // rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item on a line of its own; how many lines the width makes
    // is the business of heightForWidth.
    QSize size;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty() && !isStretch(item))
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size is everything on a single line: items 50, 60 and 70 wide with a gap of 6
    // and no margins give 192. Stretches add nothing.
    int width = 0;
    int height = 0;
    int items = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty() || isStretch(item))
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++items;
    }
    const QMargins margins = contentsMargins();
    return QSize(width + std::max(0, items - 1) * gap() + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::lineCount(int width) const
{
    return lines(width).size();
}

bool FlowLayout::isStretch(QLayoutItem *item)
{
    // Only a spacer that expands horizontally counts; a fixed spacer is empty and is left out of
    // the lines altogether.
    return item->spacerItem() && (item->expandingDirections() & Qt::Horizontal);
}

int FlowLayout::gap() const
{
    // A negative spacing means none was set, so the parent widget's style decides, or 6 while
    // there is no parent.
    if (spacing() >= 0)
        return spacing();
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

QList<FlowLayout::Line> FlowLayout::lines(int width) const
{
    const QMargins margins = contentsMargins();
    const int room = std::max(0, width - margins.left() - margins.right());
    QList<Line> result;
    int used = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty() && !isStretch(item))
            continue;
        const bool stretch = isStretch(item);
        const int itemWidth = stretch ? 0 : item->sizeHint().width();
        // With room 200 and gap 6, items of 90, 90 and 50 use 90, then 186; the third would need
        // 242 and opens a new line. An item wider than the room still gets a line of its own.
        const bool opensLine = result.isEmpty() || (!result.last().items.isEmpty() && used + gap() + itemWidth > room);
        if (opensLine) {
            // A stretch never starts a line: it is dropped there, so the next item begins at the
            // left edge.
            if (stretch)
                continue;
            result.append(Line());
            used = itemWidth;
        } else {
            used += gap() + itemWidth;
        }
        result.last().items.append(item);
        if (!stretch)
            result.last().height = std::max(result.last().height, item->sizeHint().height());
    }
    return result;
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const QList<Line> laid = lines(rect.width());
    int y = area.y();
    for (const Line &line : laid) {
        int fixed = 0;
        int stretches = 0;
        for (QLayoutItem *item : line.items) {
            if (isStretch(item))
                ++stretches;
            else
                fixed += item->sizeHint().width();
        }
        // What the fixed items and the gaps leave over goes to the stretches.
        const int slack = std::max(0, area.width() - fixed - (line.items.size() - 1) * gap());
        int x = area.x();
        int stretchIndex = 0;
        for (QLayoutItem *item : line.items) {
            int width = std::min(item->sizeHint().width(), area.width());
            // The remainder goes to the first stretches one pixel at a time, so 79 split between
            // two gives 40 and 39 and the line is filled exactly.
            if (isStretch(item))
                width = slack / stretches + (stretchIndex++ < slack % stretches ? 1 : 0);
            if (apply) {
                const int height = std::min(item->sizeHint().height(), line.height);
                // Lower items are centred in the line: 20 high in a line of 30 sits 5 down.
                item->setGeometry(QRect(x, y + (line.height - height) / 2, width, height));
            }
            x += width + gap();
        }
        y += line.height + gap();
    }
    // The loop adds a gap after the last line too; with no lines there is none to take back.
    if (!laid.isEmpty())
        y -= gap();
    return y - area.y() + margins.top() + margins.bottom();
}
