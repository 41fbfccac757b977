/*
 * Walks a tree of Qt JSON values depth first and reports it to a sink as start, value and end
 * events. One walker carries the counters, the text bytes and the outcome through the mutual
 * recursion of values, arrays and objects. A false return unwinds the whole recursion, and the
 * outcome recorded where it arose tells whether the budget or the sink ended the walk. The sink's
 * end() is called only after a complete walk.
 */
#include "util/JsonTreeEvents.h"

#include "util/JsonKeptTexts.h"

#include <QJsonArray>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <string>
#include <string_view>

namespace {

class Walk
{
public:
    Walk(const JsonReader::Budget &budget, JsonReader::Sink &sink)
        : m_budget(budget)
        , m_sink(sink)
    {
    }

    JsonReader::Result result() const { return m_result; }

    bool value(const QJsonValue &value)
    {
        // Containers cost an item like plain values, and object() charges one more for each key,
        // so {"a":1} uses three items.
        if (!item())
            return false;
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return pass(m_sink.null());
        case QJsonValue::Bool:
            return pass(m_sink.boolean(value.toBool()));
        case QJsonValue::Double:
            return pass(m_sink.number(value.toDouble()));
        case QJsonValue::String:
            return pass(m_sink.string(utf8(value.toString())));
        case QJsonValue::Array:
            return array(value.toArray());
        case QJsonValue::Object:
            return object(value.toObject());
        }
        return true;
    }

private:
    bool array(const QJsonArray &array)
    {
        if (!open() || !pass(m_sink.startArray()))
            return false;
        // Elements have no key; without this they would appear under the key of the member that
        // holds the array.
        m_sink.setMemberKey({});
        for (const QJsonValue &element : array) {
            if (!value(element))
                return false;
        }
        --m_depth;
        return pass(m_sink.endArray());
    }

    bool object(const QJsonObject &object)
    {
        if (!open() || !pass(m_sink.startObject()))
            return false;
        std::size_t keys = 0;
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            // The count is compared before it grows: with objectKeys at 2, the third member is
            // refused.
            if (!item() || keys++ >= m_budget.objectKeys)
                return refuse();
            m_sink.setMemberKey(utf8(member.key()));
            if (!value(member.value()))
                return false;
        }
        --m_depth;
        const bool goOn = pass(m_sink.endObject());
        // Otherwise the last member's key could still be set for the next element of an enclosing
        // array.
        m_sink.setMemberKey({});
        return goOn;
    }

    // Most texts of the servers are ASCII, written a byte a character.
    std::string_view utf8(const QString &text)
    {
        m_scratch.resize(std::size_t(text.size()));
        for (int n = 0; n < text.size(); ++n) {
            const ushort unit = text.at(n).unicode();
            if (unit >= 0x80) {
                const QByteArray bytes = text.toUtf8();
                return m_kept.keep(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            }
            m_scratch[std::size_t(n)] = char(unit);
        }
        // The next text overwrites the scratch buffer, so the view handed out is the one of the
        // kept bytes.
        return m_kept.keep(m_scratch);
    }

    bool item()
    {
        if (m_items++ < m_budget.items)
            return true;
        return refuse();
    }

    bool open()
    {
        // The depth limit also bounds the recursion on the call stack.
        if (m_containers++ >= m_budget.containers || m_depth >= m_budget.depth)
            return refuse();
        ++m_depth;
        return true;
    }

    bool refuse()
    {
        m_result = JsonReader::TooManyItems;
        return false;
    }

    // Takes only the sink's answers. A budget refusal returns false without passing here, so
    // Stopped never replaces TooManyItems.
    bool pass(bool goOn)
    {
        if (!goOn)
            m_result = JsonReader::Stopped;
        return goOn;
    }

    const JsonReader::Budget &m_budget;
    JsonReader::Sink &m_sink;
    JsonReader::Result m_result = JsonReader::Read;
    std::size_t m_items = 0;
    std::size_t m_containers = 0;
    std::size_t m_depth = 0;
    JsonKeptTexts m_kept;
    std::string m_scratch;
};

} // namespace

JsonReader::Result JsonTreeEvents::walk(const QJsonValue &root, const JsonReader::Budget &budget,
                                        JsonReader::Sink &sink)
{
    Walk walk(budget, sink);
    sink.setMemberKey({});
    if (walk.value(root) && !sink.end())
        return JsonReader::Stopped;
    return walk.result();
}
