#include "form/market/QuoteSnapshotWidget.h"

#include "form/market/QuoteSnapshotFormat.h"
#include "manager/market/MarketInstrumentManager.h"
#include "util/StringUtil.h"

#include "ui_QuoteSnapshotWidget.h"

namespace {
const char kBarStyle[] = "QProgressBar{border: 1px solid gray;border-radius: 5px;background-color: rgb(0, 255, 0);}"
                         "QProgressBar::chunk{background-color: red;}";
// Either best volume is unknown: no share to show, so no green or red either.
const char kEmptyBarStyle[] = "QProgressBar{border: 1px solid gray;border-radius: 5px;"
                              "background-color: rgb(96, 96, 96);}";

// Restyling a label re-polishes it; most pushes leave the colour as it was.
void setStyleIfChanged(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}
} // namespace

QuoteSnapshotWidget::QuoteSnapshotWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QuoteSnapshotWidgetClass>())
{
    ui->setupUi(this);
    // A long name goes on two lines, the instrument id on the second; a
    // line still too long keeps its beginning and its end.
    ui->instrumentID->setElideMode(Qt::ElideMiddle);
    ui->progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
    // The best bid and ask in 14 pt; their colour, like every price's, is
    // the label's palette, which a quote changes without the re-polishing
    // a style sheet costs (tens of milliseconds a quote in a chart window).
    for (QLabel *best : {ui->buy1Price, ui->sell1Price}) {
        QFont large(QStringLiteral("Arial"));
        large.setPointSize(14);
        best->setFont(large);
    }
}

QuoteSnapshotWidget::~QuoteSnapshotWidget() = default;

void QuoteSnapshotWidget::showQuote(QString fallbackTitle, InstrumentQuoteModel quote, int priceDecimals)
{
    bool found = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(quote.instrumentID, &found);
    if (found) {
        ui->instrumentID->setText(tr("%1（%2）").arg(instrument.instrumentName, instrument.instrumentID));
        ui->instrumentID->setBreakBefore(instrument.instrumentName.size());
        depthInstrument = instrument.exchange == QLatin1String("SHFE") || instrument.exchange == QLatin1String("INE")
                          || instrument.instrumentID.contains(QLatin1Char('.'));
        applyDepth();
    } else {
        ui->instrumentID->setText(fallbackTitle);
        ui->instrumentID->setBreakBefore(-1);
    }
    fillValues(quote, priceDecimals, true);
}

void QuoteSnapshotWidget::setDepthRoom(bool room)
{
    if (room == depthRoom)
        return;
    depthRoom = room;
    applyDepth();
}

void QuoteSnapshotWidget::applyDepth()
{
    const bool depth = depthInstrument && depthRoom;
    setMinimumHeight(depth ? depthHeight : bestLevelHeight);
    ui->widget_4->setVisible(depth);
    ui->widget_3->setVisible(depth);
}

void QuoteSnapshotWidget::updateQuote(QString, InstrumentQuoteModel quote, int priceDecimals)
{
    fillValues(quote, priceDecimals, false);
}

void QuoteSnapshotWidget::fillValues(const InstrumentQuoteModel &quote, int decimals, bool fullFill)
{
    const bool combination = StringUtil::isCombinationInstrumentID(quote.instrumentID);
    const float settlement = quote.preSettlementPrice;
    setVolumeBar(quote.bidVolume1, quote.askVolume1);

    setPriceLabel(ui->buy1Price, quote.bidPrice1, settlement, combination, decimals);
    ui->buy1Volumn->setText(QString::number(quote.bidVolume1));
    setPriceLabel(ui->sell1Price, quote.askPrice1, settlement, combination, decimals);
    ui->sell1Volumn->setText(QString::number(quote.askVolume1));
    const struct
    {
        QLabel *bidPrice, *bidVolume, *askPrice, *askVolume;
        float bid, ask;
        int bidCount, askCount;
    } levels[] = {
        {ui->buy2price, ui->buy2volumn, ui->sell2price, ui->sell2volumn, quote.bidPrice2, quote.askPrice2,
         quote.bidVolume2, quote.askVolume2},
        {ui->buy3price, ui->buy3volumn, ui->sell3price, ui->sell3volumn, quote.bidPrice3, quote.askPrice3,
         quote.bidVolume3, quote.askVolume3},
        {ui->buy4price, ui->buy4volumn, ui->sell4price, ui->sell4volumn, quote.bidPrice4, quote.askPrice4,
         quote.bidVolume4, quote.askVolume4},
        {ui->buy5price, ui->buy5volumn, ui->sell5price, ui->sell5volumn, quote.bidPrice5, quote.askPrice5,
         quote.bidVolume5, quote.askVolume5},
    };
    for (const auto &level : levels) {
        setPriceLabel(level.bidPrice, level.bid, settlement, combination, decimals);
        level.bidVolume->setText(QuoteSnapshotFormat::levelVolume(level.bidCount));
        setPriceLabel(level.askPrice, level.ask, settlement, combination, decimals);
        level.askVolume->setText(QuoteSnapshotFormat::levelVolume(level.askCount));
    }

    setPriceLabel(ui->lastprice, quote.lastPrice, settlement, combination, decimals);
    ui->preSettlementPrice->setText(
        QuoteSnapshotFormat::price(settlement, settlement, combination, decimals).text);
    setPriceLabel(ui->openprice, quote.openPrice, settlement, combination, decimals);
    setPriceLabel(ui->highPrice, quote.highestPrice, settlement, combination, decimals);
    setPriceLabel(ui->lowPrice, quote.lowestPrice, settlement, combination, decimals);
    setPriceLabel(ui->upperLimitPrice, quote.upperLimitPrice, settlement, combination, decimals);
    setPriceLabel(ui->lowerLimitPrice, quote.lowerLimitPrice, settlement, combination, decimals);

    ui->openInterest->setText(QuoteSnapshotFormat::openInterest(quote.openInterest, fullFill));
    ui->acceptVolumn->setText(QuoteSnapshotFormat::volume(quote.volume, combination));
    // The quote record carries no last-trade volume; the panel shows what it
    // shows for an absent one.
    ui->lastTradeVolume->setText(QStringLiteral("0"));
    setChangeLabels(quote.lastPrice, settlement, combination, decimals);
}

void QuoteSnapshotWidget::setPriceLabel(QLabel *label, float price, float preSettlement, bool combination,
                                        int decimals)
{
    const QuoteSnapshotFormat::Value value = QuoteSnapshotFormat::price(price, preSettlement, combination, decimals);
    label->setText(value.text);
    setTone(label, value.tone);
}

void QuoteSnapshotWidget::setTone(QLabel *label, QuoteSnapshotFormat::Tone tone)
{
    const QColor colour = QuoteSnapshotFormat::colour(tone);
    if (label->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void QuoteSnapshotWidget::setChangeLabels(float last, float preSettlement, bool combination, int decimals)
{
    const QuoteSnapshotFormat::Value change = QuoteSnapshotFormat::change(last, preSettlement, combination, decimals);
    ui->upsAndDowns->setText(change.text);
    setTone(ui->upsAndDowns, change.tone);
    const QuoteSnapshotFormat::Value percent = QuoteSnapshotFormat::changePercent(last, preSettlement, combination);
    ui->range->setText(percent.text);
    setTone(ui->range, percent.tone);
}

void QuoteSnapshotWidget::setVolumeBar(int bidVolume, int askVolume)
{
    // A progress bar repaints at once when its value changes: in a window
    // with a chart that composes the whole window through OpenGL, for every
    // quote. It is repainted with the rest of the window instead.
    ui->progressBar->setUpdatesEnabled(false);
    const int share = QuoteSnapshotFormat::bidShare(bidVolume, askVolume);
    if (share < 0) {
        setStyleIfChanged(ui->progressBar, QString::fromLatin1(kEmptyBarStyle));
        ui->progressBar->reset();
    } else {
        setStyleIfChanged(ui->progressBar, QString::fromLatin1(kBarStyle));
        ui->progressBar->setValue(share);
    }
    ui->progressBar->setUpdatesEnabled(true);
}
