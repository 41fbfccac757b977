#pragma once

#include <QItemDelegate>

// The delegate of every BaseTableView: a selected cell keeps the colours the
// model gives it, and no focus rectangle is drawn (the current row has its
// own frame).
class pItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
