#pragma once

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListPass.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketRecordList.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

// The answer step of a reference-data list message (instruments, products,
// exchanges): its payload is read in one pass (MarketListPass) that builds
// a record of every element of its lists, an element that is no object
// included, and keeps nothing else of it.
//
// A record costs what an object of the payload's budget does, so the lists
// may hold no more elements than the budget holds objects: a text of tiny
// values (a few bytes an element, a few kilobytes compressed) would
// otherwise build millions of records. More is a failure that names how many
// the answer held. An answer whose result is 0 but whose payload cannot be
// had is a failure too (result -1 and the reason in message), as
// MarketAnswerReader::parse has it. With an id key (the instrument lists) a
// list none of whose elements names one lists no instrument: as an empty
// list, it fails under EmptyOrNoRecordsFails.
//
// Owned by its message; used on the message's thread.
class MarketListAnswer
{
public:
    MarketListAnswer(MarketMessageBase &message, MarketAnswerReader::EmptyRule emptyRule,
                     const char *idKey = nullptr);
    ~MarketListAnswer();

    template <class Record>
    void addList(const char *key, QList<Record> &records, typename MarketRecordList<Record>::Read read)
    {
        m_lists.push_back({key, std::make_unique<MarketRecordList<Record>>(records, std::move(read))});
    }

    // MarketMessageBase::readAnswerText of the message: the whole answer in
    // one pass, its records built; `answer` holds the header.
    MarketMessageBase::AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                 QJsonObject &answer);
    // fromJsonImpl of the message: true when the answer is a success.
    bool parse(const QJsonObject &answer);
    // The records of a data object's lists, appended.
    void readData(const QJsonObject &data);

private:
    struct List
    {
        std::string key;
        std::unique_ptr<MarketListTarget> target;
    };
    // What a pass over a payload found.
    struct Found
    {
        JsonReader::Result read = JsonReader::Read;
        bool rootIsObject = false;
        bool rootIsContainer = false;
        qint64 elements = 0;
        bool anyId = false;
    };

    std::vector<MarketListPass::List> passLists() const;
    qint64 maxRecords() const;
    // A payload's text read into the lists.
    void readPayload(const QByteArray &text, const JsonReader::Budget &budget, qint64 maxRecords, const char *idKey);
    // The same for a payload handed in as a tree.
    void readTree(const QJsonValue &data, const JsonReader::Budget &budget, qint64 maxRecords, const char *idKey);
    bool parsePlain(const QJsonObject &answer, QString &refusal);
    bool parseCompressed(const QJsonObject &answer, QString &refusal);
    // Why the lists found are refused; empty when they are not.
    QString listRefusal() const;
    void clearRecords();

    MarketMessageBase &m_message;
    const MarketAnswerReader::EmptyRule m_emptyRule;
    const char *const m_idKey;
    std::vector<List> m_lists;
    Found m_found;
    // Whether the answer's own pass read "data" as an object, with how many
    // members.
    bool m_readPlainData = false;
    int m_plainDataMembers = 0;
};
