#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketAnswerReader.h"

#include "support/GzipSamples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

// Requests as the HTTP senders post them and answers as the market-data server
// returns them, with "data" plain or gzip-compressed and base64-encoded ("c" 1).
enum class AnswerForm { Plain, Compressed };

inline std::ostream &operator<<(std::ostream &out, AnswerForm form)
{
    return out << (form == AnswerForm::Plain ? "Plain" : "Compressed");
}

// Names the cases of a suite over (class case, answer form) "<name>Plain" or
// "<name>Compressed"; the class case needs a `name`.
struct CaseFormName
{
    template <class Info>
    std::string operator()(const Info &info) const
    {
        return std::string(std::get<0>(info.param).name)
               + (std::get<1>(info.param) == AnswerForm::Plain ? "Plain" : "Compressed");
    }
};

// Compact JSON with sorted keys, as the senders post it.
inline QByteArray requestText(MarketMessageBase &message)
{
    return QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact);
}

inline QJsonObject answerHeader(int result = 0)
{
    QJsonObject answer;
    answer.insert("opCode", 0);
    answer.insert("versionRet", 1);
    answer.insert("result", result);
    answer.insert("message", result == 0 ? "ok" : "failed");
    return answer;
}

// data: JSON text of the "data" object.
inline QJsonObject answerOf(const QByteArray &data, AnswerForm form, int result = 0)
{
    QJsonObject answer = answerHeader(result);
    if (form == AnswerForm::Compressed) {
        answer.insert("c", 1);
        answer.insert("data", QString::fromLatin1(HttpCommUtil::gzipCompress(data).toBase64()));
    } else {
        answer.insert("data", QJsonDocument::fromJson(data).object());
    }
    return answer;
}

// The answer as an HTTP body with a plain payload, read in one pass as the
// senders read a body, then decoded; false when the text is refused.
inline bool fromBody(MarketMessageBase &message, const QByteArray &data, int result = 0)
{
    const QByteArray body = R"({"opCode":0,"versionRet":1,"result":)" + QByteArray::number(result)
                            + R"(,"message":"ok","data":)" + data + "}";
    QJsonObject answer;
    if (message.readAnswerText(body, HttpCommUtil::plainAnswerBudget(message), answer)
        != MarketMessageBase::AnswerObject)
        return false;
    return message.fromJson(answer);
}

// The answer as the body of an HTTP reply, read in one pass as the senders
// read a body, then decoded; false when the text is refused.
inline bool fromAnswerText(MarketMessageBase &message, const QJsonObject &answer)
{
    QJsonObject read;
    if (message.readAnswerText(QJsonDocument(answer).toJson(QJsonDocument::Compact),
                               HttpCommUtil::plainAnswerBudget(message), read)
        != MarketMessageBase::AnswerObject)
        return false;
    return message.fromJson(read);
}

// A compressed answer whose gzip stream holds zero bytes.
inline QJsonObject emptyCompressedAnswer()
{
    static const unsigned char emptyGzip[]
        = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
           0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    QJsonObject answer = answerHeader();
    answer.insert("c", 1);
    answer.insert(
        "data",
        QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(emptyGzip), sizeof emptyGzip).toBase64()));
    return answer;
}

// A valid answer and the answers that decode to no payload or to an empty
// one, for every request-and-answer class: what fromJson returns in the classes
// for which a compressed payload of zero bytes is a success and in those for
// which it is a failure, and whether the valid records arrive.
struct AnswerOutcome
{
    const char *name;
    QJsonObject answer;
    bool parsedWhereEmptySucceeds;
    bool parsedWhereEmptyFails;
    bool fillsRecords;
};

inline QList<AnswerOutcome> payloadOutcomes(const QByteArray &validData)
{
    QJsonObject missingData = answerHeader();
    QJsonObject emptyData = answerHeader();
    emptyData.insert("data", QJsonObject());
    QJsonObject arrayData = answerHeader();
    arrayData.insert("data", QJsonArray{1});
    QJsonObject compressedNotJson = answerHeader();
    compressedNotJson.insert("c", 1);
    compressedNotJson.insert(
        "data", QString::fromLatin1(HttpCommUtil::gzipCompress("not json").toBase64()));
    QJsonObject compressedPlainText = answerHeader();
    compressedPlainText.insert("c", 1);
    compressedPlainText.insert("data", QString::fromUtf8(validData));
    QJsonObject compressedNoData = answerHeader();
    compressedNoData.insert("c", 1);
    QJsonObject compressedEmptyText = compressedNoData;
    compressedEmptyText.insert("data", "");
    const QByteArray packed = HttpCommUtil::gzipCompress(validData);
    QJsonObject compressedCut = compressedNoData;
    compressedCut.insert("data", QString::fromLatin1(GzipSamples::cut(packed, 5).toBase64()));
    QJsonObject compressedBadCrc = compressedNoData;
    compressedBadCrc.insert("data", QString::fromLatin1(GzipSamples::withBadCrc(packed).toBase64()));
    return {
        {"valid plain", answerOf(validData, AnswerForm::Plain), true, true, true},
        {"valid compressed", answerOf(validData, AnswerForm::Compressed), true, true, true},
        {"result 3", answerOf(validData, AnswerForm::Plain, 3), false, false, false},
        {"result 3 compressed", answerOf(validData, AnswerForm::Compressed, 3), false, false,
         false},
        {"no data", missingData, false, false, false},
        {"empty data", emptyData, false, false, false},
        {"array data", arrayData, false, false, false},
        {"compressed empty object", answerOf("{}", AnswerForm::Compressed), true, true, false},
        {"compressed array", answerOf("[1]", AnswerForm::Compressed), false, false, false},
        {"compressed not JSON", compressedNotJson, false, false, false},
        {"compressed plain text", compressedPlainText, false, false, false},
        {"compressed cut short", compressedCut, false, false, false},
        {"compressed with a wrong CRC", compressedBadCrc, false, false, false},
        {"compressed zero bytes", emptyCompressedAnswer(), true, false, false},
        {"compressed empty text", compressedEmptyText, true, false, false},
        {"compressed no data", compressedNoData, false, false, false},
    };
}

// Parses the outcome's answer into `message` and checks what its caller
// sees: whether it parsed, and that an answer that parsed nothing is a
// failure by its result (the server's, or -1 with the reason), never a
// result 0 with no rows. Where a payload without records fails, only the
// answers that fill records parse.
inline void expectOutcome(MarketMessageBase &message, const AnswerOutcome &outcome,
                          MarketAnswerReader::EmptyRule rule)
{
    const bool parsed = rule == MarketAnswerReader::EmptySucceeds ? outcome.parsedWhereEmptySucceeds
                        : rule == MarketAnswerReader::EmptyFails
                            ? outcome.parsedWhereEmptyFails
                            : outcome.parsedWhereEmptyFails && outcome.fillsRecords;
    EXPECT_EQ(message.fromJson(outcome.answer), parsed) << outcome.name;
    if (parsed) {
        EXPECT_EQ(message.result, 0) << outcome.name;
    } else {
        EXPECT_NE(message.result, 0) << outcome.name;
        EXPECT_FALSE(message.message.isEmpty()) << outcome.name;
    }
}
