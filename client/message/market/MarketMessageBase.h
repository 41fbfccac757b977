#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include "util/JsonReader.h"

#include <memory>

class PushPayloadSink;

// Base of every message exchanged with the market-data servers, over the HTTP
// API or over the TCP long connection. Holds the request envelope (command,
// version, session) and the header of an answer or push (opCode .. parseResult).
//
// A message object is used by one thread at a time and has no parent.
class MarketMessageBase : public QObject
{
    Q_OBJECT
public:
    MarketMessageBase() = default;
    ~MarketMessageBase() override = default;

    // The envelope {"command", "version", "session"} plus the class's own fields.
    QJsonObject toJson();
    // Fills the header from the answer, then lets the class parse its payload.
    bool fromJson(const QJsonObject &answer);

    // What became of an answer's text (an HTTP body) read in one pass.
    enum AnswerRead {
        AnswerObject,
        AnswerNotObject,
        AnswerMalformed,
        AnswerRepeatedKey,
        AnswerTooManyItems,
    };
    // Reads an answer's text within the budget into `answer`, for fromJson,
    // its "data" string kept aside (keepDataText). A list answer builds its
    // records in this pass and leaves only the header in `answer`.
    virtual AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                      QJsonObject &answer);
    // The bytes of the "data" string of the text the answer (or frame) was
    // read from, kept aside by its pass, an empty string standing for it in
    // the object (JsonTreeBuilder::keepRootText): the payload rule reads them
    // in its place. The next fromJson lets them go. A null array keeps
    // nothing.
    void keepDataText(QByteArray text) { m_dataText = std::move(text); }

    virtual QString toString() = 0;

    // The sink that reads the payload of a frame of this class as a pass
    // hands it on, without a tree (PushFrameDecoder); one per frame. None
    // for a class read from a tree only.
    virtual std::unique_ptr<PushPayloadSink> payloadSink();

    // Strict JSON readers shared by the message classes: a whole number within
    // 32 bits, otherwise 0; a string, otherwise empty.
    static int readInt(const QJsonValue &value);
    static QString readText(const QJsonValue &value);
    // readInt of a JSON number's value.
    static int wholeInt(double value);

    // What became of "data" under the payload rule.
    enum PayloadRead {
        // The payload object (array) was had.
        PayloadParsed,
        // A compressed payload of zero bytes: the server sent an empty one.
        PayloadEmpty,
        // No payload could be had; `refusal` says why.
        PayloadFailed,
    };

    // The payload rule: "data" as it stands, which must be a non-empty object
    // (an array for the trade-status pushes); or, when compressFlag > 0, the
    // base64 text of a gzip stream holding a JSON object (array), taken even
    // when empty. The stream is inflated once, within maxPayloadBytes(), and
    // its JSON is held to payloadBudget(). A
    // compressed payload that does not decode (too large, cut short, failing
    // its check, not gzip, not JSON, too many items, a repeated key, another
    // JSON type) is logged here once with the class, the operation code and
    // the reason.
    PayloadRead readPayloadObject(const QJsonObject &answer, QJsonObject &payload,
                                  QString &refusal) const;
    // Whether a payload was had, for the pushes, which take no empty one;
    // the two product trade-status pushes carry an array.
    bool payloadObject(const QJsonObject &answer, QJsonObject &payload) const;
    bool payloadArray(const QJsonObject &answer, QJsonArray &payload) const;

    // What a compressed payload of this kind may inflate to, checked while it
    // inflates. Each answer kind sizes its own from the largest answer a real
    // server sends of it (docs/market-data.md); this default is a push's: one
    // instrument's quote, bars, deal or state, or the products' trading
    // states, and the answers that carry no compressed payload.
    static constexpr qint64 maxPushPayloadBytes = 1024 * 1024;
    virtual qint64 maxPayloadBytes() const { return maxPushPayloadBytes; }
    // What a payload's JSON may hold, from its cap: one value or key per
    // bytesPerPayloadItem bytes, one object or array per
    // bytesPerPayloadContainer bytes, and maxPayloadObjectKeys keys in any
    // one object. A real answer spends 7 to 13 bytes on an item and 100 to
    // 700 on an object (a time-share point, an instrument record), its
    // objects have a few dozen keys, and a list at its cap still stays
    // within. Texts of tiny values, of tiny objects or of huge objects cost
    // Qt's parser many times what a real answer of their size costs, and are
    // refused before the parser sees them.
    static constexpr qint64 bytesPerPayloadItem = 10;
    static constexpr qint64 bytesPerPayloadContainer = 64;
    static constexpr qint64 maxPayloadObjectKeys = 1024;
    // Real answers nest six or seven deep; a closed object or array is copied
    // into its parent when a tree is built, so deep nesting multiplies what
    // a text costs.
    static constexpr qint64 maxPayloadDepth = 32;
    JsonReader::Budget payloadBudget() const;
    // The budget of a payload's JSON under a cap.
    static JsonReader::Budget payloadBudgetOf(qint64 cap);
    // The reason given for a text beyond its budget.
    static QString tooManyItemsText(const JsonReader::Budget &budget);

    // The first half of the payload rule for a compressed payload: "data"
    // as text, decoded and inflated within maxPayloadBytes() into `plain`
    // (PayloadParsed), or PayloadEmpty, or the refusal.
    PayloadRead inflatePayload(const QJsonObject &answer, QByteArray &plain, QString &refusal) const;
    // The same for a "data" string's text.
    PayloadRead inflatePayloadText(const QByteArray &text, QByteArray &plain, QString &refusal) const;
    // Logs a refused compressed payload once, with the class and the
    // operation code.
    PayloadRead refusePayload(const QString &reason, QString &refusal) const;
    // The refusal of a compressed payload's text that a pass refused.
    PayloadRead refusePayloadText(JsonReader::Result read, const JsonReader::Budget &budget,
                                  QString &refusal) const;

    qint16 command = 0;
    qint8 version = 1;
    qint32 session = 0;
    qint32 httpStatus = -1;

    qint16 opCode = 0;
    qint8 versionRet = 0;
    qint32 result = 0;
    QString message;
    qint8 compressFlag = 0;
    bool parseResult = false;

protected:
    virtual bool fromJsonImpl(const QJsonObject &answer) = 0;
    virtual void toJsonImpl(QJsonObject &request) = 0;

private:
    PayloadRead readPayload(const QJsonObject &answer, bool array, QJsonValue &payload,
                            QString &refusal) const;

    QByteArray m_dataText;
};
