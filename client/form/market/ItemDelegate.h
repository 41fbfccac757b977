#pragma once

#include <QItemDelegate>

// The delegate of the main quote list and of the trading, log and dialog
// tables. A selected cell keeps its own text colour where it reads on the
// highlight, else takes the highlight's text colour (SelectionColours).
// When asked, a selected cell keeps its own background too (transparent when
// it has none) and with it its text colour, so that the selection is shown
// by the view's frame, not by a highlight that hides the colours.
class ItemDelegate : public QItemDelegate
{
public:
    ItemDelegate(QObject *parent, bool selectionKeepsBackground);
    ~ItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const bool selectionKeepsBackground;
};
