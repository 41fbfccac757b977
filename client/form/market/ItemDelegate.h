#pragma once

#include <QItemDelegate>

// The delegate of the main quote list and of the trading, log and dialog
// tables: a selected cell keeps its own text colour and, when asked, its own
// background (transparent when it has none), so that the selection is shown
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
