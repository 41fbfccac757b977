#pragma once

#include "util/JsonReader.h"

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// The byte level of a market-data TCP connection. The server sends frames of
// a 4-byte big-endian length N and N bytes of UTF-8 JSON; the client writes
// bare JSON requests without a length.
//
// Stateless; used on the market-data manager's thread.
class MarketFrameCodec
{
public:
    // The servers' frames are far smaller; a larger announced length means the
    // stream is out of step, and waiting for it would buffer without bound.
    static constexpr quint32 maxFrameLength = 16 * 1024 * 1024;
    static constexpr int headerLength = 4;

    enum ReadResult {
        // payload holds the next frame, which is consumed from the device.
        FrameRead,
        // No whole frame yet; nothing consumed.
        NeedMoreData,
        // The announced length exceeds maxFrameLength; nothing consumed.
        FrameTooLong,
    };

    // Takes the next whole frame off the device. announcedLength receives the
    // length of the header when one could be read. Throws
    // ByteBufReadException when the device cannot peek the header it says it
    // holds.
    static ReadResult readFrame(QIODevice &device, QByteArray &payload, quint32 &announcedLength);

    // What a frame's JSON may hold (PushFrameDecoder::budgetOf) at the
    // greatest length: a frame of tiny values would stall the market thread.
    static JsonReader::Budget frameBudget();

    // Writes all bytes; false when the device is not open for writing or took
    // fewer bytes (written receives what it took, -1 on an error).
    static bool writeAll(QIODevice &device, const QByteArray &bytes, qint64 &written);
};
