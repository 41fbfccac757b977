/*
 * Works by replacing the highlight colours in a copied option with the index's foreground and
 * background roles before QItemDelegate paints it.
 */
#include "form/market/pItemDelegate.h"

void pItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    copy.palette.setColor(QPalette::HighlightedText, index.data(Qt::ForegroundRole).value<QColor>());
    copy.palette.setColor(QPalette::Highlight, index.data(Qt::BackgroundRole).value<QColor>());
    copy.state &= ~QStyle::State_HasFocus;
    QItemDelegate::paint(painter, copy, index);
}
