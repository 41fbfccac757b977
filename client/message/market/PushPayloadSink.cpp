/*
 * Follows one JSON payload by depth and passes its values to the subclass's value() and closed(),
 * provided the root is of the kind the rule takes. start() must come before each payload, since
 * the depth, the entry count and the root flags would otherwise carry over. Entries of a root of
 * the other kind are counted but not delivered.
 */
#include "message/market/PushPayloadSink.h"

void PushPayloadSink::start()
{
    m_depth = 0;
    m_rootIsContainer = false;
    m_rootIsWanted = false;
    m_rootEntries = 0;
}

bool PushPayloadSink::null()
{
    return take(Value());
}

bool PushPayloadSink::boolean(bool flag)
{
    Value v;
    v.type = Value::Bool;
    v.flag = flag;
    return take(v);
}

bool PushPayloadSink::number(double number)
{
    Value v;
    v.type = Value::Number;
    v.number = number;
    return take(v);
}

bool PushPayloadSink::string(std::string_view text)
{
    Value v;
    v.type = Value::String;
    v.text = text;
    return take(v);
}

bool PushPayloadSink::startObject()
{
    return open(Value::Object);
}

bool PushPayloadSink::startArray()
{
    return open(Value::Array);
}

bool PushPayloadSink::endObject()
{
    return close();
}

bool PushPayloadSink::endArray()
{
    return close();
}

bool PushPayloadSink::take(const Value &v)
{
    if (m_depth == 0)
        return true;
    if (m_depth == 1)
        ++m_rootEntries;
    if (m_rootIsWanted)
        value(m_depth, m_objects[std::size_t(m_depth)] ? memberKey() : std::string_view(), v);
    return true;
}

bool PushPayloadSink::open(Value::Type type)
{
    if (m_depth == 0) {
        m_rootIsContainer = true;
        m_rootIsWanted = (type == Value::Array) == (m_rule == PushArray);
    } else {
        // A container counts as an entry of its parent before it opens: {"a":[1,2]} has one root
        // entry and yields value() at depth 1 for "a", two calls at depth 2 with empty keys, then
        // closed(1).
        Value v;
        v.type = type;
        take(v);
    }
    ++m_depth;
    m_objects[std::size_t(m_depth)] = type == Value::Object;
    return true;
}

bool PushPayloadSink::close()
{
    --m_depth;
    if (m_depth > 0 && m_rootIsWanted)
        closed(m_depth);
    return true;
}
