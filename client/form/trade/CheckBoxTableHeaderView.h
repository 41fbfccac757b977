#pragma once

#include "form/trade/CheckBoxHeaderItem.h"

#include <QHeaderView>
#include <QList>

// Horizontal table header drawing a check box (with an optional caption) in
// chosen sections; a press anywhere in such a section toggles its box and
// is reported. It keeps only the states; the listener decides what a box
// means. The tables using it never move sections, so a visual index is the
// logical column. GUI thread.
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

signals:
    // Only for presses, with the new state.
    void checkStatusChanged(int column, bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    // A section with a box needs room for the box and its caption.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QList<CheckBoxHeaderItem> items;
};
