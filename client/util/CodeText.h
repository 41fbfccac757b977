#pragma once

#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderStatusType.h"
#include "model/TraderStatus.h"

#include <QPair>
#include <QString>

// Display texts of the codes that the trading records carry, and price
// formatting. Every text passes through the translator in the context
// "CodeText". Safe on any thread once the translators are installed.

// Text of a command result code of the trade engine.
QString resultCodeText(int code);

// Whether the code is one of the table's refusals the client makes itself
// (the account's link, an unknown account, an error before sending): no
// server was asked. 0 and the codes the table does not know are not.
bool isClientResultCode(int code);

// Text of an account's connection state.
QString connectionStateText(TraderStatus status);

QString orderStatusText(LOCTradeOrderStatusType status);

QString offsetFlagText(LOCTradeOffsetType offset);

QString hedgeFlagText(LOCTradeHedgeType hedge);

// Rounds a price to the decimals of the instrument's tick by printing it with
// that many decimals and reading the text back: the double nearest the
// decimal, so no digit of a large price is lost.
double roundToDecimals(double value, int decimals);

// Display text of a price; "-" for an absent one. With sentinelOnly false a
// price is present in [0.0001, 1e8); with it true any price below 99999999 is
// present, so that negative prices of combinations show.
QString formatPriceText(double price, int decimals, bool sentinelOnly);

// The two legs of a combination id ("SP a&b" gives a and b); two empty texts
// when the id is not made of a prefix, one blank and exactly two legs.
QPair<QString, QString> splitCombinationLegs(const QString &instrumentId);
