#include "localCondOrder/manager/CloseLegWords.h"

#include <gtest/gtest.h>

// What the trader reads of a close whose legs differ from what it was
// stored as: fewer lots told as a shortfall (with the legs where a pool the
// stored offset does not name is closed), lots of the other pool as where
// they went; nothing for a close as stored.
TEST(CloseLegWordsTest, WhatALegChangeSays)
{
    const LOCTradeOffsetType close = LOCTradeOffsetType_Close;
    const LOCTradeOffsetType today = LOCTradeOffsetType_CloseToday;
    const LOCTradeOffsetType older = LOCTradeOffsetType_CloseYesterday;
    const struct
    {
        const char *name;
        LOCTradeOffsetType stored;
        int asked;
        CloseLegWords::Legs legs;
        const char *text;
        bool shortfall;
    } cases[] = {
        {"as stored", today, 2, {{today, 2}}, "", false},
        {"as stored, another close of the same pool", close, 3, {{older, 3}}, "", false},
        {"today's lots older now", today, 2, {{older, 2}}, "平今2手，今仓已无可平仓位，可平仓位在昨仓：改以平昨2手报出",
         false},
        {"both pools", close, 5, {{close, 3}, {today, 2}}, "平仓5手，昨仓可平只有3手，其余2手在今仓：分为平仓3手、平今2手报出",
         false},
        {"fewer in one pool", close, 4, {{close, 3}}, "平仓4手，触发时账户可平仓位只有3手：只报出3手", true},
        {"fewer in both", close, 6, {{close, 3}, {today, 2}},
         "平仓6手，触发时账户可平仓位只有5手：只报出5手（平仓3手、平今2手）", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CloseLegWords::Said said = CloseLegWords::of(c.stored, c.asked, c.legs);
        EXPECT_EQ(said.text, QString::fromUtf8(c.text));
        EXPECT_EQ(said.shortfall, c.shortfall);
    }
}
