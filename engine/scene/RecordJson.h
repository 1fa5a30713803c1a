#pragma once
// JSON text of plain records (saved progress and the like).
#include "engine/scene/TypeInfo.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Compact JSON of a record: members in declaration order, no whitespace, 32-bit floats in their shortest
/// form that reads back as the same float.
std::string writeRecord(const TypeInfo& type, const void* record);
/// Reads members by name into `record`: unknown members are skipped, missing ones keep the record's
/// values. Returns a message when the text is not JSON, not an object, or a member has the wrong type
/// (the record may then be partly overwritten; read into a fresh one).
std::optional<std::string> readRecord(const TypeInfo& type, void* record, std::string_view text);

template <class T>
std::string toJson(const T& record) {
    return writeRecord(typeOf<T>(), &record);
}
template <class T>
std::optional<std::string> fromJson(std::string_view text, T& record) {
    return readRecord(typeOf<T>(), &record, text);
}

} // namespace engine
