#include "manager/market/MarketFrameCodec.h"

#include "manager/market/ByteBufReadException.h"
#include "message/market/MarketMessageBase.h"
#include "util/JsonReader.h"
#include "util/JsonTreeBuilder.h"

#include <QIODevice>
#include <QtEndian>

MarketFrameCodec::ReadResult MarketFrameCodec::readFrame(QIODevice &device, QByteArray &payload,
                                                         quint32 &announcedLength)
{
    const qint64 available = device.bytesAvailable();
    if (available < headerLength)
        return NeedMoreData;

    const QByteArray header = device.peek(headerLength);
    if (header.isEmpty())
        throw ByteBufReadException(-1, headerLength, -1);
    if (header.size() < headerLength)
        throw ByteBufReadException(0, headerLength, header.size());

    announcedLength = qFromBigEndian<quint32>(header.constData());
    if (announcedLength > maxFrameLength)
        return FrameTooLong;
    if (available < qint64(announcedLength) + headerLength)
        return NeedMoreData;

    device.skip(headerLength);
    payload = device.read(announcedLength);
    return FrameRead;
}

JsonReader::Budget MarketFrameCodec::frameBudget()
{
    JsonReader::Budget budget = MarketMessageBase::payloadBudgetOf(maxFrameLength);
    // The frame's object holds the payload's.
    budget.depth += 1;
    return budget;
}

MarketFrameCodec::DecodeResult MarketFrameCodec::decodeFrame(const QByteArray &payload, QJsonObject &object,
                                                             int &opCode, QByteArray &dataText)
{
    QJsonDocument document;
    JsonTreeBuilder tree;
    tree.keepRootText("data");
    switch (JsonReader::readDocument(payload, document, frameBudget(), tree)) {
    case JsonReader::DocumentParsed:
        break;
    case JsonReader::DocumentMalformed:
        return FrameNotJson;
    case JsonReader::DocumentTooManyItems:
        return FrameOverBudget;
    case JsonReader::DocumentRepeatedKey:
        return FrameRepeatedKey;
    }
    object = document.object();
    opCode = object.value(QStringLiteral("opCode")).toInt();
    dataText = tree.takeKeptText();
    return FrameDecoded;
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
