/*
 * Builds a QJsonObject from a list of members, by filling in a copy of a shape where one fits and
 * by inserting key after key otherwise. objectOf() first looks for a shape with the same keys in
 * the same order; failing that, cameBefore() records the key list's hash and tells whether it was
 * already there, which decides between making a shape and plain insertion. Shapes and hashes each
 * fill a ring of keptShapes entries, where the oldest is overwritten first.
 */
#include "util/JsonObjectShapes.h"

#include "util/JsonReader.h"
#include "util/JsonTreeBuilder.h"

#include <QLatin1String>
#include <QString>

#include <algorithm>

namespace {

void insert(QJsonObject &object, std::string_view key, const QJsonValue &value)
{
    // Latin-1 and UTF-8 agree only on ASCII bytes, so other keys have to be decoded first.
    if (JsonReader::isAscii(key))
        object.insert(QLatin1String(key.data(), int(key.size())), value);
    else
        object.insert(JsonReader::textOf(key), value);
}

} // namespace

JsonObjectShapes &JsonObjectShapes::ofThisThread()
{
    thread_local JsonObjectShapes shapes;
    return shapes;
}

QJsonObject JsonObjectShapes::objectOf(Member *first, Member *last)
{
    const std::size_t count = std::size_t(last - first);
    if (count == 0)
        return QJsonObject();
    std::size_t keyBytes = 0;
    for (const Member *member = first; member != last; ++member)
        keyBytes += member->key.size();
    if (count > maxShapeKeys || keyBytes > maxShapeKeyBytes)
        return inserted(first, last);
    const Shape *shape = find(first, last);
    if (!shape) {
        if (!cameBefore(first, last))
            return inserted(first, last);
        shape = &add(first, last);
    }
    QJsonObject object = shape->object;
    // The first write detaches the copy from the shape.
    QJsonObject::iterator place = object.begin();
    for (const int member : shape->order) {
        place.value() = first[member].value;
        ++place;
    }
    return object;
}

const JsonObjectShapes::Shape *JsonObjectShapes::find(const Member *first, const Member *last) const
{
    const std::size_t count = std::size_t(last - first);
    for (const Shape &shape : m_shapes) {
        if (shape.ends.size() != count)
            continue;
        std::size_t begin = 0;
        const Member *member = first;
        // Keys "id" and "name" are stored as "idname" with ends 2 and 6. The member pointer
        // reaches last only if no key differed.
        for (const std::size_t end : shape.ends) {
            if (member->key != std::string_view(shape.keys.data() + begin, end - begin))
                break;
            begin = end;
            ++member;
        }
        if (member == last)
            return &shape;
    }
    return nullptr;
}

bool JsonObjectShapes::cameBefore(const Member *first, const Member *last)
{
    // FNV-1a over the keys and their lengths: a server that makes two key
    // lists share a hash only has a shape made early.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const Member *member = first; member != last; ++member) {
        for (const char c : member->key)
            mix(static_cast<unsigned char>(c));
        // The length bytes and the zero mark where a key stops, so "ab", "c" and "a", "bc" feed
        // different bytes to the hash.
        for (std::size_t size = member->key.size(); size > 0; size >>= 8)
            mix(static_cast<unsigned char>(size));
        mix(0);
    }
    // A hash that is found stays in the ring, so a shape pushed out while its hash remains is made
    // again at the next sighting.
    if (std::find(m_unshaped.begin(), m_unshaped.end(), hash) != m_unshaped.end())
        return true;
    if (m_unshaped.size() < keptShapes) {
        m_unshaped.push_back(hash);
    } else {
        m_unshaped[m_nextUnshaped] = hash;
        m_nextUnshaped = (m_nextUnshaped + 1) % keptShapes;
    }
    return false;
}

const JsonObjectShapes::Shape &JsonObjectShapes::add(const Member *first, const Member *last)
{
    Shape shape;
    QJsonObject object;
    for (const Member *member = first; member != last; ++member) {
        shape.keys.append(member->key);
        shape.ends.push_back(shape.keys.size());
        insert(object, member->key, QJsonValue(int(member - first)));
    }
    // If "b", "a" came in and Qt keeps them as "a", "b", the places read back are 1, 0, and
    // objectOf() puts the second member's value first. Keys must be distinct, or the object would
    // have fewer places than members.
    for (auto place = object.constBegin(); place != object.constEnd(); ++place)
        shape.order.push_back(place.value().toInt());
    shape.object = object;
    if (m_shapes.size() < keptShapes) {
        m_shapes.push_back(std::move(shape));
        // The reference holds until the next add(), which may move or overwrite the shapes.
        return m_shapes.back();
    }
    Shape &replaced = m_shapes[m_next];
    m_next = (m_next + 1) % keptShapes;
    replaced = std::move(shape);
    return replaced;
}

QJsonObject JsonObjectShapes::inserted(Member *first, Member *last)
{
    // This reorders the caller's members, so whatever depends on their arrival order, such as
    // find() and cameBefore(), has to run earlier.
    std::sort(first, last, [](const Member &a, const Member &b) { return JsonTreeBuilder::keyBefore(a.key, b.key); });
    QJsonObject object;
    for (Member *member = first; member != last; ++member)
        insert(object, member->key, member->value);
    return object;
}
