#include "form/market/SelectionColours.h"

#include <QAbstractItemView>

#include <algorithm>
#include <cmath>

const QColor SelectionColours::highlight(0, 0, 80);
const QColor SelectionColours::highlightedText(255, 255, 255);
const QColor SelectionColours::rowBase(255, 255, 255);
const QColor SelectionColours::alternateRowBase(247, 247, 247);
const QColor SelectionColours::rowText(0, 0, 0);

namespace {
// Relative luminance of an sRGB colour, linearised per channel.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Every selected cell is weighed against the highlight at every paint (the
// quote list's at every quote), and the highlight is one colour for as long
// as its view's palette and focus stay: its luminance is kept meanwhile.
double highlightLuminance(const QColor &highlight)
{
    thread_local QColor known;
    thread_local double knownLuminance = luminance(known);
    if (highlight != known) {
        known = highlight;
        knownLuminance = luminance(highlight);
    }
    return knownLuminance;
}

double ratio(double x, double y)
{
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
} // namespace

double SelectionColours::contrast(const QColor &a, const QColor &b)
{
    return ratio(luminance(a), luminance(b));
}

QColor SelectionColours::textOn(const QColor &own, const QColor &highlight, const QColor &highlightedText)
{
    if (!own.isValid())
        return highlightedText;
    return ratio(luminance(own), highlightLuminance(highlight)) >= readableContrast ? own : highlightedText;
}

void SelectionColours::install(QAbstractItemView *view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    palette.setColor(QPalette::Base, rowBase);
    palette.setColor(QPalette::AlternateBase, alternateRowBase);
    palette.setColor(QPalette::Text, rowText);
    view->setPalette(palette);
}
