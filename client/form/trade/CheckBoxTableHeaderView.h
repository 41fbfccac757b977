#pragma once

#include "form/trade/CheckBoxHeaderItem.h"

#include <QHeaderView>
#include <QList>

class QStyleOptionButton;

// Horizontal table header drawing a check box (with an optional caption) in
// chosen sections; a click on a box itself (pressed and released on it)
// toggles it and is reported. A press elsewhere in its section turns
// nothing: a box that turned with any press in the header was turned off by
// traders who never saw it. It keeps only the states; the listener decides
// what a box means. GUI thread.
class CheckBoxTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    CheckBoxTableHeaderView(const QList<CheckBoxHeaderItem> &items, QWidget *parent = nullptr);

    // Sets the first box of column 0 without reporting it; repaints section
    // 0 even when there is no such box.
    void setCheckStatus(bool checked);

    // The boxes; their number never changes.
    const QList<CheckBoxHeaderItem> &checkItems() const { return items; }
    // Where the first box of the column is drawn, the part a click turns, in
    // the header's viewport; empty without one.
    QRect boxRect(int column) const;

signals:
    // Only for clicks, with the new state.
    void checkStatusChanged(int column, bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    // A section with a box needs room for the box and its caption.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    // The box of the item as it is drawn in its section's rectangle.
    QStyleOptionButton boxOption(const QRect &section, const CheckBoxHeaderItem &item) const;
    QRect drawnBox(const CheckBoxHeaderItem &item) const;
    // The index in items of the box under the point; -1 for none.
    int boxAt(const QPoint &point) const;

    QList<CheckBoxHeaderItem> items;
    // The box a press began on, turned when the release ends there too.
    int pressedBox = -1;
};
