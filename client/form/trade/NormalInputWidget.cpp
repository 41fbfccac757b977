#include "form/trade/NormalInputWidget.h"

#include "coreWidgets/MessageBoxUtil.h"
#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/PriceTypeText.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/UserInstrumentButtons.h"
#include "form/trade/VolumeInputPopup.h"
#include "form/trade/VolumePopupPlacement.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"

#include "ui_NormalInputWidget.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>

// The widget itself: its form, the instrument box and the selections of the
// other views, the price and volume boxes with their menus and pad, and its
// events. The quote and display, the estimates and the submission are in
// NormalInputWidgetQuotes.cpp, NormalInputWidgetEstimates.cpp and
// NormalInputWidgetSubmission.cpp.

QLineEdit *NormalInputWidget::editorOf(QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>();
}

NormalInputWidget::NormalInputWidget(QWidget *parent, const OrderEntryContext &context)
    : QWidget(parent)
    , m_context(context.resolved())
    , m_rates(
          m_context.engine,
          [this] {
              refreshOpenMaxima();
              refreshMarginLabel();
          },
          [this] { refreshCommissionLabel(); })
    , ui(std::make_unique<Ui::NormalInputWidgetClass>())
{
    ui->setupUi(this);
    // Each order panel shows three lines (price or rule, side, maxima) and
    // keeps room for them in any font.
    const int panelHeight = 3 * fontMetrics().lineSpacing() + 8;
    for (QWidget *panel : {ui->frmBuyOuter, ui->frmSellOuter, ui->frmCloseOuter, ui->frmBackhandOuter})
        panel->setMinimumHeight(std::max(panel->minimumHeight(), panelHeight));
    setMinimumWidth(50);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMouseTracking(true);
    showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, this);
    };

    connect(this, &NormalInputWidget::signalsInstrumentSimpleQuoteReceived, this,
            &NormalInputWidget::slotInstrumentSimpleQuoteReceived, Qt::QueuedConnection);
    installEventFilter(this);
    for (QLabel *caption : {ui->lblBuyOpenMax, ui->lblSellOpenMax, ui->lblLongCloseMax, ui->lblShortCloseMax,
                            ui->lblLongBackhandMax, ui->lblShortBackhandMax})
        caption->installEventFilter(this);
    setUpInstrumentEntry();
    m_marketStatus = m_context.market->getStatus();
    setUpPriceAndVolume();
    connect(m_context.traders, &TraderDataManager::tradeRatioChanged, this,
            &NormalInputWidget::rebuildSelectedAccounts);
    m_userInstruments->refresh(m_currentInstrument.instrumentID, isOption());
    setupSubmission();

    m_link = std::make_shared<QuoteListenerLink>(this, [this](const InstrumentQuoteModel &quote) {
        onSimpleQuotePushed(quote);
    });
    m_outcomes = std::make_shared<QuoteJobChannel>(this, "takeQuoteJobOutcomes");
    m_queue = QuoteTaskQueue::create();
}

void NormalInputWidget::setUpInstrumentEntry()
{
    connect(ui->btnLock, &QPushButton::toggled, ui->edtInstrumentID, [this](bool locked) {
        ui->edtInstrumentID->setEnabled(!locked);
    });
    m_userInstruments = new UserInstrumentButtons(
        ui->btnSelectUserInstrument, ui->btnUserInstrument, m_context.instruments, this, [this](QAction *entry) {
            connect(entry, &QAction::triggered, this, &NormalInputWidget::userInstrumentMenuItemTriggered);
        });

    m_instrumentIds = m_context.instruments->instruments().keys();
    auto *completer = new QCompleter(m_instrumentIds, this);
    ui->edtInstrumentID->setCompleter(completer);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
            &NormalInputWidget::instrumentEditingFinished);
    connect(ui->edtInstrumentID, &QLineEdit::editingFinished, this, &NormalInputWidget::instrumentEditingFinished);
}

void NormalInputWidget::setUpPriceAndVolume()
{
    m_volumePopup = new VolumeInputPopup(this);
    m_volumePopup->setFixedSize(120, 120);
    m_volumePopup->hide();
    m_volumePopup->setVolumeBox(ui->spnVolumeInput);
    connect(m_volumePopup, &VolumeInputPopup::volumeSelected, ui->spnVolumeInput, &QSpinBox::setValue);
    editorOf(ui->spnVolumeInput)->installEventFilter(this);

    m_priceTypeMenu = new QMenu(this);
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        QAction *action = m_priceTypeMenu->addAction(priceTypeText(type));
        connect(action, &QAction::triggered, this, [this, type] { setPriceType(type); });
    }
    connect(ui->btnPriceInput, &QPushButton::clicked, this, [this] {
        QPushButton *button = ui->btnPriceInput;
        m_priceTypeMenu->popup(button->mapToGlobal(QPoint(button->width() / 2, -button->height() / 2)));
    });

    ui->spnVolumeInput->setRange(1, 100000);
    ui->spnVolumeInput->setValue(1);
    ui->spnPriceInput->provider = this;
    {
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setRange(-1000000, 1000000);
    }
    ui->spnPriceInput->setEnabled(false);
    // Every text the boxes show, typed or not, reaches the total and the
    // buttons, including what no order takes ("0", "-5", an empty box).
    connect(ui->spnVolumeInput, &OrderVolumeSpinBox::shownTextChanged, this, &NormalInputWidget::volumeValueChanged,
            Qt::QueuedConnection);
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::shownTextChanged, this, &NormalInputWidget::priceValueChanged,
            Qt::QueuedConnection);
    // What the trader types is the price from the first key on, so a quote
    // arriving meanwhile never writes a named price over it.
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::textTyped, this, [this](const QString &text) {
        m_priceType = OrderEntryPlanner::TypedPrice;
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (text == priceTypeText(type))
                m_priceType = type;
        }
    });
    // The arrows and the wheel step from the last price a named price is
    // worth, and what they write is a typed price.
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::aboutToStep, this, [this] {
        if (!isNamedPrice())
            return;
        m_priceType = OrderEntryPlanner::TypedPrice;
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setValue(m_lastQuote.lastPrice);
    });
    connect(ui->spnPriceInput, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_priceType == OrderEntryPlanner::TypedPrice)
            showTypedPrice(typedPrice());
    });
    refreshVolumeTotal();
}

NormalInputWidget::~NormalInputWidget()
{
    reset();
    // Quotes and job outcomes still on their way are dropped from here on.
    m_link->detach();
    m_outcomes->detach();
}

void NormalInputWidget::userInstrumentMenuItemTriggered(bool checked)
{
    Q_UNUSED(checked)
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !ui->edtInstrumentID->isEnabled())
        return;
    const QString id = action->data().toString();
    if (id.isEmpty() || id == m_currentInstrument.instrumentID || !m_instrumentIds.contains(id))
        return;
    ui->edtInstrumentID->setText(id);
    ui->spnVolumeInput->setValue(1);
    afterInstrumentSelected(id);
}

void NormalInputWidget::selectFromView(const QString &instrumentId)
{
    if (!isVisible())
        return;
    setWindowState(Qt::WindowNoState);
    raise();
    if (!ui->edtInstrumentID->isEnabled())
        return;
    if (instrumentId == m_currentInstrument.instrumentID || !m_instrumentIds.contains(instrumentId))
        return;
    ui->edtInstrumentID->setText(instrumentId);
    ui->spnVolumeInput->setValue(1);
    afterInstrumentSelected(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedPosition(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedOrder(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedTrade(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedInstrument(InstrumentModel instrument)
{
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotUpdateSelectedUserInstrument(InstrumentModel instrument)
{
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotInstrumentDoubleClicked(InstrumentModel instrument, signed char source, int volume)
{
    Q_UNUSED(source)
    Q_UNUSED(volume)
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotOptionDoubleClicked(OptionInstrumentModel option, int volume)
{
    Q_UNUSED(volume)
    selectFromView(option.instrumentID);
}

void NormalInputWidget::slotOrderTabBarClicked(int index)
{
    if (index != 0)
        return;
    reset();
    m_rates.clearMargins();
}

void NormalInputWidget::slotSubOrderTabBarClicked(int index)
{
    if (index == 1)
        reset();
}

void NormalInputWidget::slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status)
{
    const bool left = m_marketStatus == kMarketReady && status != kMarketReady;
    m_marketStatus = status;
    if (left && !m_currentInstrument.instrumentID.isEmpty())
        m_lastQuote.updateTime = 0;
}

void NormalInputWidget::instrumentEditingFinished()
{
    const QString text = ui->edtInstrumentID->text();
    if (text.isEmpty())
        return;
    if (m_instrumentIds.contains(text)) {
        afterInstrumentSelected(text);
        return;
    }
    ui->edtInstrumentID->setText(m_currentInstrument.instrumentID);
    showMessage(QMessageBox::Information, tr("合约输入错误"), tr("输入的合约: %1 不存在").arg(text));
}

void NormalInputWidget::showVolumePopup()
{
    const auto rectIn = [this](const QWidget *child) { return QRect(child->mapTo(this, QPoint(0, 0)), child->size()); };
    const auto at = VolumePopupPlacement::place(
        rectIn(ui->spnVolumeInput), m_volumePopup->size(), rect(),
        {rectIn(ui->frmBuyOuter), rectIn(ui->frmSellOuter), rectIn(ui->frmCloseOuter), rectIn(ui->frmBackhandOuter)});
    if (!at)
        return;
    m_volumePopup->move(*at);
    m_volumePopup->show();
    m_volumePopup->raise();
}

bool NormalInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == editorOf(ui->spnVolumeInput)) {
        showVolumePopup();
    } else if (event->type() == QEvent::MouseMove && watched == this) {
        m_volumePopup->hide();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (auto *caption = qobject_cast<QLabel *>(watched)) {
            if (const auto volume = OrderEntryPlanner::captionVolume(caption->text()))
                ui->spnVolumeInput->setValue(*volume);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NormalInputWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshDisplay();
}

void NormalInputWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    reset();
    hide();
}
