/*
 * Speaks a JSON frame protocol with one simulated front at a time and presents it to the caller as
 * the vendor's request calls and Spi callbacks. Requests go out on the caller's thread through
 * sendRequestJson; frames come back on the object's own thread, from run to serve to handleFrame,
 * which looks up a handler in routes that ends in deliver. Three mutexes split the shared state:
 * spiMutex for the Spi and its callback, stateMutex for login and trading day, queryMutex for
 * query limits. No method here takes one while holding another, and none is held during a
 * callback. Fronts must be registered before Init, and Release ends the object's life.
 */
#include "SimTraderApi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

#include "LibraryLog.h"

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kHelloTimeoutMs = 5000;
constexpr int kReconnectIntervalMs = 1000;
constexpr int kDisconnectReason = 0x1001;

// A missing key, a string or a floating-point number such as 5.0 gives the fallback, so a
// malformed frame never throws here. find also returns end() when the message is not a JSON
// object.
long long intValue(const nlohmann::json& message, const char* key, long long fallback)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

std::string textValue(const nlohmann::json& message, const char* key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Monotonic, so a change of the wall clock can neither stretch nor shorten the query spacing.
long long steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The requests a front counts as queries.
bool isQuery(const char* name)
{
    return std::strncmp(name, "ReqQry", 6) == 0;
}

} // namespace

// --- dispatch tables --------------------------------------------------------

struct SimTraderApi::Route
{
    // The kind is kept beside the handler so that handleFrame can reject a frame whose type and
    // callback name disagree, such as an "Rtn" frame naming OnRspQryOrder.
    enum class Kind { Rsp, Rtn, ErrRtn };
    Kind kind;
    Handler handler;
};

namespace {

// One record of a frame ("record" or "rspInfo"), zeroed and filled by field
// name; get() is null when the frame carries none, as the Spi expects.
template <class Record>
class Decoded
{
public:
    Decoded(const nlohmann::json& message, const char* key, const char* name)
    {
        // Fields the frame leaves out stay zero, so the Spi never reads uninitialised bytes. This
        // needs Record to be a plain C struct.
        std::memset(&record, 0, sizeof record);
        const auto it = message.find(key);
        if (it == message.end() || it->is_null())
            return;
        if (!it->is_object()) {
            libraryLog(std::string(name) + ": " + key + " is neither an object nor null, taken as null");
            return;
        }
        // Fields of the wrong type are logged but do not void the record: it still counts as
        // present, with those fields empty.
        std::string problems;
        RecordCodec::fromJson(*it, record, &problems);
        if (!problems.empty())
            libraryLog(std::string(name) + ": fields of the wrong type left empty: " + problems);
        present = true;
    }
    // The pointer leads into this object, so it is good only while the Decoded lives, which in the
    // handlers means until the callback has returned.
    Record* get() { return present ? &record : nullptr; }

private:
    Record record;
    bool present = false;
};

} // namespace

template <class Record>
SimTraderApi::Handler SimTraderApi::rspHandler(const char* name,
                                               void (VendorSpi::*method)(Record*, VendorRspInfo*, int, bool))
{
    // The lambda keeps the bare name pointer, not a copy. That holds because routes passes string
    // literals, which live as long as the program.
    return [name, method](SimTraderApi& api, const nlohmann::json& message) {
        Decoded<Record> record(message, "record", name);
        Decoded<VendorRspInfo> info(message, "rspInfo", name);
        const int requestId = static_cast<int>(intValue(message, "requestId", 0));
        const auto last = message.find("isLast");
        // A frame without a boolean isLast counts as the last one. handleFrame applies the same
        // default when it frees the query slot, and the two must stay alike.
        const bool isLast = last == message.end() || !last->is_boolean() || last->get<bool>();
        // Noted before the callback, so the login is already active when the Spi hears of it and
        // for the private messages that follow. Accepted means a record is there and rspInfo is
        // either absent or has ErrorID 0; an answer without a record counts as refused.
        if (std::strcmp(name, "OnRspUserLogin") == 0)
            api.noteLoginAnswer(record.get() != nullptr && (info.get() == nullptr || info.get()->ErrorID == 0));
        api.deliver([&](VendorSpi& spi) { (spi.*method)(record.get(), info.get(), requestId, isLast); });
    };
}

template <class Record>
SimTraderApi::Handler SimTraderApi::rtnHandler(const char* name, void (VendorSpi::*method)(Record*))
{
    return [name, method](SimTraderApi& api, const nlohmann::json& message) {
        Decoded<Record> record(message, "record", name);
        api.handlePrivate(message, [&](VendorSpi& spi) { (spi.*method)(record.get()); });
    };
}

template <class Record>
SimTraderApi::Handler SimTraderApi::errRtnHandler(const char* name,
                                                  void (VendorSpi::*method)(Record*, VendorRspInfo*))
{
    return [name, method](SimTraderApi& api, const nlohmann::json& message) {
        Decoded<Record> record(message, "record", name);
        Decoded<VendorRspInfo> info(message, "rspInfo", name);
        api.handlePrivate(message, [&](VendorSpi& spi) { (spi.*method)(record.get(), info.get()); });
    };
}

const std::unordered_map<std::string, SimTraderApi::Route>& SimTraderApi::routes()
{
    using K = Route::Kind;
// The macros use the callback's name twice, as the key matched against the frame's "name" and as
// the member pointer from which the record type is deduced, so the two cannot drift apart.
#define VK_RSP(Name) {#Name, Route{K::Rsp, rspHandler(#Name, &VendorSpi::Name)}}
#define VK_RTN(Name) {#Name, Route{K::Rtn, rtnHandler(#Name, &VendorSpi::Name)}}
#define VK_ERRRTN(Name) {#Name, Route{K::ErrRtn, errRtnHandler(#Name, &VendorSpi::Name)}}
    static const std::unordered_map<std::string, Route> table = {
        VK_RSP(OnRspAuthenticate),
        VK_RSP(OnRspUserLogin),
        VK_RSP(OnRspOrderInsert),
        VK_RSP(OnRspOrderAction),
        VK_RSP(OnRspSettlementInfoConfirm),
        VK_RSP(OnRspQryOrder),
        VK_RSP(OnRspQryTrade),
        VK_RSP(OnRspQryInvestorPosition),
        VK_RSP(OnRspQryTradingAccount),
        VK_RSP(OnRspQryInvestor),
        VK_RSP(OnRspQryInstrumentMarginRate),
        VK_RSP(OnRspQryInstrumentCommissionRate),
        VK_RSP(OnRspQryInstrument),
        VK_RSP(OnRspQrySettlementInfo),
        VK_RSP(OnRspQrySettlementInfoConfirm),
        VK_RSP(OnRspQryBrokerTradingParams),
        VK_RTN(OnRtnOrder),
        VK_RTN(OnRtnTrade),
        VK_ERRRTN(OnErrRtnOrderInsert),
        VK_ERRRTN(OnErrRtnOrderAction),
#define VK_RSP_ENTRY(Name) VK_RSP(Name),
        VK_BROKER_EXTRA_ANSWERS(VK_RSP_ENTRY)
#undef VK_RSP_ENTRY
    };
#undef VK_RSP
#undef VK_RTN
#undef VK_ERRRTN
    return table;
}

// --- life cycle -------------------------------------------------------------

SimTraderApi::SimTraderApi(std::string flowPath)
    : flowPath(std::move(flowPath)), topicStore(this->flowPath), wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SimTraderApi::~SimTraderApi()
{
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void SimTraderApi::Init()
{
    // A second Init does nothing, since assigning to a joinable std::thread would terminate the
    // process. After Release has begun no thread is started either.
    if (worker.joinable() || stopping)
        return;
    worker = std::thread([this] { run(); });
}

void SimTraderApi::Release()
{
    {
        // Clearing spi under the lock means deliver finds no target from here on. The lock is
        // dropped before the join below, because deliver needs it to finish a callback in flight.
        std::lock_guard<std::mutex> lock(spiMutex);
        spi = nullptr;
        released = true;
    }
    // Set before the wake-up, so that the thread sees it as soon as it leaves its poll.
    stopping = true;
    const uint64_t one = 1;
    if (wakeFd >= 0 && ::write(wakeFd, &one, sizeof one) < 0)
        libraryLog("cannot wake the API's thread");
    if (worker.joinable()) {
        if (std::this_thread::get_id() == worker.get_id()) {
            // Released from inside a callback: the thread ends after it and
            // deletes the object itself.
            worker.detach();
            // Still on the API's thread, so run reads this flag only after the current callback
            // has unwound. Deleting here would destroy the object beneath the frames of deliver
            // and serve.
            deleteWhenStopped = true;
            return;
        }
        worker.join();
    }
    delete this;
}

void SimTraderApi::RegisterSpi(VendorSpi* pSpi)
{
    // The wait releases this lock, which lets deliver clear inCallback. On the API's own thread
    // the wait is skipped: the callback in flight is the caller itself and could never end.
    std::unique_lock<std::mutex> lock(spiMutex);
    if (released)
        return;
    spi = pSpi;
    if (std::this_thread::get_id() != workerId)
        spiIdle.wait(lock, [this] { return !inCallback; });
}

void SimTraderApi::RegisterFront(char* pszFrontAddress)
{
    // Ignored once the thread runs, because run reads fronts without a lock and holds a reference
    // into the vector.
    if (pszFrontAddress != nullptr && *pszFrontAddress != 0 && !worker.joinable())
        fronts.emplace_back(pszFrontAddress);
}

void SimTraderApi::SubscribePrivateTopic(vendor::THOST_TE_RESUME_TYPE nResumeType)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    privateResume = nResumeType;
}

void SimTraderApi::SubscribePublicTopic(vendor::THOST_TE_RESUME_TYPE)
{
    // The simulated fronts publish nothing on the public topic.
}

const char* SimTraderApi::GetTradingDay()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return tradingDay;
}

// --- requests ---------------------------------------------------------------

int SimTraderApi::ReqUserLogin(RequestRecordOf<decltype(&VendorApi::ReqUserLogin)>::type* record, int requestId)
{
    if (record == nullptr)
        return -1;
    nlohmann::json fields = RecordCodec::toJson(*record);
    TopicUser user;
    user.brokerId = textValue(fields, "BrokerID");
    user.userId = textValue(fields, "UserID");
    nlohmann::json topic;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // The resume point belongs to one user, trading day and front address together, so it is
        // looked up with the values of the current session.
        const long long stored = topicStore.lastSeq(user.brokerId, user.userId, tradingDay, connectedFront);
        // Set before sending: the answer may be handled before send returns.
        pendingLogin = user;
        topic = {{"mode", static_cast<int>(privateResume)}, {"lastSeq", stored}};
    }
    return sendRequestJson("ReqUserLogin", std::move(fields), requestId, &topic);
}

int SimTraderApi::sendRequestJson(const char* name, nlohmann::json record, int requestId,
                                  const nlohmann::json* privateTopic)
{
    // False until HelloAck and again once the session ends; a request then fails with -1 and
    // nothing is queued for later.
    if (!sessionUp)
        return -1;
    const bool query = isQuery(name);
    if (query) {
        bool forced = false;
        if (const int refused = admitQuery(name, requestId, forced)) {
            nlohmann::json refusal = {{"type", "Refused"}, {"request", name}, {"requestId", requestId}, {"code", refused}};
            if (forced)
                refusal["forced"] = true;
            // The refusal is reported to the front only; the caller learns of it from the return
            // value and no Spi callback follows.
            connection.send(refusal);
            return refused;
        }
    }
    nlohmann::json message = {{"type", "Req"}, {"name", name}, {"requestId", requestId}, {"record", std::move(record)}};
    if (privateTopic != nullptr)
        message["privateTopic"] = *privateTopic;
    if (connection.send(message))
        return 0;
    // A query that never left will get no answer to free its slot, so it is freed here.
    // lastQueryUs keeps its new value, so the attempt still counts for the spacing.
    if (query)
        forgetQuery(requestId);
    return -1;
}

int SimTraderApi::admitQuery(const char* name, int requestId, bool& forced)
{
    std::lock_guard<std::mutex> lock(queryMutex);
    // Forced refusals come first and return early, so they use up neither a slot nor the spacing.
    // With {-3, 2} the next two queries of that name get -3 and the third meets the ordinary
    // limits.
    const auto chosen = forcedRefusals.find(name);
    if (chosen != forcedRefusals.end() && chosen->second.second > 0) {
        --chosen->second.second;
        forced = true;
        return chosen->second.first;
    }
    const long long now = steadyUs();
    // Overdue slots are dropped before counting. With answerWaitMs 5000, a query sent at 1,000,000
    // us is dropped from 6,000,000 us on; with 0 a slot waits for its answer or the next session.
    for (auto it = queriesInFlight.begin(); it != queriesInFlight.end();) {
        if (queryLimits.answerWaitMs > 0 && now - it->second >= queryLimits.answerWaitMs * 1000LL)
            it = queriesInFlight.erase(it);
        else
            ++it;
    }
    // Tested before the spacing, so a query that breaks both limits gets kQueryInFlight. With
    // inFlight 1, a single unanswered query is enough to refuse the next.
    if (queryLimits.inFlight > 0 && static_cast<int>(queriesInFlight.size()) >= queryLimits.inFlight)
        return kQueryInFlight;
    // With intervalMs 1000 and the last query at 5,000,000 us, one at 5,400,000 us is refused and
    // one at 6,000,000 us may go. A refused query leaves lastQueryUs alone, so repeated attempts
    // do not push the time back. A negative lastQueryUs means none was sent in this session.
    if (lastQueryUs >= 0 && now - lastQueryUs < queryLimits.intervalMs * 1000LL)
        return kQueryTooSoon;
    lastQueryUs = now;
    // Noted before the request leaves: its answer may be read before send returns.
    queriesInFlight[requestId] = now;
    return 0;
}

void SimTraderApi::forgetQuery(int requestId)
{
    std::lock_guard<std::mutex> lock(queryMutex);
    queriesInFlight.erase(requestId);
}

void SimTraderApi::takeQueryLimits(const nlohmann::json& message)
{
    const auto it = message.find("queryLimits");
    // Starts from zeros, so each statement replaces the former limits as a whole: a key left out
    // means no limit, not the old value.
    QueryLimits limits;
    if (it != message.end() && it->is_object()) {
        limits.intervalMs = static_cast<int>(intValue(*it, "intervalMs", 0));
        limits.inFlight = static_cast<int>(intValue(*it, "inFlight", 0));
        limits.answerWaitMs = static_cast<int>(intValue(*it, "answerWaitMs", 0));
    }
    std::lock_guard<std::mutex> lock(queryMutex);
    queryLimits = limits;
    // Tells a stated spacing of 0 from none stated: frontQueryIntervalMs returns 0 for the first
    // and -1 for the second.
    limitsStated = it != message.end() && it->is_object();
}

void SimTraderApi::takeForcedRefusals(const nlohmann::json& message)
{
    std::unordered_map<std::string, std::pair<int, int>> refusals;
    const auto it = message.find("refusals");
    if (it != message.end() && it->is_object()) {
        for (const auto& [name, refusal] : it->items()) {
            if (!refusal.is_object())
                continue;
            const int code = static_cast<int>(intValue(refusal, "code", 0));
            const int count = static_cast<int>(intValue(refusal, "count", 0));
            // The code becomes the request's return value, and admitQuery uses 0 for "may go", so
            // only negative codes are kept.
            if (code < 0 && count > 0)
                refusals[name] = {code, count};
        }
    }
    std::lock_guard<std::mutex> lock(queryMutex);
    // The new list replaces the old one, so a frame without usable refusals cancels those still
    // pending.
    forcedRefusals = std::move(refusals);
}

int SimTraderApi::frontQueryIntervalMs()
{
    std::lock_guard<std::mutex> lock(queryMutex);
    return limitsStated ? queryLimits.intervalMs : -1;
}

// --- the API's thread -------------------------------------------------------

void SimTraderApi::run()
{
    {
        std::lock_guard<std::mutex> lock(spiMutex);
        // Set before any callback can run, as RegisterSpi compares against it to recognise a call
        // from inside one.
        workerId = std::this_thread::get_id();
    }
    std::size_t next = 0;
    while (!stopping) {
        if (fronts.empty()) {
            libraryLog("Init without a registered front");
            // With no front to try, the thread sleeps without a time limit until Release writes to
            // wakeFd.
            waitWake(-1);
            break;
        }
        // next advances on every attempt, also after a session that worked, so fronts A and B are
        // tried as A, B, A and so on.
        const std::string& address = fronts[next++ % fronts.size()];
        if (connection.open(address, wakeFd, kConnectTimeoutMs)) {
            {
                std::lock_guard<std::mutex> lock(stateMutex);
                connectedFront = address;
            }
            serve();
        }
        // The pause between attempts is a poll on wakeFd, so Release cuts it short.
        if (!stopping)
            waitWake(kReconnectIntervalMs);
    }
    // Must stay the last step of the thread, since no member may be touched after it.
    if (deleteWhenStopped)
        delete this;
}

bool SimTraderApi::waitWake(int timeoutMs)
{
    pollfd fd{wakeFd, POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0;
}

void SimTraderApi::serve()
{
    connection.send({{"type", "Hello"}, {"vendor", VK_BROKER_VENDOR_NAME}, {"version", 1}});
    bool started = false;
    const auto helloDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloTimeoutMs);
    std::vector<nlohmann::json> frames;
    while (!stopping) {
        frames.clear();
        // The read gets a one-second limit so that the loop can check the Hello deadline even when
        // the front stays silent.
        const auto result = connection.read(wakeFd, kReconnectIntervalMs, frames);
        if (result == FrontConnection::ReadResult::Closed || result == FrontConnection::ReadResult::Woken)
            break;
        if (!started && std::chrono::steady_clock::now() > helloDeadline) {
            libraryLog("the front did not answer Hello, connection closed");
            break;
        }
        for (const auto& frame : frames) {
            // A callback may have called Release, in which case the rest of the batch is dropped.
            if (stopping)
                break;
            handleFrame(frame, started);
        }
    }
    // Cleared before the connection closes, so that new requests are turned away with -1. The
    // login state goes too, as the next session needs its own login.
    sessionUp = false;
    connection.close();
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        loggedIn = false;
        pendingLogin = TopicUser();
        activeLogin = TopicUser();
    }
    // Reported only for a session that had its OnFrontConnected, so a front that never answered
    // Hello causes no disconnect callback. Release ends the session silently.
    if (started && !stopping)
        deliver([](VendorSpi& s) { s.OnFrontDisconnected(kDisconnectReason); });
}

void SimTraderApi::handleFrame(const nlohmann::json& message, bool& sessionStarted)
{
    const std::string type = textValue(message, "type");
    if (type == "HelloAck") {
        if (sessionStarted)
            return;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            std::memset(tradingDay, 0, sizeof tradingDay);
            const std::string day = textValue(message, "tradingDay");
            // At most eight characters are copied, and the memset before it leaves the ninth byte
            // as the terminator.
            std::strncpy(tradingDay, day.c_str(), sizeof tradingDay - 1);
        }
        {
            // A new session: nothing of the last one is in flight.
            std::lock_guard<std::mutex> lock(queryMutex);
            queriesInFlight.clear();
            lastQueryUs = -1;
            // The front tells them again after its HelloAck.
            forcedRefusals.clear();
        }
        // Called outside the block above because it takes queryMutex itself, and std::mutex cannot
        // be locked twice by one thread.
        takeQueryLimits(message);
        sessionStarted = true;
        // Must precede OnFrontConnected, since the Spi may send its first request from inside that
        // callback.
        sessionUp = true;
        deliver([](VendorSpi& s) { s.OnFrontConnected(); });
        return;
    }
    if (!sessionStarted) {
        libraryLog("frame of type \"" + type + "\" before HelloAck ignored");
        return;
    }
    if (type == "QueryLimits") {
        takeQueryLimits(message);
        return;
    }
    if (type == "RefuseQueries") {
        takeForcedRefusals(message);
        return;
    }
    Route::Kind kind;
    if (type == "Rsp") {
        kind = Route::Kind::Rsp;
        // The slot is free before the Spi hears the answer: the Spi may ask
        // its next query from inside the callback.
        const auto last = message.find("isLast");
        if (last == message.end() || !last->is_boolean() || last->get<bool>())
            forgetQuery(static_cast<int>(intValue(message, "requestId", 0)));
    } else if (type == "Rtn")
        kind = Route::Kind::Rtn;
    else if (type == "ErrRtn")
        kind = Route::Kind::ErrRtn;
    else {
        libraryLog("frame of unknown type \"" + type + "\" ignored");
        return;
    }
    const std::string name = textValue(message, "name");
    const auto& table = routes();
    const auto it = table.find(name);
    // An unknown name or a mismatched kind is logged and skipped, and the session goes on.
    if (it == table.end() || it->second.kind != kind) {
        libraryLog("\"" + type + "\" frame names no callback of that kind: \"" + name + "\", ignored");
        return;
    }
    it->second.handler(*this, message);
}

void SimTraderApi::noteLoginAnswer(bool accepted)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // A refused login also clears this, which stops handlePrivate from storing resume points.
    loggedIn = accepted;
    if (accepted)
        activeLogin = pendingLogin;
}

void SimTraderApi::handlePrivate(const nlohmann::json& message, const std::function<void(VendorSpi&)>& call)
{
    // Every message is delivered as the front sends it: a front that lost its
    // history (a restart) replays the whole day from 1 even when asked to
    // resume at a later point, and that replay must reach the Spi.
    if (!deliver(call))
        return;
    // The resume point moves only after the callback has returned, and not at all without a Spi,
    // so a message nobody received is not recorded as seen. A frame without a positive seq is
    // delivered but not stored.
    const long long seq = intValue(message, "seq", 0);
    TopicUser user;
    std::string day;
    std::string front;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!loggedIn || seq <= 0)
            return;
        // Copied under the lock so that the store call below runs without it.
        user = activeLogin;
        day = tradingDay;
        front = connectedFront;
    }
    topicStore.store(user.brokerId, user.userId, day, front, seq);
}

bool SimTraderApi::deliver(const std::function<void(VendorSpi&)>& call)
{
    VendorSpi* target;
    {
        std::lock_guard<std::mutex> lock(spiMutex);
        target = spi;
        if (target == nullptr)
            return false;
        if (released) {
            // Cannot happen while Release clears spi under this lock; kept as
            // a loud stop should that ever change.
            std::fprintf(stderr, "[thosttraderapi %s] FATAL: callback for a released API\n", VK_BROKER_VENDOR_NAME);
            std::abort();
        }
        inCallback = true;
    }
    // Called without the lock, so the Spi may itself call RegisterSpi, Release or any request.
    // Meanwhile inCallback makes a RegisterSpi from another thread wait.
    call(*target);
    {
        std::lock_guard<std::mutex> lock(spiMutex);
        inCallback = false;
    }
    // Wakes a RegisterSpi waiting for this callback. The object still exists even if the callback
    // released it, because run deletes it only at its end.
    spiIdle.notify_all();
    return true;
}
