/*
 * Fills two linked combo boxes from the market managers and reports the chosen contract. The mode
 * picks the product list once, at construction; after that a change of product runs
 * fillContracts(), which rebuilds the contract box with shortened, unique month texts and keeps
 * the full instrument id as item data. The signal connections are made in a deliberate order
 * around the first fill.
 */
#include "form/market/productSelectWidget.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"

#include "ui_productSelectWidget.h"

#include <QSet>

namespace {
// One source is shared by all selectors; the returned reference lets setTodaySource() replace it
// in place.
std::function<QDate()> &todaySource()
{
    static std::function<QDate()> source = [] { return QDate::currentDate(); };
    return source;
}
} // namespace

productSelectWidget::productSelectWidget(QString mode, QWidget *parent)
    : QWidget(parent), mode(std::move(mode)), ui(std::make_unique<Ui::productSelectWidgetClass>())
{
    ui->setupUi(this);
    QList<ProductModel> products;
    MarketProductManager *manager = MarketProductManager::instance();
    if (this->mode == QLatin1String("selectOption"))
        products = manager->getOptionProducts();
    else if (this->mode == QLatin1String("selectFutures"))
        products = manager->getFuturesProducts();
    else if (this->mode == QLatin1String("selectOuter"))
        products = manager->getOuterProducts();
    for (const ProductModel &product : qAsConst(products))
        ui->comboBox->addItem(QStringLiteral("%1(%2)").arg(product.productID, product.name), product.productID);

    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &productSelectWidget::fillContracts);
    // Adding the first product made index 0 current before the signal was connected, so its
    // contracts are filled by hand.
    if (ui->comboBox->count() > 0)
        fillContracts(0);
    // Connected only now, so that building the selector emits nothing.
    connect(ui->comboBox_2, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Clearing the contract box reports index -1, which names no contract.
        if (index >= 0)
            emit instrumentSelected(ui->comboBox_2->itemData(index).toString());
    });
}

productSelectWidget::~productSelectWidget() = default;

QComboBox *productSelectWidget::productCombo() const
{
    return ui->comboBox;
}

QComboBox *productSelectWidget::contractCombo() const
{
    return ui->comboBox_2;
}

void productSelectWidget::setTodaySource(std::function<QDate()> source)
{
    todaySource() = std::move(source);
}

QString productSelectWidget::contractText(const QString &mode, const InstrumentModel &instrument)
{
    if (mode == QLatin1String("selectOption"))
        return instrument.underlyingInstrumentID.toUpper().remove(instrument.underlyingProductID.toUpper());
    // For a dotted id the parts before the first dot are compared: AB2501.X with product AB.X
    // gives 2501.
    if (instrument.instrumentID.contains(QLatin1Char('.'))) {
        const QString id = instrument.instrumentID.section(QLatin1Char('.'), 0, 0).toUpper();
        const QString product = instrument.productID.section(QLatin1Char('.'), 0, 0).toUpper();
        return QString(id).remove(product);
    }
    return instrument.instrumentID.toUpper().remove(instrument.productID.toUpper());
}

int productSelectWidget::daysToExpiry(const QString &expireDate, const QDate &today)
{
    const QDate date = QDate::fromString(expireDate, QStringLiteral("yyyyMMdd"));
    if (!date.isValid() || !today.isValid())
        return 0;
    // Tomorrow gives 1, today 0, and a date already past a negative number.
    return int(today.daysTo(date));
}

void productSelectWidget::fillContracts(int productIndex)
{
    if (productIndex < 0)
        return;
    ui->comboBox_2->clear();
    const QString productID = ui->comboBox->itemData(productIndex).toString();
    const QList<InstrumentModel> instruments = MarketInstrumentManager::instance()->getInstrumentsByProduct(productID);
    const QDate today = todaySource()();
    QSet<QString> used;
    for (const InstrumentModel &instrument : instruments) {
        QString text = contractText(mode, instrument);
        // Instruments with the same text, such as options on one underlying month, share one
        // entry, and the first in the manager's order supplies its id. The test comes before the
        // day count is appended, so it compares the bare text.
        if (text.isEmpty() || used.contains(text))
            continue;
        used.insert(text);
        if (instrument.expireDate != QLatin1String("0"))
            text += QStringLiteral("(%1天)").arg(daysToExpiry(instrument.expireDate, today));
        // The first entry added to the emptied box becomes current, so once the selector is built
        // a change of product also emits that product's first contract.
        ui->comboBox_2->addItem(text, instrument.instrumentID);
    }
}
