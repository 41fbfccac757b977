/*
 * Paints a selected cell from a changed copy of its style option and hands the others straight to
 * QItemDelegate. The change is confined to the copy's palette: Qt's own painting then takes
 * Highlight and HighlightedText from it, so nothing is drawn here.
 */
#include "form/market/ItemDelegate.h"

#include "form/market/SelectionColours.h"

ItemDelegate::ItemDelegate(QObject *parent, bool selectionKeepsBackground)
    : QItemDelegate(parent)
    , selectionKeepsBackground(selectionKeepsBackground)
{
}

ItemDelegate::~ItemDelegate() = default;

void ItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The highlight's colours serve a selected cell only: the quote list's
    // cells repaint at every quote, and most of them are not selected.
    if (!(option.state & QStyle::State_Selected)) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem copy(option);
    // value<QColor>() also converts a solid QBrush, the form in which QTableWidgetItem stores its
    // foreground.
    const QColor own = index.data(Qt::ForegroundRole).value<QColor>();
    if (selectionKeepsBackground) {
        // setColor without a group sets Active, Inactive and Disabled alike, so the colour holds
        // whichever group the painting picks.
        copy.palette.setColor(QPalette::HighlightedText, own);
        const QColor background = index.data(Qt::BackgroundRole).value<QColor>();
        copy.palette.setColor(QPalette::Highlight, background.isValid() ? background : QColor(0, 0, 0, 0));
    } else {
        // The group QItemDelegate paints the selection with.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        copy.palette.setColor(QPalette::HighlightedText,
                              SelectionColours::textOn(own, option.palette.color(group, QPalette::Highlight),
                                                       option.palette.color(group, QPalette::HighlightedText)));
    }
    QItemDelegate::paint(painter, copy, index);
}
