/*
 * Runs a quote list and a chart window as two stacked pages. A category choice goes to
 * onCategorySelected, which refills the product bar, gathers the instruments and hands them to the
 * table model. A double click in the table only emits formTypeChange; the page changes in
 * showInstrument, backQuote and changeMarket, which also release the quotes of the page being
 * left. Here market says whose categories the bars hold, showType what is on show (a chart type or
 * a market number), and previousShowType what a double click reopens.
 */
#include "form/market/QuoteForm.h"

#include "form/market/NotLoadedNotice.h"
#include "form/market/QuoteButtonListWidget.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteTableModel.h"
#include "form/market/QuoteTableView.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "util/StringUtil.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using QuoteDisplay::QdDrawToolType;

namespace {
// The table selects a located row only once its rows are in place.
constexpr int locateDelayMs = 100;

// The kind of a product is read from its display name. buildProductList keeps the options in the
// option market and everything else in the other markets, so a name without these words is listed
// with the futures.
bool isOptionProduct(const QString &name)
{
    return name.contains(QStringLiteral("期权")) || name.contains(QStringLiteral("买权"))
        || name.contains(QStringLiteral("卖权"));
}
} // namespace

QuoteForm::QuoteForm(int market, int showType, QWidget *)
    : market(market)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(this);
    layout->addWidget(stackedWidget);

    auto *listPage = new QWidget(stackedWidget);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setSpacing(2);
    listLayout->setContentsMargins(0, 0, 0, 0);
    categoryBar = new QuoteButtonListWidget(listPage, true);
    categoryBar->setObjectName(QStringLiteral("Qss"));
    categoryBar->setButtons(buildCategoryList());
    productBar = new QuoteButtonListWidget(listPage, false);
    productBar->setButtons({});
    tableView = new QuoteTableView(listPage);
    listLayout->addWidget(categoryBar);
    listLayout->addWidget(productBar);
    listLayout->addWidget(tableView);
    // The order of the two addWidget calls fixes the page numbers that setCurrentIndex uses
    // elsewhere: 0 for the list, 1 for the chart.
    stackedWidget->addWidget(listPage);

    chartWindow = new QdDisplayManagerWidget(stackedWidget);
    stackedWidget->addWidget(chartWindow);
    chartWindow->installEventFilter(this);

    // The connections are made before the default category is selected at the end, so that this
    // first selection is already heard.
    connect(categoryBar, &QuoteButtonListWidget::SelectChanged, this, &QuoteForm::onCategorySelected);
    // A product choice works on the list already in the model; currentCategory and
    // shownInstruments stay as they are.
    connect(productBar, &QuoteButtonListWidget::SelectChanged, this, [this](QString value) {
        hideSortIndicators();
        tableView->quoteModel()->locateProduct(value);
    });
    connect(tableView, &BaseTableView::openWidget, this, &BaseForm::openWidget);
    connect(tableView, &BaseTableView::closeWidget, this, &BaseForm::closeWidget);
    connect(tableView, &QuoteTableView::SelectedChange, this, &BaseForm::instrumentChange);
    connect(tableView, &QAbstractItemView::doubleClicked, this, &QuoteForm::onTableDoubleClicked);
    connect(MarketInstrumentManager::instance(), &MarketInstrumentManager::onCustomInstrumentChanged, this,
            &QuoteForm::onCustomInstrumentChanged);
    connect(chartWindow, &QdDisplayManagerWidget::formTypeChange, this, &BaseForm::formTypeChange);
    connect(chartWindow, &QdDisplayManagerWidget::isConnectChange, this, &BaseForm::isConnectChange);
    connect(chartWindow, &QdDisplayManagerWidget::backQuoteForm, this, &BaseForm::needBackQuote);
    connect(chartWindow, &QdDisplayManagerWidget::navigatedTo, this, &BaseForm::shownInstrumentChanged);
    connect(chartWindow, &QdDisplayManagerWidget::drawToolChanged, this, &QuoteForm::DrawToolChanged);
    connect(chartWindow, &QdDisplayManagerWidget::openWidget, this, &BaseForm::openWidget);
    connect(chartWindow, &QdDisplayManagerWidget::closeWidget, this, &BaseForm::closeWidget);

    // The parameter hides the member of the same name, hence the explicit this.
    this->showType = showType;
    // Opening on the chart selects no category, so shownInstruments stays empty until backQuote or
    // changeMarket fills the list page.
    if (isChartType(showType))
        stackedWidget->setCurrentIndex(1);
    else
        categoryBar->selectValue(defaultCategory(market), true);
}

QuoteForm::~QuoteForm() = default;

bool QuoteForm::isChartType(int type)
{
    return type == StackedWidgetShowType_KLine || type == StackedWidgetShowType_TimeShare;
}

// Other values give an empty string, which changeMarket reads as nothing to select.
QString QuoteForm::defaultCategory(int market)
{
    switch (market) {
    case StackedWidgetShowType_FuturesQuote:
        return QStringLiteral("main");
    case StackedWidgetShowType_OptionQuote:
        return QStringLiteral("CFFEX");
    case StackedWidgetShowType_OuterQuote:
        return QStringLiteral("mainOuter");
    default:
        return QString();
    }
}

// The values built here steer onCategorySelected, buildProductList and getCategoryInstruments: a
// leading "select" asks for an instrument, a leading "tl" marks the combinations of the exchange
// that follows, and the rest are fixed words or exchange codes. A new value has to fit these
// prefix tests.
QList<QuoteButtonItem> QuoteForm::buildCategoryList() const
{
    QList<QuoteButtonItem> list;
    for (const ExchangeModel &exchange :
         MarketExchangeManager::instance()->getExchanges(market == StackedWidgetShowType_OuterQuote)) {
        const QString caption =
            exchange.simplifiedName.isEmpty() ? StringUtil::getExchangeName(exchange.code) : exchange.simplifiedName;
        list.append(QuoteButtonItem{caption, exchange.code});
    }
    QString search = QStringLiteral("selectFutures");
    if (market == StackedWidgetShowType_FuturesQuote) {
        // Each prepend goes in front of the previous one, so the buttons appear in reverse order
        // of these calls: search, watch list, "main", "night", then the exchanges and the three
        // combination entries.
        list.prepend(QuoteButtonItem{tr("夜盘"), QStringLiteral("night")});
        list.prepend(QuoteButtonItem{tr("主力"), QStringLiteral("main")});
        list.append(QuoteButtonItem{tr("大连套利"), QStringLiteral("tlDCE")});
        list.append(QuoteButtonItem{tr("郑州套利"), QStringLiteral("tlCZCE")});
        list.append(QuoteButtonItem{tr("广州套利"), QStringLiteral("tlGFEX")});
    } else if (market == StackedWidgetShowType_OuterQuote) {
        list.prepend(QuoteButtonItem{tr("主力"), QStringLiteral("mainOuter")});
        search = QStringLiteral("selectOuter");
    } else {
        search = QStringLiteral("selectOption");
    }
    list.prepend(QuoteButtonItem{tr("自选"), QStringLiteral("custom")});
    list.prepend(QuoteButtonItem{tr("搜索"), search});
    return list;
}

QList<QuoteButtonItem> QuoteForm::buildProductList(const QString &value) const
{
    QList<QuoteButtonItem> list;
    if (value == QLatin1String("main") || value == QLatin1String("custom") || value == QLatin1String("mainOuter"))
        return list;
    // Cutting the two-letter prefix leaves the exchange code: "tlDCE" becomes "DCE".
    const bool combination = value.startsWith(QLatin1String("tl"));
    const QString exchange = combination ? value.mid(2) : value;
    const QList<ProductModel> products = exchange == QLatin1String("night")
        ? MarketProductManager::instance()->getNightProducts()
        : MarketProductManager::instance()->getProductsByExchange(exchange);
    const bool wantOptions = market == StackedWidgetShowType_OptionQuote;
    for (const ProductModel &product : products) {
        if (isOptionProduct(product.name) == wantOptions)
            list.append(QuoteButtonItem{product.name, product.productID});
    }
    if (!wantOptions && !combination)
        list.prepend(QuoteButtonItem{tr("主力"), QStringLiteral("main")});
    return list;
}

QList<InstrumentModel> QuoteForm::getCategoryInstruments(const QString &value) const
{
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    // The option market is settled first, because its bar holds only the search, the watch list
    // and exchange codes; none of the prefixes below apply to it.
    if (market == StackedWidgetShowType_OptionQuote) {
        if (value == QLatin1String("custom"))
            return instruments->getCustomInstruments();
        return instruments->getOptionInstrumentsByExchange(value);
    }
    if (value.startsWith(QLatin1String("tl")))
        return instruments->getCombinationInstrumentsByExchange(value.mid(2));
    if (value == QLatin1String("night"))
        return instruments->nightInstruments().values();
    // Covers both "main" and "mainOuter"; the market, not the value, decides which of the two
    // lists is fetched.
    if (value.startsWith(QLatin1String("main"))) {
        QList<InstrumentModel> list = instruments->getMainInstruments(market == StackedWidgetShowType_OuterQuote);
        // Ids compare by character code, so capitals come before small letters: "CF601" stands
        // ahead of "ag2602".
        std::stable_sort(list.begin(), list.end(), [](const InstrumentModel &a, const InstrumentModel &b) {
            return a.instrumentID < b.instrumentID;
        });
        return list;
    }
    if (value == QLatin1String("custom"))
        return instruments->getCustomInstruments();
    return instruments->getFuturesInstrumentsByExchange(value);
}

void QuoteForm::onCategorySelected(QString value, bool needScoll)
{
    // What follows the prefix is taken as an instrument id. The return comes before
    // currentCategory is set, so a search by itself does not count as a category, and an unknown
    // id changes nothing.
    if (value.startsWith(QLatin1String("select"))) {
        selectInstrument(value.remove(QStringLiteral("select")));
        return;
    }
    // Choosing the current category again does not rebuild the list. Code that changes the market
    // must therefore clear currentCategory first, or a category with the same name would keep the
    // old rows.
    if (value == currentCategory)
        return;
    currentCategory = value;
    productBar->setButtons(buildProductList(value));
    // Combination lists cannot be sorted by their header.
    tableView->headerSortEnabled = !value.startsWith(QLatin1String("tl"));
    shownInstruments = getCategoryInstruments(value);
    tableView->quoteModel()->setInstrumentList(shownInstruments, needScoll);
    NotLoadedNotice::show(tableView, value == QLatin1String("custom")
                                         ? NotLoadedNotice::ofWatchList(*MarketInstrumentManager::instance())
                                         : QString());
    hideSortIndicators();
}

void QuoteForm::hideSortIndicators()
{
    // The frozen part of the table has a header of its own, so the indicator is hidden in both.
    tableView->horizontalHeader()->setSortIndicatorShown(false);
    tableView->frozenView()->horizontalHeader()->setSortIndicatorShown(false);
}

// Callers put page 0 on show first and then ask for this, since the table may have given up its
// quotes while the chart was shown.
void QuoteForm::refreshVisibleRows()
{
    emit tableView->quoteModel()->NeedupdateViewData();
}

void QuoteForm::selectExchangeCategory(const QString &category, const QString &instrumentID)
{
    categoryBar->selectValue(category, false);
    // The table is the timer's context object, so the call is dropped if the table is destroyed
    // within the delay. The id is captured by value because the caller's string may be gone by
    // then.
    QTimer::singleShot(locateDelayMs, tableView, [view = tableView, instrumentID] { view->locateInstrument(instrumentID); });
}

void QuoteForm::selectInstrument(QString instrumentID)
{
    bool known = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentID, &known);
    if (!known)
        return;
    if (isChartType(showType)) {
        chartWindow->SetInstrument(instrument, -1, showType, false);
        return;
    }
    // A combination on DCE is found under "tlDCE", any other instrument there under "DCE". If that
    // category is already current, the rows stay and only the delayed locating takes effect.
    const QString category = instrument.category == InstrumentModel::Combination ? QStringLiteral("tl") + instrument.exchange : instrument.exchange;
    selectExchangeCategory(category, instrumentID);
}

void QuoteForm::showInstrument(QString instrumentID, int kLineType, StackedWidgetShowType type)
{
    // The lookup comes before any page change, so an unknown id leaves page, registrations and
    // showType untouched.
    bool known = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentID, &known);
    if (!known)
        return;
    // StackedWidgetShowType_None means keep the present page. Switching between the two chart
    // types also enters this block, but stays on page 1.
    if (type != StackedWidgetShowType_None && type != showType) {
        if (isChartType(type)) {
            stackedWidget->setCurrentIndex(1);
            tableView->quoteModel()->NoRegistMarket();
        } else {
            stackedWidget->setCurrentIndex(0);
            chartWindow->NoRegistMarket();
            refreshVisibleRows();
        }
        showType = type;
    }
    // Runs after showType is updated, so the chart receives the new type. With a list type only
    // the page changes and the instrument is not located.
    if (isChartType(showType))
        chartWindow->SetInstrument(instrument, kLineType, showType, false);
}

void QuoteForm::setConnect(bool linked)
{
    chartWindow->setLinkState(linked);
}

int QuoteForm::backQuote(QString instrumentID)
{
    stackedWidget->setCurrentIndex(0);
    chartWindow->NoRegistMarket();
    bool known = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentID, &known);
    if (known) {
        // The instrument's own market is worked out from the id and category: a dot in the id
        // means the outer market, then the option category decides, and the rest is futures.
        int instrumentMarket = StackedWidgetShowType_FuturesQuote;
        if (instrumentID.contains(QLatin1Char('.')))
            instrumentMarket = StackedWidgetShowType_OuterQuote;
        else if (instrument.category == InstrumentModel::Option)
            instrumentMarket = StackedWidgetShowType_OptionQuote;
        if (instrumentMarket == market) {
            // A list that already has rows is left as the user last saw it. It is filled only when
            // empty, for instance after the form was opened directly on the chart.
            if (shownInstruments.isEmpty()) {
                // An ampersand in the id marks a combination: "SP a2601&a2605" on DCE leads to
                // "tlDCE".
                const QString category = instrumentID.contains(QLatin1Char('&'))
                    ? QStringLiteral("tl") + instrument.exchange
                    : instrument.exchange;
                selectExchangeCategory(category, instrumentID);
            }
        } else {
            // The list page follows the new market at once, so that it never
            // shows the categories of a market the dock no longer names.
            market = instrumentMarket;
            // buildCategoryList reads market, so the new market has to be assigned before this
            // call.
            categoryBar->setButtons(buildCategoryList());
            // Exchange codes can occur in two markets. Going from options under "CFFEX" to a
            // future of the same exchange selects "CFFEX" again, and without this clear
            // onCategorySelected would return early and keep the options.
            currentCategory.clear();
            shownInstruments.clear();
            selectExchangeCategory(instrumentID.contains(QLatin1Char('&'))
                                       ? QStringLiteral("tl") + instrument.exchange
                                       : instrument.exchange,
                                   instrumentID);
        }
    }
    refreshVisibleRows();
    // Must be saved before showType is overwritten. After a return from the time-share chart, the
    // next double click in the table asks for the time-share chart again.
    previousShowType = showType;
    showType = market;
    // The result may differ from the market before the call, since the form follows the
    // instrument.
    return market;
}

void QuoteForm::changeMarket(StackedWidgetShowType newMarket)
{
    stackedWidget->setCurrentIndex(0);
    chartWindow->NoRegistMarket();
    // A chart on show also differs from newMarket, so this block runs even when the market stays
    // the same. The inner test then keeps the rows and the current category.
    if (newMarket != showType) {
        if (newMarket != market) {
            // The old market's page goes with its categories.
            currentCategory.clear();
            shownInstruments.clear();
            productBar->setButtons({});
            // Emptied here because a market without a default category selects nothing below and
            // would otherwise go on showing the old rows.
            tableView->quoteModel()->setInstrumentList({}, true);
        }
        market = newMarket;
        categoryBar->setButtons(buildCategoryList());
        showType = newMarket;
    }
    const QString category = defaultCategory(market);
    if (!category.isEmpty())
        categoryBar->selectValue(category, true);
    refreshVisibleRows();
}

void QuoteForm::onTableDoubleClicked()
{
    // Before the first return from a chart there is no earlier type, and the K-line chart is used.
    const int type = previousShowType == StackedWidgetShowType_None ? StackedWidgetShowType_KLine : previousShowType;
    emit formTypeChange(StackedWidgetShowType(type), chartWindow->currentKLineType(), true);
}

void QuoteForm::onCustomInstrumentChanged()
{
    // Other categories need no update: getCategoryInstruments reads the watch list afresh when
    // "custom" is selected.
    if (currentCategory != QLatin1String("custom"))
        return;
    shownInstruments = MarketInstrumentManager::instance()->getCustomInstruments();
    tableView->quoteModel()->setInstrumentList(shownInstruments, false);
    NotLoadedNotice::show(tableView, NotLoadedNotice::ofWatchList(*MarketInstrumentManager::instance()));
    hideSortIndicators();
}

bool QuoteForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the event go on to the chart window; returning true ends it here.
    if (watched != chartWindow || event->type() != QEvent::ContextMenu)
        return false;
    // A one-time flag: the menu event it swallows also clears it, so the next one opens the menu
    // again.
    if (chartWindow->property("suppressContextMenuOnce").toBool()) {
        chartWindow->setProperty("suppressContextMenuOnce", false);
        return true;
    }
    // No menu opens while a drawing is being placed on the chart.
    if (chartWindow->isCreatingDrawObject())
        return true;
    contextMenu->popup(QCursor::pos());
    return true;
}

QdDrawToolType QuoteForm::getDrawTool() const
{
    // The chart window may have no current control; that reads as no tool here and makes
    // cancelDrawTool do nothing.
    QuoteDisplay::QdBarWidgetControl *control = chartWindow->currentControl();
    return control ? control->getWidget()->getDrawTool() : QuoteDisplay::QdDrawToolNone;
}

void QuoteForm::cancelDrawTool()
{
    QuoteDisplay::QdBarWidgetControl *control = chartWindow->currentControl();
    if (!control)
        return;
    control->getWidget()->cancelDrawTool();
    control->getWidget()->updateData();
}
