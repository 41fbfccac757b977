/*
 * Supplies a table of ready-made HttpCommUtil calls together with what each one should put on the
 * wire. A test walks the rows, runs send and compares the posted path and command with the row.
 * The calls are wrapped in lambdas, so building the table sends nothing and a test can set up its
 * server first. Most domestic rows have an overseas partner with the same command and the same
 * path without the prefix; the option product, night and continuous main lists have none.
 */
#pragma once

#include "message/market/HttpCommUtil.h"

#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterDayKLineMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetOuterTimeshareMessage.h"
#include "message/market/MarketGetOuterWeekKLineMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketGetWeekKLineMessage.h"
#include "message/market/MarketOuterRegistMessage.h"
#include "message/market/MarketRegistMessage.h"

#include <functional>
#include <memory>
#include <vector>

// Every market-data sender of HttpCommUtil but the login tokens, as a test
// calls it (session 3), with the path it posts to (the domestic server under
// "/vktquote2/", the overseas one at the root) and the command it carries.
// A read asks and changes nothing and may reach the server twice; a quote
// registration is sent once.
struct MarketSenderCase
{
    // A label to tell rows apart in a failure; it is distinct for each row and plays no part in
    // the request.
    const char *name;
    // Issues the request at the moment it is called, and again on each further call. The message
    // comes back as its base type and belongs to the caller, who must hold it for as long as its
    // answer is of interest.
    std::function<std::unique_ptr<MarketMessageBase>()> send;
    // The path is what separates a domestic call from its overseas partner, since both carry the
    // same command.
    const char *path;
    // Not unique, so it cannot identify a row by itself: 130 is used by the option product list
    // and by the minute bars, and the one-list and two-list registrations share 101.
    int command;
    // False only for the four registration rows. A new row for a call that changes something on
    // the server has to be false as well, or a test would accept a second delivery.
    bool repeatable;
};

// Inline so that several test sources can include this header without clashing definitions. The
// vector is built anew on each call, so a test may alter or filter its copy. The rows are written
// by hand, and a new sender needs one of its own.
inline std::vector<MarketSenderCase> marketSenderCases()
{
    // Each first argument is the session, 3. Domestic rows pass bare instrument ids such as
    // "rb2405", overseas rows pass instrument and exchange joined by a point, such as
    // "AB2412.XYZ". Keep the point when adding an overseas row with an instrument: the overseas
    // messages leave a key without an exchange out of their request list, so the call would go out
    // asking for nothing.
    return {
        {"instrument list", [] { return HttpCommUtil::getInstrumentList(3, 1); },
         "/vktquote2/instrument/list", 107, true},
        {"outer instrument list", [] { return HttpCommUtil::getOuterInstrumentList(3); },
         "/instrument/list", 107, true},
        {"product list", [] { return HttpCommUtil::getProductList(3); }, "/vktquote2/product/list",
         129, true},
        {"outer product list", [] { return HttpCommUtil::getOuterProductList(3); }, "/product/list",
         129, true},
        {"option product list", [] { return HttpCommUtil::getOptionProductList(3); },
         "/vktquote2/optionproduct/list", 130, true},
        {"exchange list", [] { return HttpCommUtil::getExchangeList(3); },
         "/vktquote2/exchange/list", 128, true},
        {"outer exchange list", [] { return HttpCommUtil::getOuterExchangeList(3); },
         "/exchange/list", 128, true},
        {"main list", [] { return HttpCommUtil::getMainInstrumentList(3); },
         "/vktquote2/maininstrument/list", 108, true},
        {"outer main list", [] { return HttpCommUtil::getOuterMainInstrumentList(3); },
         "/maininstrument/list", 108, true},
        {"night list", [] { return HttpCommUtil::getNightInstrumentList(3); },
         "/vktquote2/nightinstrument/list", 109, true},
        {"continuous main list", [] { return HttpCommUtil::getContinuousMainInstrumentList(3); },
         "/vktquote2/continuousmaininstrument/list", 106, true},
        {"regist", [] { return HttpCommUtil::registQuote(3, 10, true, {"rb2405"}); },
         "/vktquote2/quote/regist", 101, false},
        {"regist two lists",
         [] { return HttpCommUtil::registQuote(3, 10, true, {"rb2405"}, 5, false, {"ag2406"}); },
         "/vktquote2/quote/regist", 101, false},
        {"outer regist", [] { return HttpCommUtil::registOuterQuote(3, 10, true, {"AB2412.XYZ"}); },
         "/quote/regist", 101, false},
        {"outer regist two lists",
         [] {
             // The second list has its own push type and snapshot flag, here 0 and false against
             // 10 and true for the first. Both lists travel in one request, so path and command
             // equal those of the one-list row.
             return HttpCommUtil::registOuterQuote(3, 10, true, {"AB2412.XYZ"}, 0, false,
                                                   {"CD2412.XYZ"});
         },
         "/quote/regist", 101, false},
        {"snapshot", [] { return HttpCommUtil::fetchQuote(3, {"rb2405"}); },
         "/vktquote2/instrument/snapshot", 123, true},
        {"outer snapshot", [] { return HttpCommUtil::fetchOuterQuote(3, {"AB2412.XYZ"}); },
         "/instrument/snapshot", 123, true},
        {"backup snapshot", [] { return HttpCommUtil::fetchBackupQuote(3, {"rb2405"}); },
         "/vktquote2/instrument/backupsnapshot", 124, true},
        {"outer backup snapshot",
         [] { return HttpCommUtil::fetchOuterBackupQuote(3, {"AB2412.XYZ"}); },
         "/instrument/backupsnapshot", 124, true},
        {"minute bars",
         [] { return HttpCommUtil::getMinuteKLineDateComplement(3, "rb2405", 0, 5, 200); },
         "/vktquote2/instrument/minuteklinedatecomplement", 130, true},
        {"outer minute bars",
         [] { return HttpCommUtil::getOuterMinuteKLineDateComplement(3, "AB2412.XYZ", 0, 5, 200); },
         "/instrument/minuteklinedatecomplement", 130, true},
        {"time-share", [] { return HttpCommUtil::getTimeshare(3, "rb2405"); },
         "/vktquote2/instrument/timeshare", 132, true},
        {"outer time-share", [] { return HttpCommUtil::getOuterTimeshare(3, "AB2412.XYZ"); },
         "/instrument/timeshare", 132, true},
        {"day bars", [] { return HttpCommUtil::getDayKLine(3, "rb2405", 0, 200); },
         "/vktquote2/instrument/daykline", 111, true},
        {"outer day bars", [] { return HttpCommUtil::getOuterDayKLine(3, "AB2412.XYZ", 0, 200); },
         "/instrument/daykline", 111, true},
        {"week bars", [] { return HttpCommUtil::getWeekKLine(3, "rb2405", 0, 200); },
         "/vktquote2/instrument/weekkline", 112, true},
        {"outer week bars", [] { return HttpCommUtil::getOuterWeekKLine(3, "AB2412.XYZ", 0, 200); },
         "/instrument/weekkline", 112, true},
        {"segments", [] { return HttpCommUtil::getTradingDaySegmentMinute(3, {"rb2405"}, -1); },
         "/vktquote2/tradingdaysegment_minute", 500, true},
        {"outer segments",
         [] { return HttpCommUtil::getOuterTradingDaySegmentMinute(3, {"AB2412.XYZ"}, -1); },
         "/tradingdaysegment_minute", 500, true},
    };
}
