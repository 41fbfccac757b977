/*
 * Turns the reader's stream of JSON events into list records, placing each event by its depth
 * relative to m_dataDepth. open() and close() track the depth, the current list and whether an
 * element or its array is open; scalar() sends a value to the header or the element, or counts it
 * as an empty element. finishElement() hands the element to its list's target before the next
 * startElement() clears it, and applies the record limit and the id rule.
 */
#include "message/market/MarketListPass.h"

#include "message/market/MarketListTarget.h"
#include "platform/HugePages.h"

#include <QJsonArray>

#include <cstring>
#include <utility>

MarketListPass::MarketListPass(std::vector<List> lists, qint64 maxRecords, const char *idKey, Root root)
    : m_lists(std::move(lists))
    , m_maxRecords(maxRecords)
    , m_idKey(idKey)
    , m_dataDepth(root == PayloadRoot ? 1 : 2)
    , m_pendingEmpty(m_lists.size(), 0)
{
}

bool MarketListPass::null()
{
    return scalar(Value::Null, {});
}

bool MarketListPass::boolean(bool value)
{
    // scalar() takes only a text and a number, so a boolean travels as text and headerValue()
    // compares it with "true".
    return scalar(Value::Boolean, value ? "true" : "false");
}

bool MarketListPass::number(double value)
{
    return scalar(Value::Number, {}, value);
}

bool MarketListPass::string(std::string_view text)
{
    return scalar(Value::Text, text);
}

QJsonValue MarketListPass::headerValue(Value kind, std::string_view text, double number)
{
    switch (kind) {
    case Value::Null:
        return QJsonValue(QJsonValue::Null);
    case Value::Boolean:
        return QJsonValue(text == "true");
    case Value::Number:
        return QJsonValue(number);
    case Value::Text:
        break;
    }
    return QJsonValue(JsonReader::textOf(text));
}

bool MarketListPass::scalar(Value kind, std::string_view text, double number)
{
    if (skipping())
        return true;
    // A root that is a bare value has no member key; it is passed over and rootIsContainer() stays
    // false.
    if (m_depth == 0)
        return true;
    if (m_depth == m_dataDepth)
        ++m_dataMembers;
    if (inHeader()) {
        if (kind == Value::Text && memberKey() == "data") {
            m_dataIsText = true;
            m_dataText = QByteArray(int(text.size()), Qt::Uninitialized);
            HugePages::advise(m_dataText.data(), text.size());
            std::memcpy(m_dataText.data(), text.data(), text.size());
            m_header.insert(keyText(), QString());
            return true;
        }
        // The answer's few codes; a payload's values are converted only when
        // a record reads them.
        m_header.insert(keyText(), headerValue(kind, text, number));
    } else if (m_inEntries) {
        // Inside an element's array both flags are set, so m_inEntries has to be tested before
        // m_inElement.
        m_element.addEntry(text, kind == Value::Text);
    } else if (m_inElement) {
        if (kind == Value::Text)
            m_element.addText(memberKey(), text);
        else if (kind == Value::Number)
            m_element.addNumber(memberKey(), number);
        else
            m_element.addOther(memberKey());
    } else if (m_list >= 0) {
        // An element that is no object: a record of nothing.
        startElement();
        // Works on the element just cleared, so no member of the previous element gets into this
        // record.
        finishElement();
    }
    return true;
}

bool MarketListPass::startObject()
{
    return open(true);
}

bool MarketListPass::startArray()
{
    return open(false);
}

bool MarketListPass::endObject()
{
    return close();
}

bool MarketListPass::endArray()
{
    return close();
}

bool MarketListPass::open(bool object)
{
    // Counted before the skip check, so that close() stays in balance. In a payload the root is 1,
    // a list 2, an element 3 and its array 4; in a whole answer all but the root lie one deeper.
    ++m_depth;
    if (skipping())
        return true;
    if (m_depth == m_dataDepth + 1)
        ++m_dataMembers;
    if (m_depth == 1) {
        m_rootIsObject = object;
        m_rootIsContainer = true;
        if (!object)
            skipThisContainer();
        else if (m_dataDepth == 1)
            m_dataIsObject = true;
        return true;
    }
    if (m_dataDepth == 2 && m_depth == 2) {
        // A member of the answer: "data" is read; any other object or array
        // of the header only keeps its type.
        if (object && memberKey() == "data") {
            m_dataIsObject = true;
            m_dataMembers = 0;
            return true;
        }
        m_header.insert(keyText(), object ? QJsonValue(QJsonObject()) : QJsonValue(QJsonArray()));
        skipThisContainer();
        return true;
    }
    if (m_depth == m_dataDepth + 1) {
        // A member of the data object: one of the lists, or nothing read.
        m_list = -1;
        // A list key whose value is an object leaves m_list at -1 and is skipped like an unknown
        // key.
        if (!object) {
            for (std::size_t n = 0; n < m_lists.size(); ++n) {
                if (m_lists[n].key == memberKey())
                    m_list = int(n);
            }
        }
        if (m_list < 0)
            skipThisContainer();
        return true;
    }
    if (m_depth == m_dataDepth + 2) {
        startElement();
        if (object) {
            m_inElement = true;
        } else {
            // An element that is no object: a record of nothing.
            finishElement();
            skipThisContainer();
        }
        return true;
    }
    if (m_depth == m_dataDepth + 3) {
        if (object) {
            m_element.addOther(memberKey());
            skipThisContainer();
        } else {
            m_element.addArray(memberKey());
            m_inEntries = true;
        }
        return true;
    }
    // An entry of an element's array that is itself an object or array.
    m_element.addEntry({}, false);
    // Without the skip, the inner values would be added as entries too: ["a", ["b"], "c"] gives
    // "a", an empty text and "c".
    skipThisContainer();
    return true;
}

bool MarketListPass::close()
{
    const int closing = m_depth--;
    if (m_skipFrom > 0) {
        if (closing > m_skipFrom)
            return true;
        // A skipped container set none of the flags reset below, so ending the skip is all there
        // is to do.
        if (closing == m_skipFrom) {
            m_skipFrom = 0;
            return true;
        }
    }
    if (closing == m_dataDepth + 3)
        m_inEntries = false;
    else if (closing == m_dataDepth + 2 && m_inElement)
        finishElement();
    else if (closing == m_dataDepth + 1)
        m_list = -1;
    return true;
}

void MarketListPass::startElement()
{
    m_element.clear();
}

void MarketListPass::finishElement()
{
    m_inElement = false;
    ++m_elements;
    // With a limit of 3, the fourth element clears the three records built, and the fifth is only
    // counted.
    if (m_elements > m_maxRecords) {
        if (m_elements == m_maxRecords + 1)
            clearRecords();
        return;
    }
    MarketListTarget &target = *m_lists[std::size_t(m_list)].target;
    target.append(m_element);
    if (!m_idKey || m_anyId)
        return;
    // Checked after append(), because reading the record makes the lookups that found() counts.
    if (m_element.found() == 0) {
        target.dropLast();
        ++m_pendingEmpty[std::size_t(m_list)];
        return;
    }
    if (!m_element.hasText(m_idKey))
        return;
    m_anyId = true;
    // m_anyId covers all lists, so each gets its held-back records now. For 0, {} and then an
    // element with an id, the pending count of 2 puts two empty records before the one just
    // appended.
    for (std::size_t n = 0; n < m_lists.size(); ++n) {
        if (m_pendingEmpty[n] > 0)
            m_lists[n].target->prependEmpty(m_pendingEmpty[n]);
        m_pendingEmpty[n] = 0;
    }
}

void MarketListPass::clearRecords()
{
    for (std::size_t n = 0; n < m_lists.size(); ++n) {
        m_lists[n].target->clear();
        m_pendingEmpty[n] = 0;
    }
}
