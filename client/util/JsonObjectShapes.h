#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds QJsonObjects through Qt's public types at a fraction of the cost of
// inserting their members: an object of the same keys in the same order as
// one built before (the records of a list, the quotes of a stream of pushes)
// is a copy of that one's shape, whose values are then set in place. Each
// insertion of a key makes and drops a string container of Qt's (two
// allocations and some 1,500 instructions a key); a copy of a shape costs
// three allocations for the whole object.
//
// A shape is an object of the keys whose values are the keys' places in the
// order they came in, read back once in the order Qt keeps them: whatever
// that order, each value goes to its own key. A shape is made when its keys
// come a second time among the last objects built (an object of keys never
// seen again, a server's way to make each object cost the most, is built by
// insertion alone), and the last keptShapes shapes of up to maxShapeKeys
// keys (as many as a payload's object may hold) and maxShapeKeyBytes bytes
// of keys are kept. An object built by insertion has its members sorted
// first, so that each goes in at the end.
//
// One object per thread (ofThisThread).
class JsonObjectShapes
{
public:
    static constexpr std::size_t keptShapes = 8;
    static constexpr std::size_t maxShapeKeys = 1024;
    static constexpr std::size_t maxShapeKeyBytes = 128 * 1024;

    struct Member
    {
        // UTF-8, without a repeat among the members of one object.
        std::string_view key;
        QJsonValue value;
    };

    // The object of the members, in the order they came in; they may be
    // reordered.
    QJsonObject objectOf(Member *first, Member *last);

    static JsonObjectShapes &ofThisThread();

private:
    struct Shape
    {
        // The keys one after another, and where each ends.
        std::string keys;
        std::vector<std::size_t> ends;
        QJsonObject object;
        // For each of the object's places, the place of its key among the
        // members.
        std::vector<int> order;
    };

    const Shape *find(const Member *first, const Member *last) const;
    const Shape &add(const Member *first, const Member *last);
    // Whether the keys came among the last objects built without a shape.
    bool cameBefore(const Member *first, const Member *last);
    static QJsonObject inserted(Member *first, Member *last);

    std::vector<Shape> m_shapes;
    std::size_t m_next = 0;
    // The hashes of the keys of the last objects built without a shape.
    std::vector<std::uint64_t> m_unshaped;
    std::size_t m_nextUnshaped = 0;
};
