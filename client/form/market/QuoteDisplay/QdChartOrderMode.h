#pragma once

class QPushButton;
class QdChartPages;

namespace QuoteDisplay {
class QdBarWidgetControl;
}

// The order mode of the chart window's charts (the chart widget's
// DrawOrder), switched through the window's hidden button, which mirrors the
// last switch: a click on it switches the chart on show, a chart's answer
// to an order click turns the mode over on that chart, and F5 and Escape end
// it. The window sends no order itself. GUI thread only.
class QdChartOrderMode
{
public:
    QdChartOrderMode(QPushButton *button, QdChartPages &pages);

    // The button was clicked: the chart on show follows it.
    void buttonClicked();
    // A chart answered an order click (placed, at the price).
    void answered(QuoteDisplay::QdBarWidgetControl *control, bool placed, double price);
    // The chart leaves order mode.
    void end(QuoteDisplay::QdBarWidgetControl *control);
    // The page is switched: the chart on show leaves order mode.
    void leavePage();

private:
    QPushButton *button;
    QdChartPages &pages;
};
