#pragma once

#include <QtGlobal>

#include <memory>

class MarketMessageBase;

// Which message class decodes a frame of the market-data long connections,
// by its operation code and the connection (domestic or overseas) it came
// on: the quote, K-line and trade-status pushes have a class for each
// connection, the others one for both.
class MarketFrameMessages
{
public:
    // A new message of the code's class with the connection's session, owned
    // by the caller; null for codes without one. A login answer gets an
    // object of its own, not the connection's request.
    static std::unique_ptr<MarketMessageBase> create(int opCode, bool outer, qint32 session);
};
