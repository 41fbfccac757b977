#include "localCondOrder/manager/RollOverReconciler.h"

#include <gtest/gtest.h>

// One order of a roll-over against a login's whole list, the account having
// gone offline at 1000 ms and the list being of trading day 20240104. Its
// absence is judged as the stop engines judge theirs: an order of the list's
// own day that the broker never reported never got there (sent again), and
// so did one sent while the account's day was not known, which the next list
// settles; one of another day may have traded (never sent again).
TEST(RollOverReconcilerTest, WhatAListSaysOfAnOrder)
{
    enum Verdict { Found, Lost, Unknowable, LeftAlone };
    struct Case {
        const char *name;
        const char *orderKey;
        bool fateOpen;
        qint64 sentMs;
        int sentDay;
        bool listed;
        Verdict verdict;
    };
    const Case cases[] = {
        {"listed by reference", "", true, 500, 20240104, true, Found},
        {"listed by key", "1|2|7", true, 500, 20240103, true, Found},
        {"never reported, same day", "", true, 500, 20240104, false, Lost},
        {"never reported, the day before", "", true, 500, 20240103, false, Unknowable},
        {"never reported, sent while no day was known", "", true, 500, 0, false, Lost},
        {"never reported, sent since the link went", "", true, 1500, 20240103, false, LeftAlone},
        {"reported working, the day before", "1|2|7", true, 500, 20240103, false, Unknowable},
        {"reported working, same day", "1|2|7", true, 500, 20240104, false, LeftAlone},
        {"reported final, the day before", "1|2|7", false, 500, 20240103, false, LeftAlone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RollOverReconciler::SentOrder sent;
        sent.customNo = 7;
        sent.orderKey = QString::fromLatin1(c.orderKey);
        sent.instrumentId = QStringLiteral("rb2405");
        sent.sentMs = c.sentMs;
        sent.sentDay = c.sentDay;
        sent.fateOpen = c.fateOpen;
        LOCOrderModel other;
        other.orderKey = QStringLiteral("1|2|8");
        other.orderRef = 8;
        other.instrumentId = QStringLiteral("rb2405");
        QList<LOCOrderModel> listed{other};
        if (c.listed) {
            LOCOrderModel order;
            order.orderKey = QStringLiteral("1|2|7");
            order.orderRef = 7;
            order.instrumentId = QStringLiteral("rb2405");
            listed.append(order);
        }
        const RollOverReconciler::Outcome outcome = RollOverReconciler::match({sent}, listed, 1000, 20240104);
        const QList<QPair<int, int>> found = c.verdict == Found ? QList<QPair<int, int>>{{7, 1}}
                                                                : QList<QPair<int, int>>{};
        EXPECT_EQ(outcome.found, found);
        EXPECT_EQ(outcome.lost, c.verdict == Lost ? QList<int>{7} : QList<int>{});
        EXPECT_EQ(outcome.unknowable, c.verdict == Unknowable ? QList<int>{7} : QList<int>{});
    }
}
