/*
 * Keeps the answer's id per thread; each Answer restores the outer one, so nesting works.
 */
#include "localctp/localunit/LOCRequestIds.h"

namespace {
thread_local int t_answering = 0;
} // namespace

int LOCRequestIds::answering()
{
    return t_answering;
}

LOCRequestIds::Answer::Answer(int requestId)
    : outer(t_answering)
{
    t_answering = requestId;
}

LOCRequestIds::Answer::~Answer()
{
    t_answering = outer;
}
