#include "localCondOrder/manager/FiringJournal.h"
#include "model/LocalPriceCondOrderModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LocalPriceCondOrderModel row(int id, int state)
{
    LocalPriceCondOrderModel model;
    model.id = id;
    model.condOrderState = LocalCondOrderState(state);
    return model;
}

// "id:state" of each row of each transaction.
struct Transactions {
    std::vector<std::vector<QString>> stored;
    bool fails = false;

    FiringJournal<LocalPriceCondOrderModel>::Store store()
    {
        return [this](const QList<LocalPriceCondOrderModel> &rows) {
            std::vector<QString> written;
            for (const LocalPriceCondOrderModel &r : rows)
                written.push_back(QStringLiteral("%1:%2").arg(r.id).arg(r.condOrderState));
            stored.push_back(written);
            return !fails;
        };
    }
};

} // namespace

// The marks of one quote go in one transaction, after the settled rows kept
// so far, so that an order settled and fired again ends in its later state;
// a flush with nothing kept writes nothing.
TEST(FiringJournalTest, OneTransactionPerQuoteAndPerFlush)
{
    Transactions db;
    FiringJournal<LocalPriceCondOrderModel> journal(db.store());
    EXPECT_TRUE(journal.write({row(1, 1), row(2, 1), row(3, 1)}));
    EXPECT_TRUE(journal.keep(row(1, 1)));
    EXPECT_FALSE(journal.keep(row(2, 0)));
    EXPECT_TRUE(journal.holdsRows());
    EXPECT_TRUE(journal.write({row(2, 1)}));
    EXPECT_FALSE(journal.holdsRows());
    EXPECT_TRUE(journal.keep(row(3, 1)));
    EXPECT_TRUE(journal.flush());
    EXPECT_TRUE(journal.flush());
    const std::vector<std::vector<QString>> expected{
        {"1:1", "2:1", "3:1"}, {"1:1", "2:0", "2:1"}, {"3:1"}};
    EXPECT_EQ(db.stored, expected);
}

// A refused transaction loses nothing kept: the kept rows stay kept, ahead
// of what comes next, while the rows it was given are the caller's (the
// mark of an order that did not go out is not kept). A row the engine
// stored apart takes the place of the kept rows of its order.
TEST(FiringJournalTest, ARefusedTransactionKeepsWhatWasKept)
{
    Transactions db;
    db.fails = true;
    FiringJournal<LocalPriceCondOrderModel> journal(db.store());
    EXPECT_TRUE(journal.keep(row(4, 0)));
    EXPECT_FALSE(journal.keep(row(6, 1)));
    EXPECT_FALSE(journal.write({row(5, 1)}));
    EXPECT_FALSE(journal.flush());
    EXPECT_EQ(journal.keptIds(), (QSet<int>{4, 6}));
    journal.supersede(6);
    db.fails = false;
    EXPECT_TRUE(journal.write({row(7, 1)}));
    EXPECT_FALSE(journal.holdsRows());
    const std::vector<std::vector<QString>> expected{
        {"4:0", "6:1", "5:1"}, {"4:0", "6:1"}, {"4:0", "7:1"}};
    EXPECT_EQ(db.stored, expected);
}
