#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QCoreApplication>
#include <QString>

class DoubleSpinBoxPriceEx;
class QLabel;

// Paints the standard order entry's quote: the day's limits, the best bid
// and ask with their volumes, the two prices a buy and a sell would go at
// by the price type, and the named price in the price box. It holds no
// quote of its own; the entry hands it the last quote it merged. GUI thread.
class OrderEntryQuoteDisplay
{
    Q_DECLARE_TR_FUNCTIONS(OrderEntryQuoteDisplay)

public:
    // The labels and the price box it writes; the entry's form owns them.
    struct Labels
    {
        QLabel *maxPrice = nullptr;
        QLabel *minPrice = nullptr;
        QLabel *buyPrice = nullptr;
        QLabel *sellPrice = nullptr;
        QLabel *sellOne = nullptr;
        QLabel *buyOne = nullptr;
        QLabel *sellOneVolume = nullptr;
        QLabel *buyOneVolume = nullptr;
        DoubleSpinBoxPriceEx *priceBox = nullptr;
    };

    // How the instrument's prices are written.
    struct Format
    {
        double tick = 0.0;
        int decimals = 0;
        bool combination = false;
    };

    explicit OrderEntryQuoteDisplay(const Labels &labels);

    // A price as the entry writes it (OrderEntryPlanner::priceText).
    static QString priceText(double price, const Format &format, bool limit = false);

    // Every quote label a placeholder and the price box closed: no quote yet.
    void clear();
    // The quote's figures, and the order prices of the price type (a typed
    // price keeps what the buttons show).
    void paint(const InstrumentQuoteModel &quote, int priceType, const Format &format);

private:
    // Marks a price that changed, for the style sheet to highlight.
    void setPriceLabel(QLabel *label, const QString &text);

    const Labels m_labels;
};
