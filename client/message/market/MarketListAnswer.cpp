/*
 * Reads the lists of an answer straight into their registered targets and decides whether the
 * message accepts it. For an answer that arrives as text, readAnswerText comes first: it returns
 * the header, builds the records of plain data on the spot and leaves their totals in m_found.
 * parse then judges those totals, reads a tree, or inflates and reads a compressed payload. A
 * refusal empties the lists, sets the message's result to -1 and stores the reason as its text.
 */
#include "message/market/MarketListAnswer.h"

#include "message/market/HttpCommUtil.h"
#include "util/JsonTreeEvents.h"

#include <limits>

#include <easylogging++.h>

MarketListAnswer::MarketListAnswer(MarketMessageBase &message, MarketAnswerReader::EmptyRule emptyRule,
                                   const char *idKey)
    : m_message(message)
    , m_emptyRule(emptyRule)
    , m_idKey(idKey)
{
}

MarketListAnswer::~MarketListAnswer() = default;

// Lends raw pointers to the targets held in m_lists, so a pass must not outlive them.
std::vector<MarketListPass::List> MarketListAnswer::passLists() const
{
    std::vector<MarketListPass::List> lists;
    lists.reserve(m_lists.size());
    for (const List &list : m_lists)
        lists.push_back({list.key, list.target.get()});
    return lists;
}

// The payload's container budget doubles as the record limit, for plain answers as well as
// compressed ones.
qint64 MarketListAnswer::maxRecords() const
{
    return qint64(m_message.payloadBudget().containers);
}

MarketMessageBase::AnswerRead MarketListAnswer::readAnswerText(const QByteArray &text,
                                                              const JsonReader::Budget &budget,
                                                              QJsonObject &answer)
{
    // Reset before reading, so that parsePlain cannot take the totals of an earlier text for those
    // of this one.
    m_readPlainData = false;
    MarketListPass pass(passLists(), maxRecords(), m_idKey, MarketListPass::AnswerRoot);
    const JsonReader::Result read = JsonReader::ofThisThread().read(text, budget, pass);
    // Records are added while the text is still being read, so a failure halfway, or a root that
    // is not an object, has to drop those already built.
    if (read != JsonReader::Read || !pass.rootIsObject())
        pass.clearRecords();
    switch (read) {
    case JsonReader::Read:
        break;
    case JsonReader::RepeatedKey:
        return MarketMessageBase::AnswerRepeatedKey;
    case JsonReader::TooManyItems:
        return MarketMessageBase::AnswerTooManyItems;
    case JsonReader::Malformed:
    case JsonReader::Stopped:
        return MarketMessageBase::AnswerMalformed;
    }
    // A bare value such as 5 is reported as malformed and an array as not an object, so the
    // container test comes first.
    if (!pass.rootIsContainer())
        return MarketMessageBase::AnswerMalformed;
    if (!pass.rootIsObject())
        return MarketMessageBase::AnswerNotObject;
    answer = pass.header();
    if (pass.dataIsText())
        m_message.keepDataText(pass.takeDataText());
    if (pass.dataIsObject()) {
        m_readPlainData = true;
        m_plainDataMembers = pass.dataMembers();
        // The two true values stand for an object root and a container root, both settled because
        // data is an object here.
        m_found = Found{read, true, true, pass.elements(), pass.anyId()};
        // Its records are built; an object stands for it, which a compressed
        // answer refuses as it would the object.
        answer.insert(QStringLiteral("data"), QJsonObject());
    }
    return MarketMessageBase::AnswerObject;
}

bool MarketListAnswer::parse(const QJsonObject &answer)
{
    // A failure reported by the server keeps its own result and message; just the records already
    // built from the text are dropped.
    if (m_message.result != 0) {
        clearRecords();
        return false;
    }
    QString refusal;
    const bool taken = m_message.compressFlag <= 0 ? parsePlain(answer, refusal) : parseCompressed(answer, refusal);
    if (taken)
        return true;
    clearRecords();
    m_message.result = -1;
    m_message.message = refusal;
    return false;
}

bool MarketListAnswer::parsePlain(const QJsonObject &answer, QString &refusal)
{
    // The text pass has already built the records and left an empty object in the answer, so
    // reading the tree here would find nothing. The member count tells a real {} from data that
    // was consumed.
    if (m_readPlainData) {
        if (m_plainDataMembers == 0) {
            refusal = QStringLiteral("服务器返回的数据为空");
            return false;
        }
    } else {
        // A data object handed in as a tree is read from the tree, as the
        // text it stands for would be.
        const QJsonValue data = answer.value(QLatin1String("data"));
        // Missing or null data is reported as empty, while text, a number or an array is reported
        // as badly formed.
        if (!data.isObject()) {
            refusal = data.isUndefined() || data.isNull() ? QStringLiteral("服务器返回的数据为空")
                                                          : QStringLiteral("服务器返回的数据格式错误");
            return false;
        }
        if (data.toObject().isEmpty()) {
            refusal = QStringLiteral("服务器返回的数据为空");
            return false;
        }
        const JsonReader::Budget budget = HttpCommUtil::plainAnswerBudget(m_message);
        readTree(data, budget, maxRecords(), m_idKey);
        // A QJsonValue tree has no syntax errors or repeated keys left in it, so the item budget
        // is what is tested.
        if (m_found.read == JsonReader::TooManyItems) {
            refusal = MarketMessageBase::tooManyItemsText(budget);
            return false;
        }
    }
    refusal = listRefusal();
    return refusal.isEmpty();
}

bool MarketListAnswer::parseCompressed(const QJsonObject &answer, QString &refusal)
{
    QByteArray plain;
    // On PayloadFailed the refusal goes back to parse as inflatePayload left it.
    switch (m_message.inflatePayload(answer, plain, refusal)) {
    case MarketMessageBase::PayloadFailed:
        return false;
    case MarketMessageBase::PayloadEmpty:
        // An empty payload is not read at all: EmptySucceeds accepts it with no records, and any
        // other rule refuses it.
        if (m_emptyRule == MarketAnswerReader::EmptySucceeds)
            return true;
        refusal = QStringLiteral("服务器返回的数据为空");
        return false;
    case MarketMessageBase::PayloadParsed:
        break;
    }
    const JsonReader::Budget budget = m_message.payloadBudget();
    readPayload(plain, budget, maxRecords(), m_idKey);
    if (m_found.read != JsonReader::Read) {
        m_message.refusePayloadText(m_found.read, budget, refusal);
        return false;
    }
    if (!m_found.rootIsContainer || !m_found.rootIsObject) {
        // Qt's parser took no other root than an object or an array.
        m_message.refusePayload(m_found.rootIsContainer ? QStringLiteral("服务器返回的数据格式错误")
                                                        : QStringLiteral("无法解析服务器返回的数据"),
                                refusal);
        return false;
    }
    refusal = listRefusal();
    return refusal.isEmpty();
}

// Reads a data object without judging it: there is no record limit, no id is looked for, and
// listRefusal is not called.
void MarketListAnswer::readData(const QJsonObject &data)
{
    readTree(data, JsonReader::Budget(), std::numeric_limits<qint64>::max(), nullptr);
}

void MarketListAnswer::readPayload(const QByteArray &text, const JsonReader::Budget &budget, qint64 maxRecords,
                                   const char *idKey)
{
    // The root of this text is itself the data, unlike in readAnswerText, where data is a member
    // of the root.
    MarketListPass pass(passLists(), maxRecords, idKey, MarketListPass::PayloadRoot);
    const JsonReader::Result read = JsonReader::ofThisThread().read(text, budget, pass);
    m_found = Found{read, pass.rootIsObject(), pass.rootIsContainer(), pass.elements(), pass.anyId()};
}

void MarketListAnswer::readTree(const QJsonValue &data, const JsonReader::Budget &budget, qint64 maxRecords,
                                const char *idKey)
{
    MarketListPass pass(passLists(), maxRecords, idKey, MarketListPass::PayloadRoot);
    // The tree is fed to the same kind of pass as a text, so both fill the lists by the same
    // rules.
    const JsonReader::Result read = JsonTreeEvents::walk(data, budget, pass);
    m_found = Found{read, pass.rootIsObject(), pass.rootIsContainer(), pass.elements(), pass.anyId()};
}

QString MarketListAnswer::listRefusal() const
{
    const qint64 max = maxRecords();
    QString refusal;
    // The limit itself is allowed: with a maximum of 1000, 1000 elements pass and 1001 are
    // refused. Under EmptyOrNoRecordsFails, three elements without a single id are refused as an
    // empty list when an id key is set.
    if (m_found.elements > max)
        refusal = QStringLiteral("服务器返回的列表共有%1项，超过上限%2项").arg(m_found.elements).arg(max);
    else if (m_emptyRule == MarketAnswerReader::EmptyOrNoRecordsFails
             && (m_found.elements == 0 || (m_idKey && !m_found.anyId)))
        refusal = QStringLiteral("服务器返回的列表为空");
    // metaObject() is virtual, so the log names the concrete message class and not its base.
    if (!refusal.isEmpty())
        LOG(ERROR) << QStringLiteral("%1的应答已拒绝：%2")
                          .arg(QLatin1String(m_message.metaObject()->className()), refusal);
    return refusal;
}

// Empties the targets but keeps their registrations, so a later read can fill them again.
void MarketListAnswer::clearRecords()
{
    for (const List &list : m_lists)
        list.target->clear();
}
