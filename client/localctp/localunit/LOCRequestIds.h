#pragma once

// The broker API's request id of an answer, as the trading unit matches its
// queries to their answers: while an adapter hands an answer to the unit it
// names the id that answer carries, on the API's callback thread, so the
// unit reads it inside its callback override, where no other thread can
// change it. (The id a request went with comes back from the request itself,
// LOCRequestOutcome.)
class LOCRequestIds
{
public:
    // The id of the answer being handed over on this thread; 0 outside an
    // answer (or when the adapter does not tell).
    static int answering();

    // Names the answer's id for as long as it lives.
    class Answer
    {
    public:
        explicit Answer(int requestId);
        ~Answer();
        Answer(const Answer &) = delete;
        Answer &operator=(const Answer &) = delete;

    private:
        const int outer;
    };
};
