#pragma once

#include <curl/curl.h>

#include <functional>
#include <map>

namespace Tulvane {
namespace Http {

// What runs curl transfers: a multi handle driven from a loop of one thread
// (HttpCurlLoop from a Qt event loop, HttpPollLoop from a thread of its
// own). The transfers of one runner share its connection cache. Its
// functions are called on its thread only.
class HttpTransferRunner
{
public:
    // result: the transfer's own; multiResult: CURLM_OK, or the failure of
    // the multi handle that ended it.
    using Finished = std::function<void(CURLcode result, CURLMcode multiResult)>;

    virtual ~HttpTransferRunner() = default;

    // Starts the prepared easy handle, which stays the caller's and must
    // stay until it is removed or its end is reported. The end is reported
    // once, never from inside a call into curl, so the receiver may remove or
    // destroy what it likes there. False when curl would not take the
    // handle (finished then never runs).
    virtual bool add(CURL *easy, Finished finished) = 0;
    // Stops a transfer still running; its end is never reported.
    virtual void remove(CURL *easy) = 0;

protected:
    // The bookkeeping both runners share, on their multi handle.
    bool addTo(CURLM *multi, CURL *easy, Finished finished);
    // Whether the transfer was still running.
    bool removeFrom(CURLM *multi, CURL *easy);
    // Takes an ended transfer out of the multi handle; its receiver, or none
    // when it was not running.
    Finished takeEnded(CURLM *multi, CURL *easy);
    // The transfers running, whose end is not known yet.
    std::map<CURL *, Finished> m_running;
};

} // namespace Http
} // namespace Tulvane
