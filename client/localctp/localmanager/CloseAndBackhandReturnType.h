#pragma once

// The outcome of a close-and-reverse request.
enum CloseAndBackhandReturnType {
    // Accepted: the closing orders were sent.
    CloseAndBackhandReturnType_Success = 0,
    // No account with that id.
    CloseAndBackhandReturnType_NoPositionData = 1,
    // The account is not logged in.
    CloseAndBackhandReturnType_NotLoggedIn = 2,
    // No position to close (or a combination leg without one).
    CloseAndBackhandReturnType_NoPosition = 3,
    // An operation for the same account, instrument and direction is under way.
    CloseAndBackhandReturnType_Duplicate = 4,
    // Neither quote snapshot gave a price: nothing was sent.
    CloseAndBackhandReturnType_NoQuote = 5,
};
