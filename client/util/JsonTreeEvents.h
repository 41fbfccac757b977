#pragma once

#include "util/JsonReader.h"

#include <QJsonValue>

// Hands the values of a tree of Qt's JSON types to a reader's sink as a pass
// over the text the tree stands for would hand them on: an object's members
// in the order the object keeps them, a number as its value, a string or a
// key as its UTF-8 bytes (valid until the walk ends), within a budget as a
// pass is held to one. A reader written as a sink (a list answer's records)
// so reads a tree handed to it without writing the tree back to text and
// reading that.
//
// Used on the caller's thread.
class JsonTreeEvents
{
public:
    // Read, TooManyItems (the walk stopped there) or Stopped (by the sink).
    static JsonReader::Result walk(const QJsonValue &root, const JsonReader::Budget &budget, JsonReader::Sink &sink);
};
