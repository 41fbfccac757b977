#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <memory>

// A query whose answer is attached to it when it arrives; the query owns the
// answer from then on and frees it with itself.
template <class Response>
class LOCTradeCommandQueryBase : public LOCTradeCommandBase
{
public:
    std::unique_ptr<Response> response;
};
