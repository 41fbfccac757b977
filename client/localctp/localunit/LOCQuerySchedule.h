#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// When a trading unit's queries may reach its broker, the login's and the
// unit's own alike: a front of the CTP kind takes one query at a time, a
// spacing apart, and its API refuses a query beyond that from the request
// call (-2 one is still unanswered, -3 too soon). One schedule per unit, on
// one clock (steady microseconds), so the unit's first query keeps the
// spacing after the login's last without a guess.
//
// The spacing is the front's own when it states one (the API's library
// hears it when it connects), otherwise the longer of the kind's and the
// allowance a front of the kind is assumed to have; a refusal as too soon
// widens it for the rest of the session (doubled, up to twice what the front
// stated, or kMaxSpacingMs). The login's answer counts like a
// query: a front answers a query asked right after a login "not ready"
// (ErrorID 90).
//
// A sender takes the turn (nothing in flight, nobody else sending, the
// spacing passed), hands its query to the API and says what became of it:
// sent with its request id, or refused with the API's code. The query in
// flight ends with its answer, or is given up as lost after the answer
// timeout.
//
// Threads: any. The login's queries are asked from the adapter's login
// thread, which waits here; the unit's from whoever holds the unit's turn,
// which never waits here. The answers of the login come on the API's
// thread. Everything is guarded by the schedule's own mutex.
class LOCQuerySchedule
{
public:
    // What became of a query the login thread waits for.
    enum Answer { Answered, AnsweredWithError, Lost, Stopped };

    // Any front takes a query a second at least.
    static constexpr int kAssumedFrontSpacingMs = 1000;
    static constexpr int kAnswerTimeoutMs = 1200;
    // Widening stops here: a front that refuses beyond it is not served by
    // waiting longer.
    static constexpr int kMaxSpacingMs = 30000;

    // The one clock.
    static qint64 nowUs();
    // When a request spaced intervalMs after the one stamped at lastUs may
    // go: a millisecond later than the spacing, as the broker sees a request
    // when it reaches the socket, a little after the stamp. A spacing of 0
    // does not wait; nothing stamped (-1) gives -1.
    static qint64 spacingDueUs(qint64 lastUs, int intervalMs);

    explicit LOCQuerySchedule(int kindSpacingMs = 0);
    LOCQuerySchedule(const LOCQuerySchedule &) = delete;
    LOCQuerySchedule &operator=(const LOCQuerySchedule &) = delete;

    void setKindSpacingMs(int ms);
    // What a front that states nothing is taken to allow (tests shorten it).
    void setAssumedFrontSpacingMs(int ms);
    // The front's own spacing; below 0 when it stated none.
    void setFrontSpacingMs(int ms);
    void setAnswerTimeoutMs(int ms);
    int spacingMs() const;
    int answerTimeoutMs() const;

    // The turn to send one query, taken when it is free; the taker then
    // calls sent or refused.
    bool tryTake(qint64 nowUs);
    // Waits for the turn; false (not taken) once stopped() says so.
    bool awaitTurn(const std::function<bool()> &stopped);
    // The query went with that request type (0: any, matched by its id) and
    // id; the spacing counts from now.
    void sent(int requestType, int requestId, qint64 nowUs);
    // The API refused it: asked again no sooner than a spacing from now, a
    // wider one after "too soon" (-3).
    void refused(int apiCode, qint64 nowUs);
    // The login was answered: the first query waits a spacing after it.
    void loginAnswered(qint64 nowUs);
    // The answer of a query of that type and id came (an unknown type or id,
    // 0, matches any); error when the broker answered with an error. True
    // when it ended the query in flight, or the one being sent: an answer can
    // come on the API's thread before its sender has said it went.
    bool answered(int requestType, int requestId, bool error);
    // Gives up the query in flight once it has waited the answer timeout;
    // true with its type and id.
    bool expire(qint64 nowUs, int &requestType, int &requestId);
    // Waits for the end of the query in flight of that type and id: its
    // answer, or its loss after the answer timeout.
    Answer awaitAnswer(int requestType, int requestId, const std::function<bool()> &stopped);
    // When the turn may be taken next, or the query in flight times out;
    // -1 when the turn is free now and nothing keeps it.
    qint64 nextEventUs() const;
    bool inFlight() const;
    // Forgets the query in flight and the spacing (the unit's reset).
    void clear();

private:
    int spacingLocked() const;
    bool turnFreeLocked(qint64 nowUs) const;
    bool expireLocked(qint64 nowUs, int &requestType, int &requestId);
    void endFlightLocked(Answer how);

    mutable std::mutex mutex;
    std::condition_variable changed;
    int kindSpacingMs = 0;
    int assumedFrontSpacingMs = kAssumedFrontSpacingMs;
    int frontSpacingMs = -1;
    int widenedMs = 0;
    int timeoutMs = kAnswerTimeoutMs;
    // Someone holds the turn between taking it and saying what became of
    // the query.
    bool sending = false;
    bool flying = false;
    int flyingType = 0;
    int flyingId = 0;
    qint64 flyingSinceUs = -1;
    qint64 lastUs = -1;
    // How the last query in flight ended, for the login thread's wait.
    int endedType = 0;
    int endedId = 0;
    Answer endedAs = Lost;
    // Answers that came while a query was being sent: its own among them
    // ends it as soon as it is said to have gone.
    struct EarlyAnswer
    {
        int type;
        int id;
        bool error;
    };
    std::vector<EarlyAnswer> early;
};
