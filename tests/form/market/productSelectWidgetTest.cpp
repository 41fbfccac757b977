/*
 * Builds product selectors over a small table of made-up products and instruments, and checks
 * which entries the two combos offer in each mode, their days to expiry and the signals a choice
 * emits. The manager tables are process-wide and filled once for the suite. The fixture fixes
 * today at 2025-06-01, so the expected day counts do not change with the calendar.
 */
#include "form/market/QuoteButtonListWidget.h"
#include "form/market/productSelectWidget.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The expiry date is written as yyyyMMdd; only options pass an underlying instrument and its
// product.
InstrumentModel instrument(const QString &id, const QString &product, const QString &expireDate,
                           const QString &underlying = QString(), const QString &underlyingProduct = QString())
{
    InstrumentModel model;
    model.instrumentID = id;
    model.productID = product;
    model.expireDate = expireDate;
    model.underlyingInstrumentID = underlying;
    model.underlyingProductID = underlyingProduct;
    return model;
}

ProductModel product(const QString &id, const QString &name, bool outer = false)
{
    ProductModel model;
    model.productID = id;
    model.name = name;
    model.outer = outer;
    model.valid = true;
    return model;
}

// Other tests of this program add products of their own to the shared
// tables: the tests choose their product by id.
void chooseProduct(productSelectWidget &selector, const QString &productID)
{
    // Searches the item data, which is the product id, and not the displayed text; a missing
    // product gives -1. The ASSERT leaves only this helper, so the calling test goes on after a
    // failure.
    const int index = selector.productCombo()->findData(productID);
    ASSERT_GE(index, 0);
    selector.productCombo()->setCurrentIndex(index);
}

// Joins text and data, as in "2512(197天)=wz2512", so one list comparison covers texts, ids and
// order.
QStringList items(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i) + "=" + combo->itemData(i).toString();
    return texts;
}

class productSelectWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MarketProductManager::instance()->setProducts(
            {product("wz", "白银"), product("wz_o", "白银期权"), product("CL", "原油", true)});
        MarketInstrumentManager::instance()->setInstruments({
            // Besides plain contracts the rows hold edge cases: an id that is only the product's
            // letters, expiry dates of "0" and "bad", two options on one underlying, an option
            // whose underlying wz2508 is not in the table, and an id with an exchange suffix.
            instrument("wz2506", "wz", "20250616"),
            instrument("wz2512", "wz", "20251215"),
            instrument("WZ", "wz", "0"),
            instrument("wz2507", "wz", "bad"),
            instrument("wz2506C6000", "wz_o", "20250520", "wz2506", "wz"),
            instrument("wz2506P6000", "wz_o", "20250520", "wz2506", "wz"),
            instrument("wz2508C6000", "wz_o", "0", "wz2508", "wz"),
            instrument("CL2507.NYMEX", "CL.NYMEX", "20250620"),
        });
    }
    void SetUp() override
    {
        productSelectWidget::setTodaySource([] { return QDate(2025, 6, 1); });
    }
    void TearDown() override
    {
        // The source is static and shared by all selectors, so the real date has to be put back
        // for later tests.
        productSelectWidget::setTodaySource([] { return QDate::currentDate(); });
    }
};

TEST_F(productSelectWidgetTest, ContractEntriesByMode)
{
    productSelectWidget futures("selectFutures", nullptr);
    EXPECT_EQ(futures.objectName(), "productSelectWidgetClass");
    EXPECT_TRUE(items(futures.productCombo()).contains("wz(白银)=wz"));
    EXPECT_FALSE(items(futures.productCombo()).contains("wz_o(白银期权)=wz_o"));
    // From June 1 it is 15 days to June 16 and 197 to December 15. The entries come sorted: 2507
    // precedes 2512 although it was added later.
    chooseProduct(futures, "wz");
    // "WZ" leaves nothing of its id; "bad" is no date and gives 0 days.
    EXPECT_EQ(items(futures.contractCombo()),
              QStringList({"2506(15天)=wz2506", "2507(0天)=wz2507", "2512(197天)=wz2512"}));

    productSelectWidget options("selectOption", nullptr);
    EXPECT_TRUE(items(options.productCombo()).contains("wz_o(白银期权)=wz_o"));
    EXPECT_FALSE(items(options.productCombo()).contains("wz(白银)=wz"));
    // May 20 is 12 days before today, hence -12; an expiry of "0" leaves the days out. The put on
    // wz2506 gets no entry of its own.
    chooseProduct(options, "wz_o");
    // One entry per underlying month, carrying its first option.
    EXPECT_EQ(items(options.contractCombo()), QStringList({"2506(-12天)=wz2506C6000", "2508=wz2508C6000"}));

    // Both the product letters and the exchange suffix are cut off, leaving the month.
    EXPECT_EQ(productSelectWidget::contractText("selectOuter", instrument("CL2507.NYMEX", "CL.NYMEX", "0")), "2507");

    // A mode that is not known leaves both combos empty and does not fail.
    productSelectWidget unknown("selectNothing", nullptr);
    EXPECT_EQ(unknown.productCombo()->count(), 0);
    EXPECT_EQ(unknown.contractCombo()->count(), 0);
}

TEST_F(productSelectWidgetTest, ChoosingAContractEmitsItsIdButBuildingDoesNot)
{
    QWidget parent;
    QuoteButtonListWidget bar(&parent, false);
    bar.resize(800, 30);
    QSignalSpy barSpy(&bar, &QuoteButtonListWidget::SelectChanged);
    bar.setButtons({QuoteButtonItem{"", "selectFutures"}});
    ASSERT_NE(bar.productSelector(), nullptr);
    EXPECT_EQ(barSpy.count(), 0);

    QSignalSpy spy(bar.productSelector(), &productSelectWidget::instrumentSelected);
    chooseProduct(*bar.productSelector(), "wz");
    // Index 2 of 2506, 2507 and 2512. Only the last signal is compared, as choosing the product
    // may already have emitted one.
    bar.productSelector()->contractCombo()->setCurrentIndex(2);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toString(), "wz2512");
    ASSERT_FALSE(barSpy.isEmpty());
    // The bar passes the id on with "select" put before it.
    EXPECT_EQ(barSpy.last().at(0).toString(), "selectwz2512");
    EXPECT_FALSE(barSpy.last().at(1).toBool());
}

TEST(productSelectDaysTest, ExpiryDays)
{
    const QDate today(2025, 6, 1);
    EXPECT_EQ(productSelectWidget::daysToExpiry("20250602", today), 1);
    // An expiry already past gives a negative count.
    EXPECT_EQ(productSelectWidget::daysToExpiry("20250530", today), -2);
    EXPECT_EQ(productSelectWidget::daysToExpiry("", today), 0);
    // Text that is no yyyyMMdd date gives 0: empty, written with dashes, or with a month of 13.
    EXPECT_EQ(productSelectWidget::daysToExpiry("2025-06-02", today), 0);
    EXPECT_EQ(productSelectWidget::daysToExpiry("20251301", today), 0);
}
} // namespace
