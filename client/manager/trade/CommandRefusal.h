#pragma once

#include <QString>

// Who refused a request of the trade engine, read from its command's result,
// and why. The client refuses a request itself before any server sees it
// (the unit is not running or not found, the statement awaits its
// confirmation, the broker's API would not send it): its result is one of
// the trade engine's own codes, or one of the code table's. Any other code
// came from outside the client and reads as the server's.
//
// Threads: any.
class CommandRefusal
{
public:
    // Whether the client refused the request itself; false for a success.
    static bool byClient(int result);
    // The reason's text: the trade engine's own for its codes, the code
    // table's for any other.
    static QString reason(int result);
};
