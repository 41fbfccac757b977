#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrontConnection.h"
#include "PrivateTopicStore.h"
#include "RecordCodec.h"
#include "VendorApi.h"
#include "VendorExtras.h"

// The simulated broker trader API: the vendor's CThostFtdcTraderApi over the
// front protocol of sim/broker/PROTOCOL.md.
//
// Threads: Init starts the object's own thread, which connects to the fronts,
// reads frames and makes every Spi callback, one at a time, in frame order.
// Requests may come from any thread (also from inside a callback); each is
// turned into JSON before it returns, so the caller's record is only read
// during the call. RegisterSpi and Release may be called from any thread,
// including from inside a callback; from another thread they wait for a
// callback in flight, so once they return the Spi is not called again.
class SimTraderApi final : public VendorApi
{
public:
    explicit SimTraderApi(std::string flowPath);

    void Release() override;
    void Init() override;
    const char* GetTradingDay() override;
    void RegisterFront(char* pszFrontAddress) override;
    void RegisterSpi(VendorSpi* pSpi) override;
    void SubscribePrivateTopic(vendor::THOST_TE_RESUME_TYPE nResumeType) override;
    void SubscribePublicTopic(vendor::THOST_TE_RESUME_TYPE nResumeType) override;

    // The query spacing the front stated in its HelloAck (or a QueryLimits
    // frame since); -1 before it stated one. Any thread.
    int frontQueryIntervalMs();

private:
    template <class Method>
    struct RequestRecordOf;
    template <class Record>
    struct RequestRecordOf<int (VendorApi::*)(Record*, int)>
    {
        using type = Record;
    };

public:
    int ReqUserLogin(RequestRecordOf<decltype(&VendorApi::ReqUserLogin)>::type* record, int requestId) override;

#define VK_SIM_REQUEST(Name)                                                                        \
    int Name(RequestRecordOf<decltype(&VendorApi::Name)>::type* record, int requestId) override      \
    {                                                                                              \
        return sendRequest(#Name, record, requestId, nullptr);                                     \
    }
    VK_SIM_REQUEST(ReqAuthenticate)
    VK_SIM_REQUEST(ReqOrderInsert)
    VK_SIM_REQUEST(ReqOrderAction)
    VK_SIM_REQUEST(ReqSettlementInfoConfirm)
    VK_SIM_REQUEST(ReqQryOrder)
    VK_SIM_REQUEST(ReqQryTrade)
    VK_SIM_REQUEST(ReqQryInvestorPosition)
    VK_SIM_REQUEST(ReqQryTradingAccount)
    VK_SIM_REQUEST(ReqQryInvestor)
    VK_SIM_REQUEST(ReqQryInstrumentMarginRate)
    VK_SIM_REQUEST(ReqQryInstrumentCommissionRate)
    VK_SIM_REQUEST(ReqQryInstrument)
    VK_SIM_REQUEST(ReqQrySettlementInfo)
    VK_SIM_REQUEST(ReqQrySettlementInfoConfirm)
    VK_SIM_REQUEST(ReqQryBrokerTradingParams)
    VK_BROKER_EXTRA_REQUESTS(VK_SIM_REQUEST)
#undef VK_SIM_REQUEST

private:
    // Turns one answer or private message into its Spi callback.
    using Handler = std::function<void(SimTraderApi&, const nlohmann::json&)>;
    struct Route;

    ~SimTraderApi() override;

    template <class Record>
    int sendRequest(const char* name, const Record* record, int requestId, const nlohmann::json* privateTopic)
    {
        if (record == nullptr)
            return -1;
        return sendRequestJson(name, RecordCodec::toJson(*record), requestId, privateTopic);
    }
    int sendRequestJson(const char* name, nlohmann::json record, int requestId, const nlohmann::json* privateTopic);

    void run();
    void serve();
    bool waitWake(int timeoutMs);
    void handleFrame(const nlohmann::json& message, bool& sessionStarted);
    // Delivers a private-topic message and moves the resume point.
    void handlePrivate(const nlohmann::json& message, const std::function<void(VendorSpi&)>& call);
    static const std::unordered_map<std::string, Route>& routes();

    // Calls the registered Spi on the API's thread; false when none is.
    bool deliver(const std::function<void(VendorSpi&)>& call);

    template <class Record>
    static Handler rspHandler(const char* name, void (VendorSpi::*method)(Record*, VendorRspInfo*, int, bool));
    template <class Record>
    static Handler rtnHandler(const char* name, void (VendorSpi::*method)(Record*));
    template <class Record>
    static Handler errRtnHandler(const char* name, void (VendorSpi::*method)(Record*, VendorRspInfo*));

    void noteLoginAnswer(bool accepted);

    // The front's query limits (its HelloAck, then QueryLimits frames) and
    // the queries that count against them, as a vendor's library keeps its
    // front's flow control: a query beyond them is refused by the request
    // call itself (kQueryInFlight while one is unanswered, kQueryTooSoon
    // before the spacing has passed) and the front is told.
    static constexpr int kQueryInFlight = -2;
    static constexpr int kQueryTooSoon = -3;
    struct QueryLimits
    {
        int intervalMs = 0;    // 0: no spacing
        int inFlight = 0;      // 0: no limit
        int answerWaitMs = 0;  // an answer later than this frees its slot
    };
    // 0 when the query may go (it then counts as sent), else the refusal;
    // forced when the front asked for that refusal (its RefuseQueries).
    int admitQuery(const char* name, int requestId, bool& forced);
    void forgetQuery(int requestId);
    void takeQueryLimits(const nlohmann::json& message);
    void takeForcedRefusals(const nlohmann::json& message);
    std::mutex queryMutex;
    QueryLimits queryLimits;
    bool limitsStated = false;
    // Query name -> (code, how many more): refusals the front's tests ask
    // for, whatever the limits.
    std::unordered_map<std::string, std::pair<int, int>> forcedRefusals;
    // Steady-clock microseconds.
    long long lastQueryUs = -1;
    std::unordered_map<int, long long> queriesInFlight; // request id -> when sent

    const std::string flowPath;
    const PrivateTopicStore topicStore;
    std::vector<std::string> fronts;
    std::thread worker;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    bool deleteWhenStopped = false; // written and read on the API's thread only
    FrontConnection connection;
    std::atomic<bool> sessionUp{false};

    std::mutex spiMutex;
    std::condition_variable spiIdle;
    VendorSpi* spi = nullptr;
    bool inCallback = false;
    bool released = false;
    std::thread::id workerId;

    // Login and private-topic state: written by requests (any thread) and by
    // the API's thread.
    struct TopicUser
    {
        std::string brokerId;
        std::string userId;
    };
    std::mutex stateMutex;
    vendor::THOST_TE_RESUME_TYPE privateResume = vendor::THOST_TERT_RESTART;
    char tradingDay[9] = {};
    std::string connectedFront; // the address of the front of this session
    TopicUser pendingLogin;
    TopicUser activeLogin;
    bool loggedIn = false;
};
