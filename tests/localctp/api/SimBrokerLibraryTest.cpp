// The simulated broker libraries, loaded with dlopen as the adapters load
// them, against a fake front in the test. Every case runs for each vendor
// header generation.

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeBrokerFront.h"
#include "support/OutputCapture.h"
#include "support/TestPaths.h"
#include "support/PythonSimulatorProcess.h"
#include "support/WaitFor.h"
#include "localctp/api/BrokerTextCodec.h"
#include "localctp/api/velkranto/ThostFtdcTraderApi.h"
#include "localctp/api/velkrantoouter/ThostFtdcTraderApi.h"

namespace {

// The traits of one vendor header generation, used as the type parameter of the fixture and tests.
// Test code names vendor types only through these aliases, so one test body compiles against both
// headers; a member added here is needed in DomesticVendor too.
struct OuterVendor
{
    // Serves twice: as the directory under bin/localctplib the library is loaded from, and as the
    // "vendor" value its Hello must carry.
    static constexpr const char* name = "velkrantoouter";
    using Api = velkrantoouter::CThostFtdcTraderApi;
    using Spi = velkrantoouter::CThostFtdcTraderSpi;
    using Factory = velkrantoouter::CreateFtdcTraderApiFunc;
    using RspInfo = velkrantoouter::CThostFtdcRspInfoField;
    using ReqUserLogin = velkrantoouter::CThostFtdcReqUserLoginField;
    using RspUserLogin = velkrantoouter::CThostFtdcRspUserLoginField;
    using QryOrder = velkrantoouter::CThostFtdcQryOrderField;
    using Order = velkrantoouter::CThostFtdcOrderField;
    using InputOrder = velkrantoouter::CThostFtdcInputOrderField;
    using ResumeType = velkrantoouter::THOST_TE_RESUME_TYPE;
    // On the wire this is privateTopic mode 0 in the login request, while resume is mode 1.
    static constexpr ResumeType restart = velkrantoouter::THOST_TERT_RESTART;
    static constexpr ResumeType resume = velkrantoouter::THOST_TERT_RESUME;
    // Handed to dlsym, so it must be the exact name under which the library exports its factory.
    static constexpr const char* symbol = velkrantoouter::kCreateFtdcTraderApiSymbol;
    using ReqAuthenticate = velkrantoouter::CThostFtdcReqAuthenticateField;
    using RspAuthenticate = velkrantoouter::CThostFtdcRspAuthenticateField;
    using Trade = velkrantoouter::CThostFtdcTradeField;
    // A demo account of the simulated broker front and an instrument it trades.
    static constexpr const char* demoBroker = "7777";
    // This account has to exist in the Python simulator. The cases against the fake front can use
    // made-up ids such as 0001, because there the test itself writes the login answer.
    static constexpr const char* demoUser = "990001";
    static constexpr const char* demoInstrument = "GC2404";
};

// The same member names as OuterVendor over the other header. The aliases hide that many types
// carry a VKT suffix here: Spi is CThostFtdcTraderSpiVKT, where the outer header has
// CThostFtdcTraderSpi.
struct DomesticVendor
{
    static constexpr const char* name = "velkranto";
    using Api = velkranto::CThostFtdcTraderApi;
    using Spi = velkranto::CThostFtdcTraderSpiVKT;
    using Factory = velkranto::CreateFtdcTraderApiFunc;
    using RspInfo = velkranto::CThostFtdcRspInfoField;
    using ReqUserLogin = velkranto::CThostFtdcReqUserLoginFieldVKT;
    using RspUserLogin = velkranto::CThostFtdcRspUserLoginFieldVKT;
    using QryOrder = velkranto::CThostFtdcQryOrderFieldVKT;
    using Order = velkranto::CThostFtdcOrderFieldVKT;
    using InputOrder = velkranto::CThostFtdcInputOrderFieldVKT;
    using ResumeType = velkranto::THOST_TE_RESUME_TYPE;
    static constexpr ResumeType restart = velkranto::THOST_TERT_RESTART;
    static constexpr ResumeType resume = velkranto::THOST_TERT_RESUME;
    static constexpr const char* symbol = velkranto::kCreateFtdcTraderApiSymbol;
    using ReqAuthenticate = velkranto::CThostFtdcReqAuthenticateFieldVKT;
    using RspAuthenticate = velkranto::CThostFtdcRspAuthenticateFieldVKT;
    using Trade = velkranto::CThostFtdcTradeFieldVKT;
    // A demo account of the simulated broker front and an instrument it trades.
    static constexpr const char* demoBroker = "9999";
    static constexpr const char* demoUser = "880001";
    static constexpr const char* demoInstrument = "rb2405";
};

// One callback, flattened into plain values. Nothing points back into the records the API passed,
// so a test can read it long after the callback has returned.
struct Call
{
    explicit Call(std::string name = {}) : name(std::move(name)) {}

    std::string name;
    // Filled in by RecordingSpi::add(), not by the callback methods.
    std::thread::id thread;
    bool hasRecord = false;
    bool hasInfo = false;
    int requestId = 0;
    bool isLast = false;
    // Which of the three it is depends on the callback. A login answer with a record holds the
    // SessionID, one without a record holds the ErrorID.
    int number = 0;      // reason, ErrorID or SessionID
    std::string text;    // OrderRef or the ErrorMsg's raw bytes
};

// Records every callback it gets; hooks run inside a callback, on the API's
// thread, to test what a Spi may do there.
template <class V>
class RecordingSpi : public V::Spi
{
public:
    // The callbacks run on the API's thread while the test reads from its own, so they store what
    // they got through add(), which takes the lock.
    void OnFrontConnected() override { add(Call("OnFrontConnected")); }
    void OnFrontDisconnected(int reason) override
    {
        Call c{"OnFrontDisconnected"};
        c.number = reason;
        add(c);
    }
    void OnRspUserLogin(typename V::RspUserLogin* r, typename V::RspInfo* info, int id, bool last) override
    {
        Call c = answer("OnRspUserLogin", r, info, id, last);
        // Overwrites the ErrorID that answer() stored. A refused login sent with a null record
        // skips this and keeps its error code, for example 3.
        if (r != nullptr)
            c.number = r->SessionID;
        add(c);
    }
    void OnRspQryOrder(typename V::Order* r, typename V::RspInfo* info, int id, bool last) override
    {
        // With a record, text ends up as the OrderRef; without one it keeps the error text, or
        // stays empty when there is no RspInfo either.
        Call c = answer("OnRspQryOrder", r, info, id, last);
        if (r != nullptr)
            c.text = r->OrderRef;
        add(c);
    }
    void OnRspAuthenticate(typename V::RspAuthenticate* r, typename V::RspInfo* info, int id, bool last) override
    {
        add(answer("OnRspAuthenticate", r, info, id, last));
    }
    void OnRtnTrade(typename V::Trade* r) override
    {
        Call c("OnRtnTrade");
        c.hasRecord = r != nullptr;
        if (r != nullptr)
            c.text = r->OrderRef;
        add(c);
    }
    void OnRtnOrder(typename V::Order* r) override
    {
        Call c{"OnRtnOrder"};
        c.hasRecord = r != nullptr;
        if (r != nullptr)
            c.text = r->OrderRef;
        add(c);
        // Runs after add() has stored the call and given the lock back, so the hook may use this
        // Spi itself. It also means that waitCount("OnRtnOrder", n) can return while the hook is
        // still running; a test that depends on the hook's effect has to wait for that separately.
        if (onRtnOrder)
            onRtnOrder();
    }
    void OnErrRtnOrderInsert(typename V::InputOrder* r, typename V::RspInfo* info) override
    {
        // This callback has neither a request id nor a last flag, so fixed values stand in for
        // them.
        add(answer("OnErrRtnOrderInsert", r, info, 0, true));
    }

    // Returns copies made under the lock, in order of arrival, so the API's thread can go on
    // recording meanwhile. An empty name selects every call.
    std::vector<Call> calls(const std::string& name = {}) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Call> out;
        for (const auto& c : all)
            if (name.empty() || c.name == name)
                out.push_back(c);
        return out;
    }
    std::size_t count(const std::string& name) const { return calls(name).size(); }
    // Counts from the start of the test, not from the last wait, and accepts more than n. Where a
    // surplus callback would be wrong, the tests compare count() exactly afterwards.
    bool waitCount(const std::string& name, std::size_t n) const
    {
        return waitFor([&] { return count(name) >= n; });
    }

    // Not guarded by the mutex: set it before sending the order that triggers it. Whatever it
    // captures by reference must live until the callback has finished.
    std::function<void()> onRtnOrder;

private:
    // Takes over what the Rsp callbacks and OnErrRtnOrderInsert have in common. The record is only
    // tested for null, which is why any record type fits; callers copy the fields they need.
    template <class R>
    Call answer(const char* name, R* r, typename V::RspInfo* info, int id, bool last)
    {
        Call c{name};
        c.hasRecord = r != nullptr;
        c.hasInfo = info != nullptr;
        c.requestId = id;
        c.isLast = last;
        if (info != nullptr) {
            c.number = info->ErrorID;
            // Kept undecoded, so that a test can check the encoding itself.
            c.text = std::string(BrokerTextCodec::fieldBytes(info->ErrorMsg, sizeof info->ErrorMsg));
        }
        return c;
    }
    void add(Call c)
    {
        // Must be read here, on the thread that runs the callback; the threading test compares
        // these ids.
        c.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(mutex);
        all.push_back(std::move(c));
    }

    // Guards the list below. It is mutable because the const readers lock it too.
    mutable std::mutex mutex;
    std::vector<Call> all;
};

// Returns null when the library can't be opened or lacks the symbol; dlerror() then has the
// reason. RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
// RTLD_LOCAL keeps the symbols of the two vendor libraries, loaded into one process, out of each
// other's lookup.
template <class V>
typename V::Factory loadFactory()
{
    const std::string path = TestPaths::binaryDir().toStdString() + "/bin/localctplib/" + V::name + "/thosttraderapi_se.so";
    // Never unloaded, as the adapters' loader does with the vendor's.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole process instead
    // of failing.
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<typename V::Factory>(::dlsym(handle, V::symbol));
}

// Joins one API object, the Spi recording its callbacks and the fake front it connects to. The
// usual order is start(), connect(), login(), then frames sent through front and awaited through
// spi. A test may release() and start() again: the flow directory, the front and the recorded
// calls carry over, so counts keep growing across API objects.
template <class V>
class SimBrokerLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = loadFactory<V>();
        // dlerror() describes the latest failure, so it is asked right after the load. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_NE(factory, nullptr) << dlerror();
        ASSERT_TRUE(flowDir.isValid());
    }
    // Runs also after a failed ASSERT in the body, and before the members are destroyed, so the
    // API is gone while the Spi and the front it uses still exist.
    void TearDown() override { release(); }

    // Ends in a slash because the tests append file names directly to it.
    std::string flowPath() const { return flowDir.path().toStdString() + "/"; }

    // Creates, registers and starts an API against the fake front.
    void start(typename V::ResumeType privateResume = V::resume, std::string address = {})
    {
        api = factory(flowPath().c_str());
        ASSERT_NE(api, nullptr);
        api->RegisterSpi(&spi);
        if (address.empty())
            address = front.address();
        // The address parameter is this function's own copy, which gives RegisterFront a writable
        // char pointer.
        api->RegisterFront(address.data());
        api->SubscribePrivateTopic(privateResume);
        api->SubscribePublicTopic(privateResume);
        // Comes last: the Spi, the front and the topic modes have to be set before the API begins
        // to connect. It isn't waited for here; connect() or an accept on the front follows.
        api->Init();
    }
    // Taking the Spi away first keeps callbacks from reaching it while the API shuts down. The
    // pointer is cleared so that the call in TearDown does nothing after a release in the test;
    // tests that release the API by other means must clear it themselves.
    void release()
    {
        if (api != nullptr) {
            api->RegisterSpi(nullptr);
            api->Release();
            api = nullptr;
        }
    }
    void connect(const std::string& tradingDay = "20261214")
    {
        // Counted before the handshake, since the callback can come before the wait begins. After
        // a restart in the same test the count is already 1, so the wait is for 2.
        const std::size_t before = spi.count("OnFrontConnected");
        ASSERT_TRUE(front.acceptSession(tradingDay));
        ASSERT_TRUE(spi.waitCount("OnFrontConnected", before + 1));
    }

    // Sends a login and answers it; returns the login request frame.
    nlohmann::json login(const char* broker = "9999", const char* user = "0001")
    {
        // Zeroed so that the fields left alone are empty strings. strcpy doesn't check lengths, so
        // broker and user must fit their fields.
        typename V::ReqUserLogin req;
        std::memset(&req, 0, sizeof req);
        std::strcpy(req.BrokerID, broker);
        std::strcpy(req.UserID, user);
        EXPECT_EQ(api->ReqUserLogin(&req, 7), 0);
        auto sent = front.receiveRequest("ReqUserLogin");
        EXPECT_TRUE(sent.has_value());
        // Taken before the answer goes out, so a quick callback isn't counted as an old one.
        const std::size_t before = spi.count("OnRspUserLogin");
        front.send({{"type", "Rsp"}, {"name", "OnRspUserLogin"}, {"requestId", 7}, {"isLast", true},
                    {"record", {{"BrokerID", broker}, {"UserID", user}, {"SessionID", 5}, {"FrontID", 1}}},
                    {"rspInfo", {{"ErrorID", 0}, {"ErrorMsg", "正确"}}}});
        EXPECT_TRUE(spi.waitCount("OnRspUserLogin", before + 1));
        // Without a request this is a JSON null, and the EXPECT above has already failed the test.
        return sent.value_or(nlohmann::json());
    }

    // An order return of the private topic. seq is the number the resume point follows; the tests
    // usually give orderRef the same digits, to tell the messages apart.
    static nlohmann::json rtnOrder(long long seq, const std::string& orderRef)
    {
        return {{"type", "Rtn"}, {"name", "OnRtnOrder"}, {"seq", seq},
                {"record", {{"OrderRef", orderRef}, {"InstrumentID", "rb2601"}}}};
    }

    typename V::Factory factory = nullptr;
    // New for each test, so no resume point leaks from one to another, but shared by all API
    // objects started within a test.
    QTemporaryDir flowDir;
    FakeBrokerFront front;
    RecordingSpi<V> spi;
    typename V::Api* api = nullptr;
};

using Vendors = ::testing::Types<OuterVendor, DomesticVendor>;
// Instantiates every TYPED_TEST below once per vendor, with TypeParam as the traits struct.
TYPED_TEST_SUITE(SimBrokerLibraryTest, Vendors);

TYPED_TEST(SimBrokerLibraryTest, ConnectsAndCallsBackOnOneThreadOfItsOwn)
{
    this->start();
    ASSERT_TRUE(this->front.acceptSession("20261214"));
    EXPECT_EQ(this->front.lastHello.value("vendor", ""), TypeParam::name);
    ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", 1));
    // The day comes from the HelloAck: no login has been sent yet.
    EXPECT_STREQ(this->api->GetTradingDay(), "20261214");

    typename TypeParam::QryOrder qry;
    std::memset(&qry, 0, sizeof qry);
    ASSERT_EQ(this->api->ReqQryOrder(&qry, 42), 0);
    ASSERT_TRUE(this->front.receiveRequest("ReqQryOrder"));
    // A JSON null for rspInfo or record must reach the Spi as a null pointer, not as a zeroed
    // struct. The first answer checks this for rspInfo, the closing one for both.
    this->front.send({{"type", "Rsp"}, {"name", "OnRspQryOrder"}, {"requestId", 42}, {"isLast", false},
                      {"record", {{"OrderRef", "000000000012"}}}, {"rspInfo", nullptr}});
    this->front.send({{"type", "Rsp"}, {"name", "OnRspQryOrder"}, {"requestId", 42}, {"isLast", true},
                      {"record", nullptr}, {"rspInfo", nullptr}});
    ASSERT_TRUE(this->spi.waitCount("OnRspQryOrder", 2));

    const auto answers = this->spi.calls("OnRspQryOrder");
    EXPECT_TRUE(answers[0].hasRecord);
    EXPECT_EQ(answers[0].text, "000000000012");
    EXPECT_FALSE(answers[0].isLast);
    EXPECT_FALSE(answers[1].hasRecord);
    EXPECT_TRUE(answers[1].isLast);
    for (const auto& c : answers) {
        EXPECT_FALSE(c.hasInfo);
        EXPECT_EQ(c.requestId, 42);
    }
    // Three calls by now: the connect and the two query answers. All must share one thread, and
    // that thread must not be the test's.
    const auto all = this->spi.calls();
    for (const auto& c : all) {
        EXPECT_EQ(c.thread, all.front().thread) << c.name;
        EXPECT_NE(c.thread, std::this_thread::get_id()) << c.name;
    }
}

// Follows the result of the same request through three stages: no session yet (-1), a TCP
// connection whose Hello is unanswered (-1), and a session after HelloAck (0). The ids 1 to 3 show
// which of the calls reached the front.
TYPED_TEST(SimBrokerLibraryTest, RequestsAreRefusedUntilTheFrontAnswersAndCarryTheirRecord)
{
    typename TypeParam::ReqUserLogin req;
    std::memset(&req, 0, sizeof req);
    std::strcpy(req.BrokerID, "9999");
    std::strcpy(req.UserID, "0001");
    BrokerTextCodec::copyToField(req.Password, "密码");

    this->start();
    EXPECT_EQ(this->api->ReqUserLogin(&req, 1), -1);
    ASSERT_TRUE(this->front.acceptClient());
    ASSERT_TRUE(this->front.receive()); // Hello, not answered yet
    EXPECT_EQ(this->api->ReqUserLogin(&req, 2), -1);
    ASSERT_TRUE(this->front.send({{"type", "HelloAck"}, {"tradingDay", "20261214"}}));
    ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", 1));

    ASSERT_EQ(this->api->ReqUserLogin(&req, 3), 0);
    // Wiped before the frame is read: a library that kept the pointer could send empty ids.
    std::memset(&req, 0, sizeof req); // copied during the call
    const auto sent = this->front.receiveRequest("ReqUserLogin");
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["requestId"], 3);
    EXPECT_EQ((*sent)["record"]["BrokerID"], "9999");
    EXPECT_EQ((*sent)["record"]["UserID"], "0001");
    // Chinese text placed in the struct field must come out of the JSON frame as the same text.
    EXPECT_EQ((*sent)["record"]["Password"], "密码");
    // Mode 1 is the fixture's default, resume; lastSeq is 0 because the new flow directory holds
    // no point yet.
    EXPECT_EQ((*sent)["privateTopic"]["mode"], 1);
    EXPECT_EQ((*sent)["privateTopic"]["lastSeq"], 0);
}

TYPED_TEST(SimBrokerLibraryTest, QueriesBeyondTheFrontsLimitsAreRefusedByTheCallAndReported)
{
    using Clock = std::chrono::steady_clock;
    this->start();
    ASSERT_TRUE(this->front.acceptClient());
    ASSERT_TRUE(this->front.receive()); // Hello
    ASSERT_TRUE(this->front.send({{"type", "HelloAck"}, {"tradingDay", "20261214"},
                                  {"queryLimits", {{"intervalMs", 300}, {"inFlight", 1}, {"answerWaitMs", 600}}}}));
    ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", 1));
    typename TypeParam::QryOrder qry;
    std::memset(&qry, 0, sizeof qry);
    // Takes exactly the next frame and, unlike receiveRequest(), skips nothing. The Refused frame
    // must therefore be the first thing the front gets after the refused call.
    const auto refusalOf = [&](int requestId) -> std::optional<nlohmann::json> {
        const auto frame = this->front.receive();
        if (!frame || frame->value("type", "") != "Refused" || frame->value("requestId", 0) != requestId)
            return std::nullopt;
        return frame;
    };

    // The library stamps a query as it takes it, between these two moments.
    const Clock::time_point first = Clock::now();
    ASSERT_EQ(this->api->ReqQryOrder(&qry, 10), 0);
    const Clock::time_point firstTaken = Clock::now();
    ASSERT_TRUE(this->front.receiveRequest("ReqQryOrder"));
    // Normally this query is also within the 300 ms spacing, so -2 instead of -3 shows that the
    // unanswered query is looked at first.
    EXPECT_EQ(this->api->ReqQryOrder(&qry, 11), -2) << "one still unanswered";
    const auto inFlight = refusalOf(11);
    ASSERT_TRUE(inFlight);
    EXPECT_EQ((*inFlight)["request"], "ReqQryOrder");
    EXPECT_EQ((*inFlight)["code"], -2);
    // Not a query: no limit.
    typename TypeParam::InputOrder insert;
    std::memset(&insert, 0, sizeof insert);
    EXPECT_EQ(this->api->ReqOrderInsert(&insert, 12), 0);
    ASSERT_TRUE(this->front.receiveRequest("ReqOrderInsert"));

    // Answered: the slot is free before the Spi hears it, but the spacing
    // still runs.
    this->front.send({{"type", "Rsp"}, {"name", "OnRspQryOrder"}, {"requestId", 10}, {"isLast", true}});
    ASSERT_TRUE(this->spi.waitCount("OnRspQryOrder", 1));
    // On a slow machine the 300 ms may already be over and the query would rightly be taken. The
    // check therefore runs only within 250 ms of the first call's return, which leaves 50 ms for
    // the calls themselves.
    if (Clock::now() - firstTaken < std::chrono::milliseconds(250)) {
        EXPECT_EQ(this->api->ReqQryOrder(&qry, 13), -3) << "too soon";
        const auto tooSoon = refusalOf(13);
        ASSERT_TRUE(tooSoon);
        EXPECT_EQ((*tooSoon)["code"], -3);
    }
    int id = 14;
    Clock::time_point asked, returned;
    // Made for waitFor, which repeats it until a query is taken. Both times then belong to the
    // successful try: asked lies before the library's stamp, returned after it. Refused tries
    // leave Refused frames unread at the front, so refusalOf can't be used after this.
    const auto taken = [&] {
        asked = Clock::now();
        const bool sent = this->api->ReqQryOrder(&qry, id++) == 0;
        returned = Clock::now();
        return sent;
    };
    ASSERT_TRUE(waitFor(taken));
    // first is before the first stamp and returned after the second, so this span can't be shorter
    // than the real gap. A correct library passes however slowly the test runs.
    EXPECT_GE(returned - first, std::chrono::milliseconds(300));
    const Clock::time_point second = asked;
    // Left unanswered, a query frees its slot after the answer wait.
    ASSERT_TRUE(waitFor(taken));
    // The query taken at second was never answered, so with one slot the next must wait the full
    // 600 ms, although the 300 ms spacing ended earlier. Measured from asked, the span again can't
    // come out too short.
    EXPECT_GE(returned - second, std::chrono::milliseconds(600));

    // New limits from the front, at once: none.
    this->front.send({{"type", "QueryLimits"}, {"queryLimits", nlohmann::json::object()}});
    // Retried because the frame has to reach the library's thread first; until then the query left
    // open above may still hold the slot.
    EXPECT_TRUE(waitFor([&] { return this->api->ReqQryOrder(&qry, id++) == 0; }));
    // This is the proof that no limit is left: it follows the previous query at once, with that
    // one unanswered, and the old limits would have refused it.
    EXPECT_EQ(this->api->ReqQryOrder(&qry, id++), 0);
}

TYPED_TEST(SimBrokerLibraryTest, ChineseErrorMessageReachesTheSpiInGb18030)
{
    this->start();
    this->connect();
    const std::string text = "CTP:不合法的登录，请检查用户名和密码";
    // With a null record, the recorded number stays the ErrorID.
    this->front.send({{"type", "Rsp"}, {"name", "OnRspUserLogin"}, {"requestId", 9}, {"isLast", true},
                      {"record", nullptr}, {"rspInfo", {{"ErrorID", 3}, {"ErrorMsg", text}}}});
    ASSERT_TRUE(this->spi.waitCount("OnRspUserLogin", 1));
    const auto c = this->spi.calls("OnRspUserLogin").front();
    EXPECT_FALSE(c.hasRecord);
    ASSERT_TRUE(c.hasInfo);
    EXPECT_EQ(c.number, 3);
    // Compares the raw bytes of the field first, then their way back to UTF-8, so a wrong encoding
    // can't hide behind a matching decoder.
    EXPECT_EQ(c.text, BrokerTextCodec::toGb18030(text));
    EXPECT_EQ(BrokerTextCodec::toUtf8(c.text), text);
}

TYPED_TEST(SimBrokerLibraryTest, ReconnectsAfterTheFrontDropsAndSaysSoEachTime)
{
    this->start();
    this->connect();
    // Two rounds, to show that reconnecting isn't a one-time thing. connect() has already counted
    // one OnFrontConnected, so round 1 waits for the second and round 2 for the third.
    for (std::size_t round = 1; round <= 2; ++round) {
        this->front.dropClient();
        ASSERT_TRUE(this->spi.waitCount("OnFrontDisconnected", round));
        EXPECT_EQ(this->spi.calls("OnFrontDisconnected").back().number, 0x1001);
        typename TypeParam::QryOrder qry;
        std::memset(&qry, 0, sizeof qry);
        // Once the Spi has heard of the drop, requests are refused as before the first connection,
        // until the next OnFrontConnected.
        EXPECT_EQ(this->api->ReqQryOrder(&qry, 1), -1);
        ASSERT_TRUE(this->front.acceptSession());
        ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", round + 1));
        EXPECT_EQ(this->api->ReqQryOrder(&qry, 2), 0);
    }
}

TYPED_TEST(SimBrokerLibraryTest, FaultyFramesCloseTheConnectionOthersAreIgnored)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // A frame is a four-byte length, highest byte first, and then the body. "hello" becomes 00 00
    // 00 05 followed by its five letters.
    const auto framed = [](const std::string& body) {
        const auto n = static_cast<uint32_t>(body.size());
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
    };
    // The first two cases are bare headers: the length alone must close the connection, with no
    // body to wait for. 00 40 00 01 is 4194305, one byte above 4 MiB. The other three have a
    // correct length and a faulty body.
    const std::vector<Case> cases = {
        {"zero length", std::string(4, '\0')},
        {"above 4 MiB", std::string{'\x00', '\x40', '\x00', '\x01'}},
        {"not JSON", framed("hello")},
        {"not an object", framed("[]")},
        {"bad UTF-8", framed("{\"type\":\"\xff\"}")},
    };
    this->start();
    this->connect();
    std::size_t drops = 0;
    for (const auto& c : cases) {
        // Unknown types and names are logged and ignored, the session stays.
        this->front.send({{"type", "Gossip"}});
        // OnRspUserLogin is a known callback, but it belongs to type Rsp; under Rtn it must not
        // reach the Spi.
        this->front.send({{"type", "Rtn"}, {"name", "OnRspUserLogin"}, {"record", nullptr}});
        ASSERT_TRUE(this->front.sendRaw(c.bytes)) << c.what;
        // Frames are handled in order, so a reported drop also means that the two ignored frames
        // before it were read. Only then does the zero count below prove anything.
        ASSERT_TRUE(this->spi.waitCount("OnFrontDisconnected", ++drops)) << c.what;
        EXPECT_EQ(this->spi.count("OnRspUserLogin"), 0u) << c.what;
        // Each case costs its connection, so the next one needs a new session.
        ASSERT_TRUE(this->front.acceptSession()) << c.what;
        ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", drops + 1)) << c.what;
    }
}

TYPED_TEST(SimBrokerLibraryTest, NothingArrivesAfterRegisterSpiNullFromInsideACallback)
{
    this->start();
    this->connect();
    // Runs inside the callback of the first order. The second order and the query answer may
    // already be waiting in the connection and must still not be delivered.
    this->spi.onRtnOrder = [this] { this->api->RegisterSpi(nullptr); };
    this->front.send(this->rtnOrder(1, "1"));
    this->front.send(this->rtnOrder(2, "2"));
    this->front.send({{"type", "Rsp"}, {"name", "OnRspQryOrder"}, {"requestId", 1}, {"isLast", true}});
    ASSERT_TRUE(this->spi.waitCount("OnRtnOrder", 1));
    // The API's thread reads what the old connection still holds before it
    // sees the drop and connects again; the Spi registered anew then sees
    // the new connection only.
    this->front.dropClient();
    ASSERT_TRUE(this->front.acceptClient());
    // The Hello is read but left unanswered, so OnFrontConnected can't come before the Spi is
    // registered again. That the API's thread has connected anew also shows that the hook has
    // finished.
    ASSERT_TRUE(this->front.receive());
    this->api->RegisterSpi(&this->spi);
    ASSERT_TRUE(this->front.send({{"type", "HelloAck"}, {"tradingDay", "20261214"}}));
    ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", 2));
    EXPECT_EQ(this->spi.count("OnRtnOrder"), 1u);
    EXPECT_EQ(this->spi.count("OnRspQryOrder"), 0u);
    // The drop was noticed while no Spi was registered.
    EXPECT_EQ(this->spi.count("OnFrontDisconnected"), 0u);
}

// Release is called on the API's own thread here, where waiting for that thread to end would never
// finish.
TYPED_TEST(SimBrokerLibraryTest, ReleaseFromInsideACallbackEndsTheApi)
{
    this->start();
    this->connect();
    std::atomic<bool> released{false};
    this->spi.onRtnOrder = [this, &released] {
        this->api->RegisterSpi(nullptr);
        this->api->Release();
        released = true;
    };
    this->front.send(this->rtnOrder(1, "1"));
    this->front.send(this->rtnOrder(2, "2"));
    ASSERT_TRUE(waitFor([&] { return released.load(); }));
    // The hook has released the object; without this TearDown would release it a second time.
    this->api = nullptr;
    // The API's thread closes the connection as it ends.
    EXPECT_FALSE(this->front.receive(10000).has_value());
    EXPECT_EQ(this->spi.count("OnRtnOrder"), 1u);
    EXPECT_EQ(this->spi.count("OnFrontDisconnected"), 0u);
}

// Holds a callback open while another thread releases the API, and checks from inside the callback
// that Release has not returned yet.
TYPED_TEST(SimBrokerLibraryTest, ReleaseWaitsForTheCallbackInFlight)
{
    this->start();
    this->connect();
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool proceed = false;
    std::atomic<bool> releaseReturned{false};
    std::atomic<bool> sawReleaseReturned{false};
    this->spi.onRtnOrder = [&] {
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return proceed; });
        // The last act of the callback: if Release has returned by now, it didn't wait.
        sawReleaseReturned = releaseReturned.load();
    };
    this->front.send(this->rtnOrder(1, "1"));
    {
        std::unique_lock<std::mutex> lock(m);
        // Goes on only when the callback has really begun, so Release meets one in flight.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    auto* api = this->api;
    // The releaser thread takes over the object, so TearDown must not find it.
    this->api = nullptr;
    // Needs a thread of its own: Release waits for a callback that ends only when this thread sets
    // proceed.
    std::thread releaser([&] {
        api->RegisterSpi(nullptr);
        api->Release();
        releaseReturned = true;
    });
    {
        // Set under the mutex, so the hook can't miss the notification between testing proceed and
        // going to sleep.
        std::lock_guard<std::mutex> lock(m);
        proceed = true;
    }
    cv.notify_all();
    // Also keeps the locals that the hook and the releaser use by reference alive until both are
    // done.
    releaser.join();
    EXPECT_FALSE(sawReleaseReturned.load());
    EXPECT_EQ(this->spi.count("OnRtnOrder"), 1u);
}

TYPED_TEST(SimBrokerLibraryTest, PrivateTopicResumesAfterTheLastDeliveredMessage)
{
    this->start();
    this->connect();
    auto sent = this->login();
    EXPECT_EQ(sent["privateTopic"]["lastSeq"], 0);
    for (int seq = 1; seq <= 3; ++seq)
        this->front.send(this->rtnOrder(seq, std::to_string(seq)));
    // Error returns count in the same sequence as order returns, so this one moves the point from
    // 3 to 4.
    this->front.send({{"type", "ErrRtn"}, {"name", "OnErrRtnOrderInsert"}, {"seq", 4},
                      {"record", {{"OrderRef", "4"}}}, {"rspInfo", {{"ErrorID", 22}, {"ErrorMsg", "报单错误"}}}});
    // The last message sent, so once it is here the three orders before it have been delivered
    // too.
    ASSERT_TRUE(this->spi.waitCount("OnErrRtnOrderInsert", 1));
    EXPECT_EQ(this->spi.count("OnRtnOrder"), 3u);
    EXPECT_EQ(this->spi.calls("OnErrRtnOrderInsert").front().number, 22);
    this->release();

    // The file is named after broker and user and starts with the trading day and the last number,
    // here 20261214 and 4. It is read after release(), when the API no longer writes it.
    std::ifstream stored(this->flowPath() + "PrivateTopic_9999_0001.seq");
    std::string day;
    long long seq = 0;
    ASSERT_TRUE(stored >> day >> seq);
    EXPECT_EQ(day, "20261214");
    EXPECT_EQ(seq, 4);

    // A new API object in the same flow directory resumes after 4 ...
    this->start();
    this->connect();
    sent = this->login();
    EXPECT_EQ(sent["privateTopic"]["mode"], 1);
    EXPECT_EQ(sent["privateTopic"]["lastSeq"], 4);
    this->front.send(this->rtnOrder(5, "5"));
    // The Spi outlives the API object: three orders from before plus this one.
    ASSERT_TRUE(this->spi.waitCount("OnRtnOrder", 4));
    EXPECT_EQ(this->spi.calls("OnRtnOrder").back().text, "5");
    this->release();

    // ... unless it asks for a restart; and another user starts at 0.
    this->start(TypeParam::restart);
    this->connect();
    sent = this->login();
    EXPECT_EQ(sent["privateTopic"]["mode"], 0);
    // A second login on the same connection. User 0002 has no point file, so it starts at 0.
    sent = this->login("9999", "0002");
    EXPECT_EQ(sent["privateTopic"]["lastSeq"], 0);
}

TYPED_TEST(SimBrokerLibraryTest, ResumePointOfAnotherTradingDayCountsAsZero)
{
    this->start();
    this->connect();
    this->login();
    this->front.send(this->rtnOrder(8, "8"));
    ASSERT_TRUE(this->spi.waitCount("OnRtnOrder", 1));
    this->release();

    this->start();
    // The stored point is 8 for 20261214. This session announces the next day, so the 8 must not
    // be used.
    this->connect("20261215");
    const auto sent = this->login();
    EXPECT_EQ(sent["privateTopic"]["lastSeq"], 0);
}

// Every terminal started from one folder shares its flow directory: two
// programs of one user, each on a front of its own, write one point file at
// once, and neither may lose its write nor resume at the other's number.
TYPED_TEST(SimBrokerLibraryTest, TwoProgramsInOneFlowDirectoryKeepTheirOwnPoints)
{
    constexpr int kMessages = 400;
    FakeBrokerFront otherFront;
    RecordingSpi<TypeParam> otherSpi;
    typename TypeParam::Api* otherApi = nullptr;
    const auto startOther = [&] {
        // A second API object in this process plays the other program; it shares the flow
        // directory but has its own Spi and front.
        otherApi = this->factory(this->flowPath().c_str());
        ASSERT_NE(otherApi, nullptr);
        otherApi->RegisterSpi(&otherSpi);
        std::string address = otherFront.address();
        otherApi->RegisterFront(address.data());
        otherApi->SubscribePrivateTopic(TypeParam::resume);
        otherApi->Init();
        // Early enough, even after Init: the connection isn't reported before acceptSession() has
        // sent the HelloAck.
        const std::size_t connected = otherSpi.count("OnFrontConnected");
        ASSERT_TRUE(otherFront.acceptSession());
        ASSERT_TRUE(otherSpi.waitCount("OnFrontConnected", connected + 1));
    };
    const auto loginOther = [&] {
        typename TypeParam::ReqUserLogin req;
        std::memset(&req, 0, sizeof req);
        // The same ids as login() uses by default, so both programs write
        // PrivateTopic_9999_0001.seq.
        std::strcpy(req.BrokerID, "9999");
        std::strcpy(req.UserID, "0001");
        EXPECT_EQ(otherApi->ReqUserLogin(&req, 8), 0);
        auto sent = otherFront.receiveRequest("ReqUserLogin");
        EXPECT_TRUE(sent.has_value());
        const std::size_t before = otherSpi.count("OnRspUserLogin");
        otherFront.send({{"type", "Rsp"}, {"name", "OnRspUserLogin"}, {"requestId", 8}, {"isLast", true},
                         {"record", {{"BrokerID", "9999"}, {"UserID", "0001"}}},
                         {"rspInfo", {{"ErrorID", 0}, {"ErrorMsg", "正确"}}}});
        EXPECT_TRUE(otherSpi.waitCount("OnRspUserLogin", before + 1));
        return sent.value_or(nlohmann::json());
    };
    const auto releaseOther = [&] {
        otherApi->RegisterSpi(nullptr);
        otherApi->Release();
        otherApi = nullptr;
    };

    this->start();
    this->connect();
    this->login();
    startOther();
    loginOther();
    OutputCapture terminal;
    ASSERT_TRUE(terminal.capturing());
    // Sending from two threads makes both libraries deliver, and store their points, at the same
    // time.
    std::thread otherSender([&] {
        for (int seq = 1; seq <= kMessages; ++seq)
            otherFront.send(this->rtnOrder(seq, std::to_string(seq)));
    });
    for (int seq = 1; seq <= kMessages; ++seq)
        this->front.send(this->rtnOrder(seq, std::to_string(seq)));
    otherSender.join();
    // An EXPECT, so that a failure doesn't leave the test here: otherApi isn't covered by TearDown
    // and must be released before otherSpi goes away.
    EXPECT_TRUE(this->spi.waitCount("OnRtnOrder", kMessages));
    EXPECT_TRUE(otherSpi.waitCount("OnRtnOrder", kMessages));
    // Released before the next message, so that it can't write its point after this program's last
    // one.
    releaseOther();
    // The last point written is this program's.
    this->front.send(this->rtnOrder(kMessages + 1, "last"));
    EXPECT_TRUE(this->spi.waitCount("OnRtnOrder", kMessages + 1));
    this->release();
    const QByteArray printed = terminal.finish();
    // Anything printed during the run fails the test, even when all messages arrived.
    EXPECT_TRUE(printed.isEmpty()) << printed.left(400).toStdString();

    // The other program asks its own front from the start; this one resumes
    // after the last message its front delivered.
    startOther();
    // A point holds for the front it was stored for. The file was last written for this program's
    // front, so the other gets 0 instead of 401.
    EXPECT_EQ(loginOther()["privateTopic"]["lastSeq"], 0);
    releaseOther();
    this->start();
    this->connect();
    EXPECT_EQ(this->login()["privateTopic"]["lastSeq"], kMessages + 1);
}

TYPED_TEST(SimBrokerLibraryTest, UnsafeIdsStayInsideTheFlowDirectory)
{
    this->start();
    this->connect();
    // Used as they are, these ids would turn the file name into a path with extra directories.
    // Dots and slashes are written as %2E and %2F, so "a/b" becomes a%2Fb.
    this->login("../..", "a/b");
    this->front.send(this->rtnOrder(1, "1"));
    ASSERT_TRUE(this->spi.waitCount("OnRtnOrder", 1));
    this->release();
    std::ifstream stored(this->flowPath() + "PrivateTopic_%2E%2E%2F%2E%2E_a%2Fb.seq");
    EXPECT_TRUE(stored.good());
}

// The whole way once more, with the Python simulator in place of the fake front: authenticate, log
// in, trade and store the resume point.
TYPED_TEST(SimBrokerLibraryTest, LogsInAndTradesAtTheSimulatedBrokerFront)
{
    if (!PythonSimulatorProcess::pythonAvailable())
        GTEST_SKIP() << "python3 not found";
    PythonSimulatorProcess sim;
    // Port 0 lets the system pick a free one, which is then asked from the process by name.
    ASSERT_TRUE(sim.start(QStringLiteral("vorbek_sim.py"),
                          {QStringLiteral("--broker-port"), QStringLiteral("0"),
                           QStringLiteral("--match-interval"), QStringLiteral("0.1")}))
        << sim.errorText().toStdString();
    const std::string address = "tcp://127.0.0.1:" + std::to_string(sim.port(QStringLiteral("broker_tcp")));
    this->start(TypeParam::resume, address);
    ASSERT_TRUE(this->spi.waitCount("OnFrontConnected", 1));

    typename TypeParam::ReqAuthenticate auth;
    std::memset(&auth, 0, sizeof auth);
    std::strcpy(auth.BrokerID, TypeParam::demoBroker);
    std::strcpy(auth.UserID, TypeParam::demoUser);
    std::strcpy(auth.AppID, "simulator_app");
    std::strcpy(auth.AuthCode, "0000000000000000");
    ASSERT_EQ(this->api->ReqAuthenticate(&auth, 100), 0);
    ASSERT_TRUE(this->spi.waitCount("OnRspAuthenticate", 1));
    const auto authAnswer = this->spi.calls("OnRspAuthenticate").front();
    ASSERT_TRUE(authAnswer.hasRecord);
    // The number is the ErrorID here, since OnRspAuthenticate doesn't replace it.
    EXPECT_EQ(authAnswer.number, 0) << BrokerTextCodec::toUtf8(authAnswer.text);

    typename TypeParam::ReqUserLogin login;
    std::memset(&login, 0, sizeof login);
    std::strcpy(login.BrokerID, TypeParam::demoBroker);
    std::strcpy(login.UserID, TypeParam::demoUser);
    std::strcpy(login.Password, "sim123456");
    ASSERT_EQ(this->api->ReqUserLogin(&login, 101), 0);
    ASSERT_TRUE(this->spi.waitCount("OnRspUserLogin", 1));
    const auto loginAnswer = this->spi.calls("OnRspUserLogin").front();
    // A record means the number is the SessionID, so success is judged by the record and the
    // request id.
    ASSERT_TRUE(loginAnswer.hasRecord);
    EXPECT_EQ(loginAnswer.requestId, 101);
    EXPECT_STRNE(this->api->GetTradingDay(), "");

    typename TypeParam::InputOrder order;
    std::memset(&order, 0, sizeof order);
    std::strcpy(order.BrokerID, TypeParam::demoBroker);
    std::strcpy(order.InvestorID, TypeParam::demoUser);
    std::strcpy(order.InstrumentID, TypeParam::demoInstrument);
    // The trade must bring this reference back; that ties it to this order.
    std::strcpy(order.OrderRef, "000000000101");
    order.OrderPriceType = '1'; // any price: fills at once
    order.Direction = '0';
    order.CombOffsetFlag[0] = '0';
    order.CombHedgeFlag[0] = '1';
    order.VolumeTotalOriginal = 1;
    order.TimeCondition = '3';
    order.VolumeCondition = '1';
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    order.ForceCloseReason = '0';
    ASSERT_EQ(this->api->ReqOrderInsert(&order, 102), 0);
    ASSERT_TRUE(this->spi.waitCount("OnRtnTrade", 1));
    EXPECT_EQ(this->spi.calls("OnRtnTrade").front().text, "000000000101");
    // A lower bound, because how many state reports an order gets on its way is up to the
    // simulator.
    EXPECT_GE(this->spi.count("OnRtnOrder"), 2u);
    EXPECT_EQ(this->spi.count("OnErrRtnOrderInsert"), 0u);

    // The private messages moved the resume point in the flow directory.
    this->release();
    std::ifstream stored(this->flowPath() + "PrivateTopic_" + TypeParam::demoBroker + "_" + TypeParam::demoUser + ".seq");
    std::string day;
    long long seq = 0;
    ASSERT_TRUE(stored >> day >> seq);
    // The simulator does the numbering, so just a point above 0 is expected.
    EXPECT_GT(seq, 0);
}

} // namespace
