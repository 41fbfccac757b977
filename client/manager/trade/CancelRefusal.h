#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"

#include <QString>

#include <functional>

// What the user is told when a cancel the client asked for is refused: the
// account's name, who refused it and why. A cancel the client refused itself
// (CommandRefusal::byClient: the unit not running, the statement awaiting its
// confirmation, ...) says so with the client's reason; any other refusal
// reads as the server's. Every path that cancels reports through here, so a
// refusal reads the same wherever it was asked.
// The callbacks run where the trade engine completes the request: on the
// requesting thread.
class CancelRefusal
{
public:
    // The text of a cancel's completion; empty when the cancel went through.
    static QString text(const QString &accountName, const LOCTradeCommandBase *command);

    // A cancel request's completion callback that hands a refusal's text to
    // report and ignores a cancel that went through.
    static LOCTradeCommandCallback reportTo(const QString &accountName, std::function<void(const QString &)> report);

    // The same, reporting at the error level of the in-program log.
    static LOCTradeCommandCallback toLogView(const QString &accountName);
};
