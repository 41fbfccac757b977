/*
 * Feeds hand-made instrument lists to a MarketInstrumentManager and checks what its lookups,
 * filtered lists and prefix index return. Almost every test builds its own manager, fills it
 * through the setters and compares ids, so the order of the expected lists matters as much as
 * their content. Two things reach beyond the local object: setInstruments also writes the option
 * products into the MarketProductManager singleton, and the StringUtil test has to use the manager
 * singleton because StringUtil finds its instruments through the installed InstrumentDirectory.
 * The last test replaces the table while a second thread looks records up.
 */
#include "manager/market/MarketInstrumentManager.h"

#include "manager/market/MarketProductManager.h"
#include "manager/market/ReferenceDataSamples.h"
#include "support/LogCapture.h"
#include "util/InstrumentDirectory.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The product class is matched as an exact string, without trimming or numeric conversion: "1"
// gives 0, while "01" and "1 " fall into the catch-all 4, as does an empty class.
TEST(MarketInstrumentManagerTest, CategoryFollowsProductClass)
{
    struct Case
    {
        const char *productClass;
        int category;
    };
    const Case cases[] = {
        {"1", 0}, {"3", 2}, {"2", 1}, {"6", 1}, {"888", 3},
        {"4", 4}, {"5", 4}, {"", 4},  {"01", 4}, {"88", 4}, {"1 ", 4},
    };
    MarketInstrumentManager manager;
    QList<InstrumentModel> list;
    for (const Case &c : cases) {
        // Wrapping the class in "id[...]" keeps the ids distinct and non-empty. The case with the
        // empty class gets "id[]"; a bare empty id would be left out of the table and its lookup
        // would prove nothing.
        InstrumentModel instrument = sampleInstrument(QStringLiteral("id[%1]").arg(c.productClass), c.productClass);
        // The server never sends a category; one that arrives is overwritten.
        instrument.category = 99;
        list << instrument;
    }
    manager.setInstruments(list);
    // A second pass, after the whole list went in, so that a record spoiled by a later one would
    // show up too.
    for (const Case &c : cases) {
        EXPECT_EQ(manager.getInstrument(QStringLiteral("id[%1]").arg(c.productClass)).category, c.category)
            << c.productClass;
    }
}

TEST(MarketInstrumentManagerTest, LookupOfAnUnlistedIdGivesADefaultRecordAndLeavesTheTable)
{
    MarketInstrumentManager manager;
    manager.setInstruments({sampleInstrument("a2105", "1")});

    // Starts as true so that the check below proves the miss writes false, rather than leaving the
    // flag alone.
    bool found = true;
    const InstrumentModel missing = manager.getInstrument("a2109", &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(missing.instrumentID.isEmpty());
    // The two -1.0 values are the defaults of an InstrumentModel that nobody filled, so a caller
    // can tell them from a real zero.
    EXPECT_EQ(missing.strikePrice, -1.0);
    EXPECT_EQ(missing.underlyingMultiple, -1.0);
    // The miss must not add a key. A lookup through the non-const operator[] of a QMap would
    // insert an empty record under "a2109" and fail here.
    EXPECT_EQ(manager.instruments().keys(), QStringList{"a2105"});
    EXPECT_TRUE(manager.findInstrument("a2109").instrumentID.isEmpty());

    // The flag is still false from the miss above, so this call has to set it to true itself.
    EXPECT_TRUE(manager.getInstrument("a2105", &found).instrumentID == "a2105");
    EXPECT_TRUE(found);
}

TEST(MarketInstrumentManagerTest, LaterListsReplaceRecordsAndNeverRemove)
{
    MarketInstrumentManager manager;
    InstrumentModel first = sampleInstrument("a2105", "1");
    first.priceTick = 1.0;
    manager.setInstruments({first, sampleInstrument("m2105", "1")});
    InstrumentModel changed = first;
    changed.priceTick = 2.0;
    // This second list leaves out m2105, which must survive, and names a2105 again with a new
    // tick, which must win over the old record.
    manager.setInstruments({changed, sampleInstrument("CL2406.NYMEX", "1", "NYMEX")});

    // Keys compare case-sensitively, so the capital "C" sorts before the lower-case ids, whatever
    // the order in which the lists arrived.
    EXPECT_EQ(manager.instruments().keys(), (QStringList{"CL2406.NYMEX", "a2105", "m2105"}));
    EXPECT_EQ(manager.getInstrument("a2105").priceTick, 2.0);
}

TEST(MarketInstrumentManagerTest, InstrumentWithoutIdIsLoggedAndLeftOut)
{
    MarketInstrumentManager manager;
    LogCapture log;
    // The bad record comes first on purpose: skipping it must not end the loop, and a2105 behind
    // it still has to be stored.
    manager.setInstruments({sampleInstrument("", "1", "DCE", "a"), sampleInstrument("a2105", "1")});
    EXPECT_EQ(manager.instruments().keys(), QStringList{"a2105"});
    EXPECT_EQ(log.count("合约ID为空"), 1);
}

TEST(MarketInstrumentManagerTest, PrefixIndexListsFuturesLikeInstrumentsOnceUnderEveryLowerCasePrefix)
{
    MarketInstrumentManager manager;
    // Classes "1", "888" and the unlisted "7" are searchable here, while the option ("2") and the
    // combination ("3") are not. The index therefore goes by exclusion of those two and not by the
    // futures class alone.
    const QList<InstrumentModel> list = {
        sampleInstrument("IF2106", "1", "CFFEX"),
        sampleInstrument("IF2109", "888", "CFFEX"),
        sampleInstrument("IO2106-C-5000", "2", "CFFEX", "IO", "IF"),
        sampleInstrument("SP IF2106&IF2109", "3", "CFFEX"),
        sampleInstrument("efp1", "7", "CFFEX"),
    };
    manager.setInstruments(list);
    // A reconnection hands the same instruments again.
    manager.setInstruments(list);

    // Setting the list twice must not double the entries: "if210" still gives two ids and not
    // four.
    const QMap<QString, QList<InstrumentModel>> index = manager.instrumentPrefixIndex();
    struct Case
    {
        const char *text;
        QStringList ids;
    };
    const Case cases[] = {
        {"i", {"IF2106", "IF2109"}},
        {"if", {"IF2106", "IF2109"}},
        {"if2", {"IF2106", "IF2109"}},
        {"if210", {"IF2106", "IF2109"}},
        {"if2106", {"IF2106"}},
        {"if2106x", {}},
        // Keys are lower case and the lookup is exact.
        {"IF", {}},
        // Options and combinations are not searchable.
        {"io", {}},
        {"sp", {}},
        {"sp if2106&if2109", {}},
        {"efp1", {"efp1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(instrumentIds(index.value(c.text)), c.ids) << c.text;
}

// The index must not keep prefixes of a record that was replaced. Here a2105 goes from class "1"
// to class "3" and has to vanish from "a", although the id itself stays in the table.
TEST(MarketInstrumentManagerTest, PrefixIndexFollowsTheLatestRecord)
{
    MarketInstrumentManager manager;
    manager.setInstruments({sampleInstrument("a2105", "1")});
    // A listing that turns the id into a combination takes it out of the search.
    manager.setInstruments({sampleInstrument("a2105", "3")});
    EXPECT_TRUE(manager.instrumentPrefixIndex().value("a").isEmpty());
}

// Covers which records feed the map from an underlying to its option products: an option with both
// a product and an underlying does, a future does not, even when its underlying is filled in as
// for m2105.
TEST(MarketInstrumentManagerTest, OptionProductsAreCollectedByUnderlying)
{
    MarketInstrumentManager manager;
    manager.setInstruments({
        sampleInstrument("m2105-C-3000", "2", "DCE", "m_o", "m"),
        sampleInstrument("m2105-P-3000", "6", "DCE", "m_o", "m"),
        sampleInstrument("m2109-C-3000", "2", "DCE", "m_o2", "m"),
        sampleInstrument("c2105-C-2000", "2", "DCE", "c_o", "c"),
        // Without an underlying the option adds nothing to the map.
        sampleInstrument("x2105-C-1", "2", "DCE", "x_o", ""),
        sampleInstrument("y2105-C-1", "2", "DCE", "", "y"),
        sampleInstrument("m2105", "1", "DCE", "m", "m"),
    });
    // m_o comes from two options, of class "2" and class "6", yet is listed once. Neither "x" nor
    // "y" appears, as one record lacks the underlying and the other the product.
    const QMap<QString, QStringList> expected = {{"m", {"m_o", "m_o2"}}, {"c", {"c_o"}}};
    // The result is read from the product manager singleton although the instrument manager is a
    // local object, so the map outlives this test's manager and the next setInstruments call
    // overwrites it.
    EXPECT_EQ(MarketProductManager::instance()->optionProductsByUnderlying(), expected);
    // Adding nothing to the map does not drop the option from the instrument table.
    EXPECT_TRUE(manager.getInstrument("x2105-C-1").instrumentID == "x2105-C-1");

    // The map is replaced whole, also by a list without options.
    manager.setInstruments({sampleInstrument("m2109", "1", "DCE", "m")});
    // The m and c options of the first list are still in the instrument table at this point. The
    // empty map shows that it is built from the list just handed over and not from the table.
    EXPECT_TRUE(MarketProductManager::instance()->optionProductsByUnderlying().isEmpty());
}

// The records mix "DCE", "dce" and "Dce", and "a" and "A", so that ignoring case in the filter and
// respecting it in the sort can be told apart. a2101 is a class "888" record and counts among the
// futures; a2103 with class "4" does not, but still shows up in the list by product.
TEST(MarketInstrumentManagerTest, ExchangeAndProductListsFilterIgnoringCaseAndSort)
{
    MarketInstrumentManager manager;
    manager.setInstruments({
        sampleInstrument("a2105", "1", "DCE", "a"),
        sampleInstrument("a2101", "888", "dce", "A"),
        sampleInstrument("a2103", "4", "DCE", "a"),
        sampleInstrument("m2105", "1", "DCE", "m"),
        sampleInstrument("SR105", "1", "CZCE", "SR"),
        sampleInstrument("a2105-P-1", "2", "DCE", "a_o", "a"),
        sampleInstrument("a2105-C-1", "2", "Dce", "a_o", "a"),
        sampleInstrument("SP a2101&a2105", "3", "DCE", "a"),
        sampleInstrument("SPC a2105&m2105", "3", "dce", "a"),
    });

    // Sorted by exchange (case-sensitive, "DCE" before "dce"), then id.
    EXPECT_EQ(instrumentIds(manager.getFuturesInstrumentsByExchange("dCe")),
              (QStringList{"a2105", "m2105", "a2101"}));
    EXPECT_EQ(instrumentIds(manager.getFuturesInstrumentsByExchange("CZCE")), QStringList{"SR105"});
    // Options in id order, unsorted by exchange.
    EXPECT_EQ(instrumentIds(manager.getOptionInstrumentsByExchange("DCE")),
              (QStringList{"a2105-C-1", "a2105-P-1"}));
    // "SP " sorts before "SPC" because a blank comes before a letter.
    EXPECT_EQ(instrumentIds(manager.getCombinationInstrumentsByExchange("DCE")),
              (QStringList{"SP a2101&a2105", "SPC a2105&m2105"}));
    EXPECT_EQ(instrumentIds(manager.getCombinationInstruments()),
              (QStringList{"SP a2101&a2105", "SPC a2105&m2105"}));
    // Any category; sorted by product ("A" before "a"), then id.
    EXPECT_EQ(instrumentIds(manager.getInstrumentsByProduct("a")),
              (QStringList{"a2101", "SP a2101&a2105", "SPC a2105&m2105", "a2103", "a2105"}));
    // An exchange without instruments gives an empty list and is no error.
    EXPECT_TRUE(manager.getFuturesInstrumentsByExchange("SHFE").isEmpty());
}

TEST(MarketInstrumentManagerTest, MainListsAreReplacedOneMarketAtATime)
{
    MarketInstrumentManager manager;
    InstrumentModel outerMain = sampleInstrument("CL2406.NYMEX", "1", "NYMEX");
    // The record carries its side as well, in agreement with the flag given to the setters.
    outerMain.outer = true;
    manager.setMainInstruments({outerMain}, true);
    manager.setMainInstruments({sampleInstrument("a2105", "1"), sampleInstrument("m2105", "1")}, false);
    // The second domestic list pushes out a2105 and m2105 but must leave the overseas entry, which
    // was set before both.
    manager.setMainInstruments({sampleInstrument("a2109", "1")}, false);

    EXPECT_EQ(instrumentIds(manager.getMainInstruments(false)), QStringList{"a2109"});
    EXPECT_EQ(instrumentIds(manager.getMainInstruments(true)), QStringList{"CL2406.NYMEX"});

    manager.setSubMainInstruments({outerMain}, true);
    manager.setSubMainInstruments({sampleInstrument("a2201", "1")}, false);
    // An empty list is a valid replacement: it clears the overseas entries and leaves a2201 of the
    // domestic side alone.
    manager.setSubMainInstruments({}, true);
    EXPECT_EQ(manager.subMainInstruments().keys(), QStringList{"a2201"});
}

// The result is the intersection of two tables that are filled separately. m2105 trades at night
// but is not main, IF2106 is main but not a night instrument, so a2105 and rb2105 remain.
TEST(MarketInstrumentManagerTest, NightMainInstrumentsAreTheNightOnesThatAreMain)
{
    MarketInstrumentManager manager;
    manager.setNightInstruments({sampleInstrument("m2105", "1"), sampleInstrument("a2105", "1"),
                                 sampleInstrument("rb2105", "1")});
    // With no main list set yet, the intersection is empty and does not fall back to the night
    // list.
    EXPECT_TRUE(manager.getNightMainInstruments().isEmpty());

    manager.setMainInstruments({sampleInstrument("rb2105", "1"), sampleInstrument("a2105", "1"),
                                sampleInstrument("IF2106", "1")},
                               false);
    // Comes back in id order, although rb2105 was handed over before a2105 in the main list.
    EXPECT_EQ(instrumentIds(manager.getNightMainInstruments()), (QStringList{"a2105", "rb2105"}));

    // Night and continuous-main lists are rebuilt whole.
    manager.setNightInstruments({sampleInstrument("IF2106", "1")});
    EXPECT_EQ(manager.nightInstruments().keys(), QStringList{"IF2106"});
    manager.setContinuousMainInstruments({sampleInstrument("a888", "888")});
    manager.setContinuousMainInstruments({sampleInstrument("m888", "888")});
    EXPECT_EQ(manager.continuousMainInstruments().keys(), QStringList{"m888"});
}

// Which list is returned depends on the id: the current list if it holds the id among others,
// otherwise the options of the exchange for an option and the futures of the exchange for the
// rest. An id that is not in the table gives an empty list.
TEST(MarketInstrumentManagerTest, InstrumentListContainingPrefersTheCurrentList)
{
    MarketInstrumentManager manager;
    manager.setInstruments({
        sampleInstrument("a2105", "1"),
        sampleInstrument("m2105", "1"),
        sampleInstrument("SR105", "1", "CZCE"),
        sampleInstrument("a2105-C-1", "2", "DCE", "a_o", "a"),
        sampleInstrument("SP a2105&m2105", "3"),
    });
    // Two exchanges are mixed here so that this list cannot be mistaken for the futures of one
    // exchange.
    manager.setCurrentInstrumentList({manager.getInstrument("SR105"), manager.getInstrument("m2105")});

    struct Case
    {
        const char *id;
        QStringList expected;
    };
    const Case cases[] = {
        {"unknown", {}},
        {"m2105", {"SR105", "m2105"}},
        {"a2105", {"a2105", "m2105"}},
        {"a2105-C-1", {"a2105-C-1"}},
        // Not in its own list: the futures of its exchange.
        {"SP a2105&m2105", {"a2105", "m2105"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(instrumentIds(manager.getInstrumentListContaining(c.id)), c.expected) << c.id;

    // A list of the instrument alone, as a search that found it shows.
    manager.setCurrentInstrumentList({manager.getInstrument("m2105")});
    // A current list with this single entry is passed over, and the answer is the futures of its
    // exchange, as if m2105 were not in the list.
    EXPECT_EQ(instrumentIds(manager.getInstrumentListContaining("m2105")), (QStringList{"a2105", "m2105"}));
}

// The singleton keeps its records for the rest of the process, since later lists remove nothing.
// The made-up "sut" ids keep this test's records apart from those of others.
TEST(MarketInstrumentManagerTest, StringUtilSeesTheInstrumentsOfTheSingleton)
{
    MarketInstrumentManager *manager = MarketInstrumentManager::instance();
    EXPECT_EQ(MarketInstrumentManager::instance(), manager);
    // Creating the singleton also installs it as the directory that StringUtil asks. A locally
    // built manager would not do for this test.
    EXPECT_EQ(InstrumentDirectory::installed(), static_cast<const InstrumentDirectory *>(manager));

    // Has to run before the list is set: the same id answers false now and true afterwards, so the
    // answer comes from the table and not from the look of the id.
    EXPECT_FALSE(StringUtil::isOptionInstrumentID("sut2105-C-1"));
    manager->setInstruments({sampleInstrument("sut2105", "1", "DCE", "sut"),
                             sampleInstrument("sut2105-C-1", "2", "DCE", "sut_o", "sut")});

    EXPECT_TRUE(StringUtil::isOptionInstrumentID("sut2105-C-1"));
    EXPECT_FALSE(StringUtil::isOptionInstrumentID("sut2105"));
    // Shaped like an option id but not listed, so it is not taken for one.
    EXPECT_FALSE(StringUtil::isOptionInstrumentID("sut2109-C-1"));
    // For an option the call returns the option's own product, sut_o, and not the product of its
    // underlying, sut.
    EXPECT_EQ(StringUtil::getUnderlyingProductIDFromInstrumentID("sut2105-C-1"), QString("sut_o"));
    EXPECT_EQ(StringUtil::getUnderlyingProductIDFromInstrumentID("sut2105"), QString("sut"));

    LogCapture log;
    EXPECT_TRUE(StringUtil::getUnderlyingProductIDFromInstrumentID("sut2109").isEmpty());
    EXPECT_EQ(log.count("未能获取到sut2109的productID"), 1);
}

// The same option is in every list that is set, so a reader must find it complete at any moment.
// An empty or half-filled entry would mean that a lookup saw the table in the middle of a
// replacement.
TEST(MarketInstrumentManagerTest, LookupsFromAnotherThreadSeeWholeTablesWhileTheyAreReplaced)
{
    MarketInstrumentManager manager;
    manager.setInstruments({sampleInstrument("a2105-C-1", "2", "DCE", "a_o", "a")});

    std::atomic<bool> done{false};
    std::atomic<int> wrongAnswers{0};
    std::thread reader([&] {
        while (!done.load()) {
            const InstrumentDirectory::Entry entry = manager.findInstrument("a2105-C-1");
            // Counted rather than asserted in the thread, so that the loop runs on and the main
            // thread reports the sum once the reader has ended.
            if (entry.productID != QLatin1String("a_o") || entry.category != InstrumentModel::Option)
                ++wrongAnswers;
        }
    });
    for (int round = 0; round < 50; ++round) {
        QList<InstrumentModel> list = {sampleInstrument("a2105-C-1", "2", "DCE", "a_o", "a")};
        // The "x" keeps the ids unique: without it, round 1 with i 12 and round 11 with i 2 would
        // both give "r112", and the final count would fall short.
        for (int i = 0; i < 200; ++i)
            list << sampleInstrument(QStringLiteral("r%1x%2").arg(round).arg(i), "1");
        manager.setInstruments(list);
    }
    // Must come before the join, as the reader loops until it sees the flag.
    done = true;
    reader.join();

    EXPECT_EQ(wrongAnswers.load(), 0);
    // Records add up over the rounds: 50 rounds of 200 new ids and the one option that each round
    // repeats make 10001.
    EXPECT_EQ(manager.instruments().size(), 1 + 50 * 200);
}

} // namespace
