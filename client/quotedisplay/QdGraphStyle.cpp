#include "quotedisplay/QdGraphStyle.h"

#include <QBrush>

#include <algorithm>

namespace QuoteDisplay {

QPen QdGraphStyle::pen(const QColor &color, double width, double pixelRatio)
{
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    return QPen(QBrush(color), width / ratio, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QString QdGraphStyle::fixed(double value, int decimals)
{
    return QString::number(value, 'f', std::clamp(decimals, 0, maxDecimals));
}

QString QdGraphStyle::general(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace QuoteDisplay
