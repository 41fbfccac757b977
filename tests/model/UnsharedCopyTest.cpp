/*
 * Checks that UnsharedCopy::of returns records whose texts equal the original's but lie in memory
 * of their own. An order is copied inside a list and a trade by itself, and expectOwnTexts then
 * compares the listed members one by one. A text member added to either record is covered only
 * once it is named in that list.
 */
#include "model/UnsharedCopy.h"

#include <gtest/gtest.h>

namespace {

// Whether each text of the copy equals the original's and shares no storage
// with it; a null text stays null.
template <class Record>
void expectOwnTexts(const Record &original, const Record &copy, std::initializer_list<QString Record::*> texts)
{
    for (QString Record::*text : texts) {
        EXPECT_EQ(copy.*text, original.*text);
        // QString's == treats a null and an empty text as equal, so the null state needs its own
        // check.
        EXPECT_EQ((copy.*text).isNull(), (original.*text).isNull());
        // Empty texts are left out because Qt may point them at common static data, where equal
        // addresses prove nothing.
        if (!(original.*text).isEmpty()) {
            EXPECT_NE((copy.*text).constData(), (original.*text).constData()) << qPrintable(original.*text);
        }
    }
}

} // namespace

TEST(UnsharedCopyTest, CopiesShareNoTextWithTheOriginal)
{
    // An ordinary copy of a QStringLiteral text keeps pointing at the literal's static data, so
    // the address check would notice it. updateTime stays unset but is still compared below.
    LOCOrderModel order;
    order.orderKey = QStringLiteral("1|2|7");
    order.instrumentId = QStringLiteral("rb2405");
    order.insertDate = QStringLiteral("20240103");
    order.insertTime = QStringLiteral("09:00:01");
    order.statusMessage = QStringLiteral("未成交");
    order.orderSysId = QStringLiteral("  1001");
    order.tradeId = QStringLiteral("1");
    order.accountName = QStringLiteral("acc1");
    order.volume = 3;
    const QList<LOCOrderModel> orders = UnsharedCopy::of(QList<LOCOrderModel>{order});
    // Stops the test here if the list has another size, since orders[0] is read next.
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].volume, 3);
    expectOwnTexts(order, orders[0],
                   {&LOCOrderModel::orderKey, &LOCOrderModel::instrumentId, &LOCOrderModel::insertDate,
                    &LOCOrderModel::insertTime, &LOCOrderModel::updateTime, &LOCOrderModel::statusMessage,
                    &LOCOrderModel::orderSysId, &LOCOrderModel::tradeId, &LOCOrderModel::accountName});

    LOCTradeModel fill;
    fill.tradeIdOfFill = QStringLiteral("101");
    fill.instrumentId = QStringLiteral("m2405");
    fill.exchangeId = QStringLiteral("DCE");
    fill.tradingDay = QStringLiteral("20240103");
    fill.orderKey = order.orderKey;
    fill.volume = 2;
    const LOCTradeModel copy = UnsharedCopy::of(fill);
    EXPECT_EQ(copy.volume, 2);
    expectOwnTexts(fill, copy,
                   {&LOCTradeModel::tradeIdOfFill, &LOCTradeModel::instrumentId, &LOCTradeModel::exchangeCode,
                    &LOCTradeModel::exchangeId, &LOCTradeModel::tradeTime, &LOCTradeModel::tradingDay,
                    &LOCTradeModel::orderKey, &LOCTradeModel::orderSysId, &LOCTradeModel::tradeId,
                    &LOCTradeModel::accountName});
}
