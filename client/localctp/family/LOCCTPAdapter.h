#pragma once

#include "localctp/family/CTPLibraryLoader.h"
#include "localctp/family/CopyToCharArray.h"
#include "localctp/family/LOCCTPAdapterBase.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCLogLevels.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/PriceText.h"
#include "util/StringUtil.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <easylogging++.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

// The broker adapter of one vendor API, written once for the whole family.
// Traits name the vendor's API and Spi types, its library folder, its pacing
// intervals, how it logs a request that was sent and its texts:
//
//   using Api, SpiBase, Spi, Factory;   resumeType;
//   vendorFolder, flowFolder, orderInsertInterval, queryInterval,
//   logsRequestValues, loginCarriesOnlyCredentials, queriesNameOwnInvestor,
//   sendsInstrumentExchange (defaults in LOCCTPVendorTexts);
//   libraryLoadFailed, factoryMissing, flowFolderFailed, userFolderFailed
//   (a vendor inherits them from LOCCTPVendorTexts<its name>).
//
// Every request zeroes its record, fills the fields it names (texts through
// copyToCharArray, bounded by the field's width), takes the next request id
// and hands the record to the API; true when the API returned 0.
template <class VendorTraits>
class LOCCTPAdapter : public LOCCTPAdapterBase
{
public:
    using Traits = VendorTraits;
    using Api = typename Traits::Api;
    using Spi = typename Traits::Spi;

    explicit LOCCTPAdapter(LOCTraderCallbackBase *callback)
        : LOCCTPAdapterBase(callback, Traits::orderInsertInterval, Traits::queryInterval)
    {
        book = std::make_shared<LOCAccountBook>(kBookOptions);
    }

    ~LOCCTPAdapter() override
    {
        stopRequested = true;
        state = StateDisconnected;
        // The login thread calls into the API: it ends first.
        endLoginThread(false);
        if (api) {
            // Waits for a callback in flight; none arrives afterwards. No lock
            // is held here: that callback may be starting the login
            // thread, which takes the adapter's lock.
            api->RegisterSpi(nullptr);
            api->Release();
            api = nullptr;
        }
        // A thread started by that last callback found itself cancelled.
        endLoginThread(true);
        if (spi) {
            spi->ctpObject = nullptr;
            delete spi;
            spi = nullptr;
        }
    }

    bool reqConnect(QString broker, QString user, QString pass, QString app, QString auth,
                    QString productInfo, QStringList frontList) override
    {
        int expected = StateIdle;
        if (!state.compare_exchange_strong(expected, StateLoggingIn)) {
            LOG(ERROR) << QString("状态错误。当前状态为:%1").arg(expected);
            return false;
        }
        loginResult = kLoginResultPending;
        stopRequested = false;
        spi = new Spi(this);
        storeLoginData(broker, user, pass, app, auth, productInfo, frontList);

        void *symbol = nullptr;
        QString detail;
        switch (CTPLibraryLoader::findFactory(QString(Traits::vendorFolder), &symbol, &detail)) {
        case CTPLibraryLoader::LibraryMissing:
            logLoadFailure(detail);
            return false;
        case CTPLibraryLoader::FactoryMissing:
            LOG(ERROR) << QString(Traits::factoryMissing) << detail;
            return false;
        case CTPLibraryLoader::Loaded:
            break;
        }
        frontQueryInterval = reinterpret_cast<FrontQueryInterval>(
            CTPLibraryLoader::optionalSymbol(QString(Traits::vendorFolder), CTPLibraryLoader::kFrontQueryIntervalSymbol));
        const QString flow = prepareFlowDirectory(Traits::flowFolder, Traits::flowFolderFailed, Traits::userFolderFailed);
        if (flow.isEmpty())
            return false;

        // Looked up here, on the unit's thread, not in reqUserLogin: that runs
        // on the vendor's callback thread, which has no Qt event loop for the
        // IP lookup and must not stall for it.
        if constexpr (Traits::sendsClientAddress && !Traits::loginCarriesOnlyCredentials) {
            clientIpAddress = StringUtil::getPublicIP();
            macAddress = StringUtil::getMacAddress();
        }

        const QByteArray flowBytes = flow.toLocal8Bit();
        std::vector<char> flowPath(flowBytes.constData(), flowBytes.constData() + flowBytes.size() + 1);
        auto factory = reinterpret_cast<typename Traits::Factory>(symbol);
        Api *created = factory(flowPath.data());
        if (created == nullptr) {
            logLoadFailure(QString("CreateFtdcTraderApi返回空对象"));
            return false;
        }
        api = created;
        apiCreated = true;
        api->RegisterSpi(spi);
        for (const QString &front : fronts) {
            char address[256];
            copyToCharArray(address, frontAddressOf(front));
            api->RegisterFront(address);
        }
        api->SubscribePrivateTopic(Traits::resumeType);
        api->SubscribePublicTopic(Traits::resumeType);
        api->Init();
        return true;
    }

    // The vendor's rule of the trading day on its returns decides how its
    // fills are dated, for the book and the ledger alike.
    static constexpr AccountLedger::FillDates kFillDates =
        Traits::rollsTradingDay ? AccountLedger::FillDates::TradingDay : AccountLedger::FillDates::ExchangeDay;
    static constexpr LOCAccountBook::Options kBookOptions{kFillDates, Traits::rollsTradingDay, Traits::fillsPrepended,
                                                          Traits::logsFillValid};

    // Before reqConnect: the Spi is made with the book it is given then.
    void setAccountBook(std::shared_ptr<LOCAccountBook> given) override
    {
        if (!given)
            return;
        given->setOptions(kBookOptions);
        book = std::move(given);
    }

    LOCRequestOutcome reqAuthenticate() override
    {
        return send(
            &Api::ReqAuthenticate, {}, "reqAuthenticate", "发送用户登录认证请求成功",
            "发送用户登录认证请求失败, 返回代码%1",
            [this](auto &r) {
                copyToCharArray(r.BrokerID, brokerId);
                copyToCharArray(r.UserID, userId);
                copyToCharArray(r.UserProductInfo, userProductInfo);
                copyToCharArray(r.AuthCode, authCode);
                copyToCharArray(r.AppID, appId);
            },
            // The auth code is a secret: only whether one is set shows.
            [this] {
                return QStringList{userId, brokerId, userId, appId,
                                   authCode.isEmpty() ? QString() : QStringLiteral("******"), userProductInfo};
            });
    }

    LOCRequestOutcome reqUserLogin() override
    {
        if (!checkState({StateLoggingIn}))
            return LOCRequestOutcome::notHandedOver();
        if constexpr (Traits::logsLoginRequestLine)
            LOG(DEBUG) << QString("调用reqUserLogin开始，账户名为%1").arg(userId);
        const QString ip = clientIpAddress;
        const QString mac = macAddress;
        return send(
            &Api::ReqUserLogin, {StateLoggingIn}, "reqUserLogin", "发送登录请求成功",
            "发送登录请求失败, 返回代码%1",
            [&](auto &r) {
                copyToCharArray(r.BrokerID, brokerId);
                copyToCharArray(r.UserID, userId);
                copyToCharArray(r.Password, password);
                if (Traits::loginCarriesOnlyCredentials)
                    return;
                copyToCharArray(r.UserProductInfo, userProductInfo);
                copyToCharArray(r.ClientIPAddress, ip);
                copyToCharArray(r.MacAddress, mac);
            },
            // Never the password. The user and broker ids run together, as
            // the brokers' support staff know the line.
            [&] { return QStringList{userId + brokerId, userId}; });
    }

    LOCRequestOutcome reqQryInvestor() override
    {
        return sendQuery(
            &Api::ReqQryInvestor, {}, "reqQryInvestor", "发送用户投资者查询请求成功",
            "发送用户投资者查询请求失败, 返回代码%1",
            [this](auto &r) { copyToCharArray(r.BrokerID, brokerId); },
            [this] { return QStringList{userId}; });
    }

    LOCRequestOutcome reqSettlementInfoConfirm() override
    {
        return send(
            &Api::ReqSettlementInfoConfirm, {StateLoggingIn, StateReady}, "reqSettlementInfoConfirm",
            "发送投资者结算结果确认请求成功", "发送投资者结算结果确认请求失败, 返回代码%1",
            [this](auto &r) { fillBrokerAndInvestor(r, userId); },
            [this] { return QStringList{userId}; });
    }

    LOCRequestOutcome reqQrySettlementInfo() override
    {
        return sendQuery(
            &Api::ReqQrySettlementInfo, {StateLoggingIn, StateReady}, "reqQrySettlementInfo",
            "发送查询投资者结算结果请求成功", "发送查询投资者结算结果请求失败, 返回代码%1",
            [this](auto &r) { fillBrokerAndInvestor(r, userId); },
            [this] { return QStringList{userId}; });
    }

    LOCRequestOutcome reqQryBrokerTradingParams() override
    {
        return sendQuery(
            &Api::ReqQryBrokerTradingParams, {StateLoggingIn, StateReady}, "reqQryBrokerTradingParams",
            nullptr, "发送查询投资者交易参数请求失败, 返回代码%1",
            [this](auto &r) { fillBrokerAndInvestor(r, userId); },
            [this] { return QStringList{userId}; });
    }

    LOCRequestOutcome reqQryDayOrMonthSettlementInfo(const QString &tradingDay) override
    {
        if (tradingDay.isEmpty())
            return LOCRequestOutcome::notHandedOver();
        return sendQuery(
            &Api::ReqQrySettlementInfo, {StateLoggingIn, StateReady}, nullptr,
            "发送查询投资者日结算信息请求成功", "发送查询投资者日结算信息请求失败, 返回代码%1",
            [&](auto &r) {
                fillBrokerAndInvestor(r, userId);
                copyToCharArray(r.TradingDay, tradingDay);
            },
            [] { return QStringList(); });
    }

    LOCRequestOutcome reqQryInstrument(const QString &instrumentId) override
    {
        return sendQuery(
            &Api::ReqQryInstrument, {StateLoggingIn, StateReady}, "reqQryInstrument",
            "发送合约查询请求成功", "发送合约查询请求失败, 返回代码%1",
            [&](auto &r) { copyToCharArray(r.InstrumentID, instrumentId); },
            [&] { return QStringList{userId, instrumentId}; });
    }

    LOCRequestOutcome reqQryTradingAccount(const QString &investorId) override
    {
        return sendQuery(
            &Api::ReqQryTradingAccount, {StateLoggingIn, StateReady}, "reqQryTradingAccount",
            "发送账户查询请求成功", "发送账户查询请求失败, 返回代码%1",
            [&](auto &r) { copyToCharArray(r.InvestorID, queriedInvestor(investorId)); },
            [&] { return QStringList{userId, investorId}; });
    }

    LOCRequestOutcome reqQryInvestorPosition(const QString &instrumentId) override
    {
        return sendQuery(
            &Api::ReqQryInvestorPosition, {StateLoggingIn, StateReady}, "reqQryInvestorPosition",
            "发送投资者持仓查询请求成功", "发送投资者持仓查询请求失败, 返回代码%1",
            [&](auto &r) {
                copyToCharArray(r.InstrumentID, instrumentId);
                if (Traits::queriesNameOwnInvestor)
                    copyToCharArray(r.InvestorID, userId);
            },
            [&] { return QStringList{userId, instrumentId}; },
            // The book tells by the fills it holds now whether the answer is
            // older than fills that come before it.
            [this](const auto &, int requestId) { book->positionsAsked(requestId); });
    }

    LOCRequestOutcome reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge) override
    {
        return sendQuery(
            &Api::ReqQryInstrumentMarginRate, {StateLoggingIn, StateReady},
            "reqQryInstrumentMarginRate", "发送保证金率查询请求成功",
            "发送保证金率查询请求失败, 返回代码%1",
            [&](auto &r) {
                copyToCharArray(r.InstrumentID, instrumentId);
                if constexpr (Traits::sendsInstrumentExchange) {
                    if (!instrumentId.isEmpty())
                        fillInstrumentExchange(r, instrumentId);
                }
                if (isHedgeCode(hedge))
                    r.HedgeFlag = static_cast<char>(hedge);
                if (Traits::queriesNameOwnInvestor)
                    copyToCharArray(r.InvestorID, userId);
            },
            [&] { return QStringList{userId, instrumentId, codeNumber(hedge)}; });
    }

    LOCRequestOutcome reqQrySettlementInfoConfirm(const QString &investorId) override
    {
        const QString investor = investorId.isEmpty() ? userId : investorId;
        return sendQuery(
            &Api::ReqQrySettlementInfoConfirm, {StateLoggingIn, StateReady},
            "reqQrySettlementInfoConfirm", "发送查询结算确认请求成功",
            "发送查询结算确认请求失败, 返回代码%1",
            [&](auto &r) { fillBrokerAndInvestor(r, investor); },
            [&] { return QStringList{userId, investorId}; });
    }

    LOCRequestOutcome reqQryInstrumentCommissionRate(const QString &instrumentId) override
    {
        // A vendor without the query answers false at once, sending nothing.
        if constexpr (!Traits::sendsCommissionQuery) {
            Q_UNUSED(instrumentId)
            return LOCRequestOutcome::notHandedOver();
        } else {
            return sendQuery(
                &Api::ReqQryInstrumentCommissionRate, {StateLoggingIn, StateReady},
                "reqQryInstrumentCommissionRate", "发送手续费率查询请求成功",
                "发送手续费率查询请求失败, 返回代码%1",
                [&](auto &r) { copyToCharArray(r.InstrumentID, instrumentId); },
                [&] { return QStringList{userId, instrumentId}; });
        }
    }

    LOCRequestOutcome reqQryOrder(const QString &investorId) override
    {
        return sendQuery(
            &Api::ReqQryOrder, {StateLoggingIn, StateReady}, "reqQryOrder", "发送查询报单请求成功",
            "发送查询报单请求失败, 返回代码%1",
            [&](auto &r) { copyToCharArray(r.InvestorID, queriedInvestor(investorId)); },
            [&] { return QStringList{userId, investorId}; });
    }

    LOCRequestOutcome reqQryTrade(const QString &investorId) override
    {
        return sendQuery(
            &Api::ReqQryTrade, {StateLoggingIn, StateReady}, "reqQryTrade", "发送查询成交请求成功",
            "发送查询成交请求失败, 返回代码%1",
            [&](auto &r) { copyToCharArray(r.InvestorID, queriedInvestor(investorId)); },
            [&] { return QStringList{userId, investorId}; });
    }

    LOCRequestOutcome reqOrderAction(const QString &orderKey, const QString &instrumentId) override
    {
        if (!checkState({StateReady}))
            return LOCRequestOutcome::notHandedOver();
        const QStringList parts = orderKey.split(QLatin1Char('|'));
        if (parts.size() < 3) {
            LOG(ERROR) << QString("撤单的报单编号格式错误:%1").arg(orderKey);
            return LOCRequestOutcome::notHandedOver();
        }
        return send(
            &Api::ReqOrderAction, {StateReady}, "reqOrderAction", "发送撤单请求成功",
            "发送撤单请求失败, 返回代码%1",
            [&](auto &r) {
                r.SessionID = parts.at(0).toInt();
                r.FrontID = parts.at(1).toInt();
                copyToCharArray(r.OrderRef, parts.at(2));
                copyToCharArray(r.InstrumentID, instrumentId);
                copyToCharArray(r.BrokerID, brokerId);
                copyToCharArray(r.InvestorID, userId);
                copyToCharArray(r.UserID, userId);
                r.ActionFlag = '0';
            },
            [&] { return QStringList{userId, orderKey, instrumentId}; });
    }

    LOCRequestOutcome reqOrderInsert(QString instrumentId, QString orderRef, LOCTradeDirectionType direction,
                        LOCTradeOffsetType offset, double price, int volume,
                        LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge) override
    {
        if (!checkState({StateReady}))
            return LOCRequestOutcome::notHandedOver();
        // A wrong code must never turn into a real order of another kind.
        if (direction != LOCTradeDirectionType_Buy && direction != LOCTradeDirectionType_Sell) {
            LOG(ERROR) << QString("报单方向无效，拒绝报单:%1").arg(static_cast<int>(direction));
            return LOCRequestOutcome::notHandedOver();
        }
        if (priceType < LOCTradeOrderPriceType_AnyPrice || priceType > LOCTradeOrderPriceType_LastPrice) {
            LOG(ERROR) << QString("报单价格类型无效，拒绝报单:%1").arg(static_cast<int>(priceType));
            return LOCRequestOutcome::notHandedOver();
        }
        return send(
            &Api::ReqOrderInsert, {StateReady}, "reqOrderInsert", "发送报单录入请求成功",
            "发送报单录入请求失败, 返回代码%1",
            [&](auto &r) {
                copyToCharArray(r.BrokerID, brokerId);
                copyToCharArray(r.InvestorID, userId);
                if constexpr (Traits::sendsInstrumentExchange)
                    fillInstrumentExchange(r, instrumentId);
                copyToCharArray(r.InstrumentID, instrumentId);
                copyToCharArray(r.OrderRef, orderRef);
                r.OrderPriceType = static_cast<char>(priceType);
                r.Direction = static_cast<char>(direction);
                if (offset >= LOCTradeOffsetType_Open && offset <= LOCTradeOffsetType_Unknown)
                    r.CombOffsetFlag[0] = static_cast<char>(offset);
                if (isHedgeCode(hedge))
                    r.CombHedgeFlag[0] = static_cast<char>(hedge);
                r.LimitPrice = Traits::roundsLimitPrice ? roundedToThreeDecimals(price) : price;
                r.VolumeTotalOriginal = volume;
                r.TimeCondition = '3';
                r.VolumeCondition = '1';
                r.MinVolume = 1;
                r.ContingentCondition = '1';
                r.ForceCloseReason = '0';
                r.IsAutoSuspend = 0;
                r.UserForceClose = 0;
            },
            [&] {
                return QStringList{userId, instrumentId, orderRef, codeNumber(direction),
                                   codeNumber(offset), PriceText::of(instrumentId, price), QString::number(volume),
                                   codeNumber(priceType), codeNumber(hedge)};
            },
            [this](const auto &record, int requestId) {
                if (spi)
                    spi->refusals.rememberInsert(requestId, record);
            });
    }

    // The query spacing the front stated to the API's library, for the
    // query schedule; nothing when the library does not tell.
    void noteFrontSpacing()
    {
        if (api != nullptr && frontQueryInterval != nullptr)
            querySchedule()->setFrontSpacingMs(frontQueryInterval(api));
    }

    Api *api = nullptr;
    Spi *spi = nullptr;

private:
    using FrontQueryInterval = int (*)(Api *);
    // The library's optional report of its front's query spacing.
    FrontQueryInterval frontQueryInterval = nullptr;

    // ClientIPAddress and MacAddress of the login request.
    QString clientIpAddress;
    QString macAddress;

    static bool isHedgeCode(int hedge)
    {
        return hedge == LOCTradeHedgeType_Speculation || hedge == LOCTradeHedgeType_Arbitrage
               || hedge == LOCTradeHedgeType_Hedge || hedge == LOCTradeHedgeType_MarketMaker;
    }

    // The InvestorID of a funds, order or trade query.
    QString queriedInvestor(const QString &investorId) const
    {
        return Traits::queriesNameOwnInvestor && investorId.isEmpty() ? userId : investorId;
    }

    // ExchangeID from the instrument's reference data, read through the
    // table's own lock (the market-data side may be replacing it). An
    // instrument the table does not hold is logged; its request still goes
    // out, without an exchange, and the broker answers it.
    template <class Record>
    static void fillInstrumentExchange(Record &r, const QString &instrumentId)
    {
        bool found = false;
        const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &found);
        if (!found || instrument.instrumentID.isEmpty()) {
            LOG(ERROR) << QString("无法获取合约:%1的基本信息").arg(instrumentId);
            return;
        }
        copyToCharArray(r.ExchangeID, instrument.exchange);
    }

    // The vendor's load-failure text with the loader's reason.
    static void logLoadFailure(const QString &reason)
    {
        if constexpr (Traits::loadFailureTextHasReason)
            LOG(ERROR) << QString(Traits::libraryLoadFailed).arg(reason);
        else
            LOG(ERROR) << QString(Traits::libraryLoadFailed) << reason;
    }

    // The price as its three-decimal text reads, rounded as C's "%.3f" rounds
    // (an exact half goes to the even digit), whatever the locale; a value
    // that has no such text (not finite) stays as it is.
    static double roundedToThreeDecimals(double price)
    {
        char text[400];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, price, std::chars_format::fixed, 3);
        if (written.ec != std::errc())
            return price;
        double rounded = price;
        std::from_chars(text, written.ptr, rounded);
        return rounded;
    }

    // A character code as its decimal number: buy is 48.
    static QString codeNumber(int code) { return QString::number(code); }

    template <class Record>
    void fillBrokerAndInvestor(Record &r, const QString &investor)
    {
        copyToCharArray(r.BrokerID, brokerId);
        copyToCharArray(r.InvestorID, investor);
    }

    // What sees a request's record and id before it goes out (the record type
    // is taken from the request, not from this).
    template <class Record>
    struct SeenBeforeSend
    {
        using Function = std::function<void(const Record &, int)>;
    };

    // A query: whoever asked it tells the query schedule what became of it;
    // the front may have told its library a new spacing meanwhile.
    template <class Record, class Fill, class Values>
    LOCRequestOutcome sendQuery(int (Api::*request)(Record *, int), std::initializer_list<int> allowed,
                                const char *name, const char *sentText, const char *failedText, Fill &&fill,
                                Values &&values, const typename SeenBeforeSend<Record>::Function &beforeSend = {})
    {
        const LOCRequestOutcome outcome = send(request, allowed, name, sentText, failedText, std::forward<Fill>(fill),
                                               std::forward<Values>(values), beforeSend);
        noteFrontSpacing();
        return outcome;
    }

    // name: the operation as logged by vendors that log request values (null:
    // this request always logs sentText); sentText null: always name|values.
    // beforeSend, when given, sees the record and its request id before the
    // request goes out (its answer may come back at once).
    template <class Record, class Fill, class Values>
    LOCRequestOutcome send(int (Api::*request)(Record *, int), std::initializer_list<int> allowed,
                           const char *name, const char *sentText, const char *failedText, Fill &&fill,
                           Values &&values, const typename SeenBeforeSend<Record>::Function &beforeSend = {})
    {
        if (!checkState(allowed))
            return LOCRequestOutcome::notHandedOver();
        if (api == nullptr) {
            LOG(ERROR) << QString("状态错误。当前状态为:%1").arg(state.load());
            return LOCRequestOutcome::notHandedOver();
        }
        Record record;
        std::memset(&record, 0, sizeof record);
        fill(record);
        const int id = takeRequestId();
        if (beforeSend)
            beforeSend(record, id);
        const int code = (api->*request)(&record, id);
        if (code != 0) {
            LOG(ERROR) << QString(failedText).arg(code);
            return LOCRequestOutcome::of(id, code);
        }
        if (LOCLogLevels::enabled(el::Level::Debug)) {
            if (name != nullptr && (Traits::logsRequestValues || sentText == nullptr))
                LOG(DEBUG) << QString(name) + QLatin1Char('|') + values().join(QLatin1Char('|'));
            else
                LOG(DEBUG) << QString(sentText);
        }
        return LOCRequestOutcome::of(id, 0);
    }
};
