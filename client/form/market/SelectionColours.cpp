#include "form/market/SelectionColours.h"

#include <QAbstractItemView>

#include <algorithm>
#include <cmath>

const QColor SelectionColours::highlight(0, 0, 80);
const QColor SelectionColours::highlightedText(255, 255, 255);

double SelectionColours::contrast(const QColor &a, const QColor &b)
{
    // Relative luminance of sRGB colours, linearised per channel.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor SelectionColours::textOn(const QColor &own, const QColor &highlight, const QColor &highlightedText)
{
    return own.isValid() && contrast(own, highlight) >= readableContrast ? own : highlightedText;
}

void SelectionColours::install(QAbstractItemView *view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    view->setPalette(palette);
}
