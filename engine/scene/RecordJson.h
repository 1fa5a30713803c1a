#pragma once
// JSON text of plain records (saved progress and the like).
#include "engine/scene/TypeInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Compact JSON of a record: members in declaration order, no whitespace, 32-bit floats in their shortest
/// form that reads back as the same float. A float that is not finite (JSON has no such number) is
/// written as its value in `defaults` when given, else as null.
std::string writeRecord(const TypeInfo& type, const void* record, const void* defaults = nullptr);
/// Reads members by name into `record`: unknown members are skipped, missing ones keep the record's
/// values. Returns a message when the text is not JSON, not an object, or a member has the wrong type
/// (the record may then be partly overwritten; read into a fresh one).
std::optional<std::string> readRecord(const TypeInfo& type, void* record, std::string_view text);

/// A member of stored text that could not be read, and why.
struct SkippedMember {
    std::string name;
    std::string reason;
};

/// Reads members by name into `record`, each on its own: unknown members are skipped, missing ones keep
/// the record's values, and a member that cannot be read takes its value from `defaults` and is listed
/// in `skipped`. Returns a message only when the text is not JSON or not an object.
std::optional<std::string> readRecordMembers(const TypeInfo& type, void* record, const void* defaults,
                                             std::string_view text, std::vector<SkippedMember>& skipped);

template <class T>
std::string toJson(const T& record) {
    const T defaults{};
    return writeRecord(typeOf<T>(), &record, &defaults);
}
template <class T>
std::optional<std::string> fromJsonMembers(std::string_view text, T& record, std::vector<SkippedMember>& skipped) {
    const T defaults{};
    return readRecordMembers(typeOf<T>(), &record, &defaults, text, skipped);
}
template <class T>
std::optional<std::string> fromJson(std::string_view text, T& record) {
    return readRecord(typeOf<T>(), &record, text);
}

} // namespace engine
