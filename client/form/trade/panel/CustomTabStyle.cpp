/*
 * Draws tab labels as left-rounded boxes with the text running downwards, one character per line.
 * A whole tab goes to the base style, which splits it into shape and label and sends both back
 * through this class; the label is then painted here, and the shape matches no branch and draws
 * nothing.
 */
#include "form/trade/panel/CustomTabStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionTab>

CustomTabStyle::CustomTabStyle()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
{
}

QSize CustomTabStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                       const QWidget *widget) const
{
    // Fixed for each tab: a longer text does not make its tab taller.
    if (type == CT_TabBarTab)
        return QSize(25, 80);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CustomTabStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == CE_TabBarTabLabel) {
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        if (!tab)
            return;
        const bool selected = tab->state & State_Selected;
        QRect rect = tab->rect;
        painter->save();
        painter->fillRect(rect, QColor(227, 219, 210));
        rect.setLeft(rect.left() + 2);
        QPainterPath path;
        // With the default odd-even rule the overlap of the two shapes would stay unpainted.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(rect, 6, 6, Qt::AbsoluteSize);
        // Squares off the right corners: a rect spanning x 2 to 24 has its centre at 13 and gets
        // 23 / 2 + 1 = 12 columns, 13 to 24.
        path.addRect(QRect(rect.center().x(), rect.top(), rect.width() / 2 + 1, rect.height()));
        painter->fillPath(path, selected ? QColor(137, 207, 255) : QColor(218, 227, 235));
        QFont font = painter->font();
        font.setBold(true);
        font.setPointSize(12);
        painter->setFont(font);
        painter->setPen(selected ? QColor(248, 252, 255) : QColor(150, 170, 180));
        QString vertical;
        for (const QChar c : tab->text)
            vertical += QString(c) + '\n';
        // A trailing line break would count as an empty line and push the text above the centre.
        vertical.chop(1);
        painter->drawText(rect, Qt::AlignCenter, vertical);
        painter->restore();
        return;
    }
    if (element == CE_TabBarTab)
        QProxyStyle::drawControl(element, option, painter, widget);
}
