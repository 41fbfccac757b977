/*
 * Runs the column beside the chart: its folding, the link button, the quote display, the compact
 * order panel and the deal list. Instrument and quote changes are passed to the order panel even
 * while it is hidden, but its volume labels are refreshed only when it is shown. Showing or hiding
 * that panel also decides whether the depth levels have room.
 */
#include "form/market/QuoteDisplay/QdChartSidePanel.h"

#include "form/market/QuoteDisplay/QdDisplayManagerWidgetClass.h"
#include "form/market/QuoteDisplay/QdMiniOrderPanel.h"
#include "form/market/QuoteSnapshotWidget.h"
#include "form/market/QuoteTraderDetailListView.h"
#include "form/market/QuoteTraderDetailMainView.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QGridLayout>
#include <QLayout>
#include <QPushButton>

QdChartSidePanel::QdChartSidePanel(QWidget *owner, const QdDisplayManagerWidgetClass &form)
    : window(owner)
    , ui(form)
{
    ui.btnConnect->raise();
    // Taken before the panel can be folded; togglePanel needs it to restore the width.
    rightPanelWidth = ui.widget->width();
    ui.miniOrderWidget->hide();

    traderDetailView = new QuoteTraderDetailListView(ui.traderDetailWidget);
    auto *detailLayout = new QGridLayout(ui.traderDetailWidget);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(traderDetailView);
}

QuoteTraderDetailListView *QdChartSidePanel::dealList() const
{
    return traderDetailView;
}

void QdChartSidePanel::togglePanel()
{
    if (rightPanelShown) {
        ui.widget->hide();
        ui.showOrHideBtn->setText(QStringLiteral("<"));
        // The container has a fixed width, so hiding the panel alone would leave a gap. With a
        // panel of 300 and a button strip of 20, it switches between 20 and 320.
        ui.containerWdget->setFixedWidth(ui.btnWidget->width());
        rightPanelShown = false;
    } else {
        ui.widget->show();
        ui.showOrHideBtn->setText(QStringLiteral(">"));
        ui.containerWdget->setFixedWidth(rightPanelWidth + ui.btnWidget->width());
        rightPanelShown = true;
    }
}

bool QdChartSidePanel::toggleLink()
{
    setLinkState(!isConnect);
    return isConnect;
}

void QdChartSidePanel::setLinkState(bool linked)
{
    // The flag and the button's look are set together here, so callers need not touch the button.
    isConnect = linked;
    QFont font = ui.btnConnect->font();
    font.setStrikeOut(!linked);
    ui.btnConnect->setFont(font);
    ui.btnConnect->setText(QStringLiteral("Φ"));
    ui.btnConnect->setChecked(linked);
    ui.btnConnect->setToolTip(linked ? QStringLiteral("联动") : QStringLiteral("未联动"));
}

bool QdChartSidePanel::linked() const
{
    return isConnect;
}

// At the smallest main window (1017 x 800, the trading window hidden) the
// right column holds the compact order panel or the five levels, not both:
// the panel that places orders is kept whole.
void QdChartSidePanel::fitToHeight()
{
    const QMargins margins = ui.widget->layout()->contentsMargins();
    const int column = window->height() - margins.top() - margins.bottom();
    // isHidden() tells whether the panel itself was hidden, so the result is right even before the
    // window is shown. With a window of 800 and margins of 10 and 10, the column is 780, and the
    // levels get room only if both heights together are at most that.
    const int orderPanel = ui.miniOrderWidget->isHidden() ? 0 : ui.miniOrderWidget->sizeHint().height();
    ui.quoteSnapshot->setDepthRoom(column >= QuoteSnapshotWidget::depthHeight + orderPanel);
}

void QdChartSidePanel::setMiniOrderHidden(bool hidden)
{
    ui.miniOrderWidget->setHidden(hidden);
    // Has to follow setHidden, whose result it reads.
    fitToHeight();
    // The order panel may be absent, and a hidden one needs no labels yet.
    if (hidden || !ui.miniOrderPanel)
        return;
    ui.miniOrderPanel->updateCloseVolumeLabels();
    ui.miniOrderPanel->updateOpenVolumeLabels();
}

bool QdChartSidePanel::miniOrderHidden() const
{
    return ui.miniOrderWidget->isHidden();
}

void QdChartSidePanel::showInstrument(const InstrumentModel &instrument)
{
    if (!ui.miniOrderPanel)
        return;
    ui.miniOrderPanel->setCurrentInstrument(instrument);
    // The empty quote removes the previous instrument's prices until a quote for the new one
    // arrives.
    ui.miniOrderPanel->setCurrentQuote(InstrumentQuoteModel());
    // Labels skipped here are brought up to date when setMiniOrderHidden shows the panel.
    if (!ui.miniOrderWidget->isHidden()) {
        ui.miniOrderPanel->updateCloseVolumeLabels();
        ui.miniOrderPanel->updateOpenVolumeLabels();
    }
}

void QdChartSidePanel::updateQuote(const QString &instrumentId, const InstrumentQuoteModel &quote, int decimals)
{
    ui.quoteSnapshot->updateQuote(instrumentId, quote, decimals);
    // Done while hidden too, so the panel opens with the latest quote.
    if (ui.miniOrderPanel)
        ui.miniOrderPanel->setCurrentQuote(quote);
}

void QdChartSidePanel::showQuote(const QString &instrumentId, const InstrumentQuoteModel &quote, int decimals)
{
    ui.quoteSnapshot->showQuote(instrumentId, quote, decimals);
    if (ui.miniOrderPanel)
        ui.miniOrderPanel->setCurrentQuote(quote);
}

void QdChartSidePanel::showNoQuote(const QString &instrumentId, int decimals)
{
    InstrumentQuoteModel blank;
    // The blank quote carries the id, so it still belongs to the instrument on show. The order
    // panel is left alone, as showInstrument has already emptied its quote.
    blank.instrumentID = instrumentId;
    ui.quoteSnapshot->showQuote(instrumentId, blank, decimals);
}

void QdChartSidePanel::clearDeals()
{
    traderDetailView->view()->clearDeals();
    traderDetailView->update();
}
