#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// One strategy type with its parameters, the value of the tests that run
// for each of the four.
struct StrategyKind
{
    std::string name;
    QString type;
    QString param;
};

inline void PrintTo(const StrategyKind &kind, std::ostream *out)
{
    *out << kind.name;
}

inline std::string strategyKindName(const ::testing::TestParamInfo<StrategyKind> &info)
{
    return info.param.name;
}

// The four strategies, each sending child orders of the lots at the counter
// price (the TWAP at the queue price, its slices spread over the seconds),
// one at a time: the split-by-time one every 2 seconds without chasing, the
// VWAP for every 50 lots the market trades, chasing only after 100 seconds.
struct EveryStrategy
{
    StrategyKind twap;
    StrategyKind vwap;
    StrategyKind split;
    StrategyKind iceberg;

    std::vector<StrategyKind> all() const { return {twap, vwap, split, iceberg}; }
};

inline EveryStrategy everyStrategyWithChildrenOf(int lots, int twapSeconds)
{
    return {{"TWAP", QStringLiteral("TWAP"), QStringLiteral("%1;100;%2;%2;对").arg(twapSeconds).arg(lots)},
            {"VWAP", QStringLiteral("VWAP"), QStringLiteral("50;%1;100;0;0").arg(lots)},
            {"SplitByTime", QStringLiteral("定时拆单"), QStringLiteral("2;%1;对;0;不追;0").arg(lots)},
            {"Iceberg", QStringLiteral("随机冰山"), QStringLiteral("%1;%1;对").arg(lots)}};
}
