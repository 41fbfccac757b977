#pragma once

// What became of one request an adapter was asked to send: the request id
// it went with and what the vendor API returned, handed back to the asker
// as a value. A request a state guard or a missing API kept from the API
// took no id and was never handed over.
struct LOCRequestOutcome
{
    static constexpr int kNotHandedOver = 1;

    int requestId = 0;
    int apiCode = kNotHandedOver;

    static LOCRequestOutcome notHandedOver() { return LOCRequestOutcome(); }
    static LOCRequestOutcome of(int requestId, int apiCode) { return LOCRequestOutcome{requestId, apiCode}; }

    // The API took it: its answer will come with requestId.
    bool sent() const { return apiCode == 0; }
    // The API refused it for its front's limits (CTP: -2 one is still
    // unanswered, -3 too many a second): it may go a little later.
    bool refusedForLimits() const { return apiCode == -2 || apiCode == -3; }
    explicit operator bool() const { return sent(); }
};
