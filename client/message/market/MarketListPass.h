#pragma once

#include "message/market/MarketListElement.h"
#include "util/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>

#include <string>
#include <utility>
#include <vector>

class MarketListTarget;

// The sink of a reference-data list answer's pass: every element of the
// answer's lists becomes a record as the pass meets it, and nothing else of
// the payload is kept, so no tree of a list is ever built.
//
// The root is the payload (the data object of a compressed answer) or the
// whole answer of a plain body, whose members other than "data" are kept as
// the answer's header. A list holds no more records than maxRecords: beyond,
// the records built are let go and the rest of the elements only counted,
// so the refusal can say how many the answer held.
//
// With an id key, elements are expected to name one (an instrument list):
// records of elements of nothing (a zero, "{}", an object of keys no record
// reads) met before the first element with an id are only counted, and put
// in place once an element has one, so a list of nothing costs nothing.
class MarketListPass : public JsonReader::Sink
{
public:
    enum Root { PayloadRoot, AnswerRoot };

    struct List
    {
        std::string key;
        MarketListTarget *target;
    };

    MarketListPass(std::vector<List> lists, qint64 maxRecords, const char *idKey, Root root);

    bool null() override;
    bool boolean(bool value) override;
    bool number(double value) override;
    bool string(std::string_view text) override;
    bool startObject() override;
    bool endObject() override;
    bool startArray() override;
    bool endArray() override;

    bool rootIsObject() const { return m_rootIsObject; }
    // An object or an array, as Qt's parser took only those.
    bool rootIsContainer() const { return m_rootIsContainer; }
    // Elements of all lists, records built or not.
    qint64 elements() const { return m_elements; }
    bool anyId() const { return m_anyId; }
    // AnswerRoot: the answer's members but "data" when it was an object.
    const QJsonObject &header() const { return m_header; }
    // AnswerRoot: whether "data" was an object, and how many members it had.
    bool dataIsObject() const { return m_dataIsObject; }
    int dataMembers() const { return m_dataMembers; }
    // AnswerRoot: whether "data" was a string (the base64 text of a
    // compressed payload). Its bytes are kept aside, not in the header,
    // which holds an empty string in its place: as a QString the text of a
    // payload at its cap would take 86 MB of UTF-16.
    bool dataIsText() const { return m_dataIsText; }
    QByteArray takeDataText() { return std::move(m_dataText); }

    void clearRecords();

private:
    enum class Value { Null, Boolean, Number, Text };

    bool scalar(Value kind, std::string_view text, double number = 0.0);
    static QJsonValue headerValue(Value kind, std::string_view text, double number);
    bool open(bool object);
    bool close();
    QString keyText() const { return JsonReader::textOf(memberKey()); }
    bool inHeader() const { return m_dataDepth == 2 && m_depth == 1 && m_rootIsObject; }
    bool skipping() const { return m_skipFrom > 0 && m_depth >= m_skipFrom; }
    void skipThisContainer() { m_skipFrom = m_depth; }
    void startElement();
    void finishElement();

    const std::vector<List> m_lists;
    const qint64 m_maxRecords;
    const char *const m_idKey;
    // Depth of the data object's members: 1 for a payload, 2 in an answer.
    const int m_dataDepth;

    int m_depth = 0;
    int m_skipFrom = 0;
    int m_list = -1;
    bool m_inElement = false;
    bool m_inEntries = false;
    MarketListElement m_element;
    std::vector<qint64> m_pendingEmpty;

    bool m_rootIsObject = false;
    bool m_rootIsContainer = false;
    qint64 m_elements = 0;
    bool m_anyId = false;
    QJsonObject m_header;
    bool m_dataIsObject = false;
    int m_dataMembers = 0;
    bool m_dataIsText = false;
    QByteArray m_dataText;
};
