#include "form/market/ItemDelegate.h"

ItemDelegate::ItemDelegate(QObject *parent, bool selectionKeepsBackground)
    : QItemDelegate(parent)
    , selectionKeepsBackground(selectionKeepsBackground)
{
}

ItemDelegate::~ItemDelegate() = default;

void ItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    copy.palette.setColor(QPalette::HighlightedText, index.data(Qt::ForegroundRole).value<QColor>());
    if (selectionKeepsBackground) {
        const QColor background = index.data(Qt::BackgroundRole).value<QColor>();
        copy.palette.setColor(QPalette::Highlight, background.isValid() ? background : QColor(0, 0, 0, 0));
    }
    QItemDelegate::paint(painter, copy, index);
}
