/*
 * Builds the text rows of a bar's information box and finds a free corner for the box. rows()
 * produces the tall form, and compactRows() folds that same list into one line per name and value,
 * relying on its order. place() works from a measured size only and knows nothing of the rows.
 */
#include "quotedisplay/QdInfoBox.h"

#include <algorithm>

namespace QuoteDisplay {

std::vector<QdInfoBox::Row> QdInfoBox::rows(const QdBarType &bar, double reference, int precision,
                                            const QdPalette &palette)
{
    auto price = [precision](double value) { return QString::number(value, 'f', precision); };
    const double c = bar.close - bar.open;
    const QColor byC = c > 0 ? palette.rise : (c < 0 ? palette.fall : palette.foreground);
    // The open is coloured against the reference price, while the close and the change are
    // coloured against the bar's own open.
    const QColor openColor =
        bar.open > reference ? palette.rise : (bar.open < reference ? palette.fall : palette.foreground);
    // An open of 0 has no percentage and would divide by zero. Otherwise an open of 4000 and a
    // close of 4100 give 100 / 4000 * 100, shown as 2.50%.
    const QString change = bar.open == 0 ? QStringLiteral("--")
                                         : QString::number(c / bar.open * 100, 'f', 2) + QStringLiteral("%");
    // The order is a contract with compactRows(): the time first, then strictly alternating names
    // and values.
    return {
        {bar.startTime.toString(QStringLiteral("MMddHHmm")), QColor(Qt::white)},
        {QStringLiteral("开  盘"), openColor},
        {price(bar.open), QColor()},
        {QStringLiteral("最  高"), QColor()},
        {price(bar.high), bar.high > bar.open ? palette.rise : QColor()},
        {QStringLiteral("最  低"), palette.foreground},
        {price(bar.low), bar.low < bar.open ? palette.fall : QColor()},
        {QStringLiteral("收  盘"), palette.foreground},
        {price(bar.close), byC},
        {QStringLiteral("成交量"), palette.foreground},
        {QString::number(bar.volume, 'f', 0), QColor()},
        {QStringLiteral("持  仓"), QColor()},
        {QString::number(bar.openInterest, 'f', 0), QColor()},
        {QStringLiteral("涨  跌"), QColor()},
        {price(c), byC},
        {QStringLiteral("幅  度"), palette.foreground},
        {change, byC},
    };
}

std::vector<QdInfoBox::Row> QdInfoBox::compactRows(const std::vector<Row> &rows)
{
    std::vector<Row> compact;
    if (rows.empty())
        return compact;
    compact.push_back(rows.front());
    // Names sit at odd indices with their values right after, so 17 rows become 9; a trailing name
    // without a value is dropped.
    for (size_t i = 1; i + 1 < rows.size(); i += 2) {
        const Row &label = rows[i];
        const Row &value = rows[i + 1];
        QString name = label.text;
        name.remove(QLatin1Char(' '));
        // The value's colour wins because it carries the rise or fall; if both are invalid the
        // line keeps the pen of the one above.
        compact.push_back({name + QLatin1Char(' ') + value.text, value.color.isValid() ? value.color : label.color});
    }
    return compact;
}

QRectF QdInfoBox::place(const QRectF &inner, double cursorX, const QSizeF &size, const std::vector<QRectF> &avoid)
{
    // A cursor on or beyond the left edge, or from the centre rightwards, does not count as left,
    // and the box then tries the left corner first.
    const bool cursorOnLeft = cursorX > inner.left() && cursorX < inner.center().x();
    const double right = inner.right() - kPadding - size.width();
    const double left = inner.left() + kPadding;
    const double top = inner.top() + kPadding;
    const double bottom = inner.bottom() - kPadding - size.height();
    // With inner from 0 to 400, a cursor at 100 and a box 80 wide, the first corner tried is at x
    // 400 - 3 - 80 = 317.
    const double away = cursorOnLeft ? right : left;
    const double near = cursorOnLeft ? left : right;
    for (const QPointF &corner : {QPointF(away, top), QPointF(near, top), QPointF(away, bottom), QPointF(near, bottom)}) {
        const QRectF box(corner, size);
        if (std::none_of(avoid.begin(), avoid.end(), [&](const QRectF &other) { return other.intersects(box); }))
            return box;
    }
    return QRectF();
}

} // namespace QuoteDisplay
