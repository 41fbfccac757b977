/*
 * Cuts length-prefixed frames off a device and writes requests without a prefix; bytes of an
 * unfinished frame stay in the device until a later call.
 */
#include "manager/market/MarketFrameCodec.h"

#include "manager/market/ByteBufReadException.h"
#include "message/market/PushFrameDecoder.h"

#include <QIODevice>
#include <QtEndian>

MarketFrameCodec::ReadResult MarketFrameCodec::readFrame(QIODevice &device, QByteArray &payload,
                                                         quint32 &announcedLength)
{
    const qint64 available = device.bytesAvailable();
    if (available < headerLength)
        return NeedMoreData;

    // Peeked, not read, so that the header is still there when the frame turns out to be
    // incomplete.
    const QByteArray header = device.peek(headerLength);
    if (header.isEmpty())
        throw ByteBufReadException(-1, headerLength, -1);
    if (header.size() < headerLength)
        throw ByteBufReadException(0, headerLength, header.size());

    announcedLength = qFromBigEndian<quint32>(header.constData());
    if (announcedLength > maxFrameLength)
        return FrameTooLong;
    // A header of 00 00 01 00 announces 256 bytes, so 260 must be waiting. A length of 0 is valid
    // and gives an empty payload.
    if (available < qint64(announcedLength) + headerLength)
        return NeedMoreData;

    device.skip(headerLength);
    payload = device.read(announcedLength);
    return FrameRead;
}

JsonReader::Budget MarketFrameCodec::frameBudget()
{
    return PushFrameDecoder::budgetOf(maxFrameLength);
}

bool MarketFrameCodec::writeAll(QIODevice &device, const QByteArray &bytes, qint64 &written)
{
    if (!device.isOpen() || !device.isWritable()) {
        written = -1;
        return false;
    }
    written = device.write(bytes);
    return written == bytes.size();
}
