/*
 * Writes a quote into the order entry's labels and price box, and marks the order prices that
 * changed. clear() puts a dash in the labels and disables the price box; the next paint() fills
 * them and enables it again. When the price type has no order prices, as with a typed price,
 * paint() leaves both order price labels and the box's text alone and refreshes only the rest.
 */
#include "form/trade/OrderEntryQuoteDisplay.h"

#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/PriceTypeText.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

const char kHaveBackColor[] = "HaveBackColor";
// What a label shows without a value.
const QString kNoValue = QStringLiteral("—");

} // namespace

OrderEntryQuoteDisplay::OrderEntryQuoteDisplay(const Labels &labels)
    : m_labels(labels)
{
}

QString OrderEntryQuoteDisplay::priceText(double price, const Format &format, bool limit)
{
    return OrderEntryPlanner::priceText(price, format.decimals, format.combination, limit);
}

void OrderEntryQuoteDisplay::clear()
{
    for (QLabel *label : {m_labels.maxPrice, m_labels.minPrice, m_labels.buyPrice, m_labels.sellPrice,
                          m_labels.sellOne, m_labels.buyOne, m_labels.sellOneVolume, m_labels.buyOneVolume})
        label->setText(kNoValue);
    m_labels.priceBox->setEnabled(false);
}

void OrderEntryQuoteDisplay::setPriceLabel(QLabel *label, const QString &text)
{
    // Compared before setText(), or the text would always equal itself. Painting the same price a
    // second time sets the property back to false.
    label->setProperty(kHaveBackColor, text != label->text());
    label->setText(text);
    // A style sheet does not follow a changed dynamic property by itself; unpolishing and
    // polishing makes it apply the rules again.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void OrderEntryQuoteDisplay::paint(const InstrumentQuoteModel &quote, int priceType, const Format &format)
{
    m_labels.maxPrice->setText(priceText(quote.upperLimitPrice, format, true));
    m_labels.minPrice->setText(priceText(quote.lowerLimitPrice, format, true));
    m_labels.priceBox->setEnabled(true);
    if (const auto prices = OrderEntryPlanner::orderPrices(priceType, quote, format.tick)) {
        if (priceType == OrderEntryPlanner::MarketPrice) {
            // Without the limit argument, a combination's absent limit reads "0" here, while
            // maxPrice and minPrice show "—" for it.
            m_labels.buyPrice->setText(priceText(prices->buy, format));
            m_labels.sellPrice->setText(priceText(prices->sell, format));
        } else {
            setPriceLabel(m_labels.buyPrice, priceText(prices->buy, format));
            setPriceLabel(m_labels.sellPrice, priceText(prices->sell, format));
        }
        // Written only when it changes: a quote rewriting it would drop the
        // trader's selection in it and the cursor.
        QLineEdit *editor = m_labels.priceBox->findChild<QLineEdit *>();
        if (editor->text() != priceTypeText(priceType))
            editor->setText(priceTypeText(priceType));
    }
    const auto volumeText = [&format](int volume) {
        if (format.combination && volume == InstrumentQuoteModel::absentVolume)
            return kNoValue;
        // Padded on the left to five characters, so 42 gets three leading spaces; longer numbers
        // are not cut.
        return QStringLiteral("%1").arg(volume, 5);
    };
    m_labels.sellOne->setText(
        tr("卖一  %1").arg(priceText(quote.askPrice1, format)));
    m_labels.sellOneVolume->setText(volumeText(quote.askVolume1));
    m_labels.buyOne->setText(
        tr("买一  %1").arg(priceText(quote.bidPrice1, format)));
    m_labels.buyOneVolume->setText(volumeText(quote.bidVolume1));
}
