#pragma once

#include <QByteArray>

#include <cstddef>

// The yardsticks the reader is measured against (bench_json_reader), each
// alone in a source of its own, compiled with the product's flags as the
// reader's own source is: Boost.JSON's parser is a template, and what the
// compiler inlines of it depends on what else its source instantiates. In the
// benchmark's source, beside the other handlers, the bare pass cost 8 % more
// instructions than the library's own cost, and a reader measured against it
// looked that much better than it was.
//
// Each runs out of line, so that callgrind can count one call
// (--toggle-collect).
namespace JsonYardsticks {

// Boost.JSON's basic_parser over the whole text with the reader's options and
// a handler that takes every event and keeps nothing: the least any pass over
// the text costs. The bytes the parser took.
std::size_t bareParse(const QByteArray &text);

// The records of an instrument list's body (the list in "data") built
// straight from basic_parser's values, as few steps as any reader of the
// list needs: each key names its field in a table, each text becomes its
// QString, and the texts that repeat from record to record are shared as the
// client shares them. How many records were built.
int referenceRecords(const QByteArray &body);

} // namespace JsonYardsticks
