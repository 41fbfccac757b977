#pragma once

#include <QString>

class InstrumentModel;
class InstrumentQuoteModel;
class QWidget;
class QdDisplayManagerWidgetClass;
class QuoteTraderDetailListView;

// The chart window beside its charts: the strip of side buttons (the link
// button and the one that shows or hides the right panel) and the right
// panel with the quote panel, the compact order panel and the
// time-and-sales list. It keeps the link state and the panel's width, and
// fits the quote panel's five levels to the room the order panel leaves.
// GUI thread only.
class QdChartSidePanel
{
public:
    // The children of the window's form; the time-and-sales list is made
    // here, in its place on the form.
    QdChartSidePanel(QWidget *window, const QdDisplayManagerWidgetClass &form);

    QuoteTraderDetailListView *dealList() const;
    // The button between the charts and the panel shows or hides it.
    void togglePanel();
    // The link state as the button shows it; setting it emits nothing.
    void setLinkState(bool linked);
    bool linked() const;
    // A click on the link button turns the state over; returns the new one.
    bool toggleLink();
    // The window's height changed.
    void fitToHeight();
    // Showing the compact order panel refreshes its volume captions.
    void setMiniOrderHidden(bool hidden);
    bool miniOrderHidden() const;
    // The compact order panel of a new chart, without a quote yet.
    void showInstrument(const InstrumentModel &instrument);
    // A quote pushed for the instrument on show.
    void updateQuote(const QString &instrumentId, const InstrumentQuoteModel &quote, int decimals);
    // The quote a load read, in the panel restyled for it.
    void showQuote(const QString &instrumentId, const InstrumentQuoteModel &quote, int decimals);
    // A new instrument whose quote has not come: its name and "-".
    void showNoQuote(const QString &instrumentId, int decimals);
    void clearDeals();

private:
    QWidget *window;
    const QdDisplayManagerWidgetClass &ui;
    QuoteTraderDetailListView *traderDetailView = nullptr;
    bool isConnect = false;
    bool rightPanelShown = true;
    int rightPanelWidth = 260;
};
