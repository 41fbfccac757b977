#pragma once

// The broker API's request ids as the trading unit matches its queries to
// their answers. An adapter notes the id each request took, on the thread
// that sent it; while it hands an answer to the unit it names the id that
// answer carries, on the API's callback thread. Both are per thread, so the
// unit reads them inside its own request call and inside its callback
// override, where no other thread can change them.
class LOCRequestIds
{
public:
    // The id the last request sent on this thread took; 0 before any.
    static int lastSent();
    static void noteSent(int requestId);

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
