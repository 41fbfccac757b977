#pragma once

#include "form/market/QuoteSnapshotFormat.h"
#include "model/InstrumentQuoteModel.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class QuoteSnapshotWidgetClass;
}

// The quote panel of the chart window: title, best bid/ask volume bar, the
// order book (five levels for SHFE, INE and overseas instruments, else the
// best level) and the day statistics. It keeps nothing between calls; every
// call rewrites every value from the quote it is given. GUI thread only.
class QuoteSnapshotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QuoteSnapshotWidget(QWidget *parent = nullptr);
    ~QuoteSnapshotWidget() override;

    // Title, depth layout and every value; the title falls back to the given
    // text for an instrument the reference data does not hold.
    void showQuote(QString fallbackTitle, InstrumentQuoteModel quote, int priceDecimals);
    // Every value, nothing else (a pushed quote).
    void updateQuote(QString, InstrumentQuoteModel quote, int priceDecimals);
    // Whether the panel may take the height of the five levels; without the
    // room it shows the best level alone, as for other instruments.
    void setDepthRoom(bool room);
    // The heights the panel needs with the five levels and without them.
    static constexpr int depthHeight = 520;
    static constexpr int bestLevelHeight = 300;

private:
    void applyDepth();

    void fillValues(const InstrumentQuoteModel &quote, int decimals, bool fullFill);
    void setPriceLabel(QLabel *label, float price, float preSettlement, bool combination, int decimals);
    static void setTone(QLabel *label, QuoteSnapshotFormat::Tone tone);
    void setChangeLabels(float last, float preSettlement, bool combination, int decimals);
    void setVolumeBar(int bidVolume, int askVolume);

    std::unique_ptr<Ui::QuoteSnapshotWidgetClass> ui;
    // The instrument shown trades with five levels; the room to show them.
    bool depthInstrument = false;
    bool depthRoom = true;
};
