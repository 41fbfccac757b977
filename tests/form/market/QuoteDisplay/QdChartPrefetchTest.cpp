/*
 * Checks the read-ahead of neighbouring charts: which instruments count as neighbours, and how
 * wanted reads are started, stored and found. The start callback only records its calls, so no
 * read runs and the test hands results to store itself, in the order it chooses.
 */
#include "form/market/QuoteDisplay/QdChartPrefetch.h"

#include <gtest/gtest.h>

namespace {

InstrumentModel instrument(const char *id)
{
    InstrumentModel model;
    model.instrumentID = QString::fromLatin1(id);
    return model;
}

QStringList ids(const QList<InstrumentModel> &list)
{
    QStringList out;
    for (const InstrumentModel &model : list)
        out << model.instrumentID;
    return out;
}

std::shared_ptr<const QdChartLoad::Result> read(const char *id, int period, bool complete = true)
{
    auto result = std::make_shared<QdChartLoad::Result>();
    result->instrument = instrument(id);
    result->period = period;
    result->history.complete = complete;
    result->startedMsecs = QdChartLoad::nowMsecs();
    return result;
}

TEST(QdChartPrefetch, NeighboursGoRoundTheList)
{
    const QList<InstrumentModel> three{instrument("a"), instrument("b"), instrument("c")};
    struct Case
    {
        QList<InstrumentModel> list;
        int index;
        QStringList neighbours;
    };
    // The next instrument comes first, then the previous: index 2 of three wraps to a, then gives
    // b. With two instruments both neighbours are the same one, listed once; a lone instrument or
    // an index outside the list gives none.
    const Case cases[] = {
        {three, 0, {"b", "c"}}, {three, 2, {"a", "b"}},
        {{instrument("a"), instrument("b")}, 1, {"a"}},
        {{instrument("a")}, 0, {}}, {three, -1, {}}, {three, 3, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(QdChartPrefetch::neighbours(c.list, c.index)), c.neighbours) << c.index;
}

// Reads start once per instrument and period; what comes back complete is
// held for its instrument and period until another set is wanted, and a
// read nobody waits for any more is dropped.
TEST(QdChartPrefetch, HoldsTheReadsOfWhatIsWanted)
{
    QStringList started;
    QdChartPrefetch prefetch([&](const InstrumentModel &model, int period) {
        started << model.instrumentID + "|" + QString::number(period);
    });
    prefetch.want({instrument("a"), instrument("b")}, 5);
    prefetch.want({instrument("a"), instrument("b")}, 5);
    EXPECT_EQ(started, (QStringList{"a|5", "b|5"}));
    EXPECT_EQ(prefetch.find("a", 5), nullptr);

    prefetch.store(read("a", 5));
    // b comes back incomplete, so find must not return it although it is still wanted.
    prefetch.store(read("b", 5, false));
    EXPECT_NE(prefetch.find("a", 5), nullptr);
    EXPECT_EQ(prefetch.find("a", 1), nullptr);
    EXPECT_EQ(prefetch.find("b", 5), nullptr);

    prefetch.want({instrument("c")}, 5);
    EXPECT_EQ(prefetch.find("a", 5), nullptr);
    prefetch.clear();
    // c was wanted until clear, so its late result has no taker and is not kept.
    prefetch.store(read("c", 5));
    EXPECT_EQ(prefetch.find("c", 5), nullptr);
}

} // namespace
