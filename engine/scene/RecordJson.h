#pragma once
// JSON text of plain records (saved progress and the like).
#include "engine/scene/TypeInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A member of stored text that could not be read, and why.
struct SkippedMember {
    std::string name;
    std::string reason;
};

/// A member of stored text that the record does not declare, kept as it came: its name and its value's
/// JSON text, byte for byte (so that a newer build's members live through an older build's save).
struct ExtraMember {
    std::string name;
    std::string text;
    friend bool operator==(const ExtraMember&, const ExtraMember&) = default;
};

/// Compact JSON of a record: members in declaration order, no whitespace, 32-bit floats in their shortest
/// form that reads back as the same float, then the `extra` members in their order. With `defaults` and
/// `scratch` (a record of the same type to read into), each member is read back as a load would read
/// it, and one the load would refuse (not finite, outside its range) is written as its default instead
/// and listed in `replaced`. Without them a float that is not finite is written as null.
std::string writeRecord(const TypeInfo& type, const void* record, const void* defaults = nullptr,
                        void* scratch = nullptr, const std::vector<ExtraMember>* extra = nullptr,
                        std::vector<SkippedMember>* replaced = nullptr);
/// Reads members by name into `record`: unknown members are skipped, missing ones keep the record's
/// values. Returns a message when the text is not JSON, not an object, or a member has the wrong type
/// (the record may then be partly overwritten; read into a fresh one).
std::optional<std::string> readRecord(const TypeInfo& type, void* record, std::string_view text);

/// Reads members by name into `record`, each on its own: missing ones keep the record's values, and a
/// member that cannot be read (wrong type, outside its range) takes its value from `defaults` and is
/// listed in `skipped`. Members the record does not declare go to `extra` as they came (when given).
/// Returns a message only when the text is not JSON or not an object.
std::optional<std::string> readRecordMembers(const TypeInfo& type, void* record, const void* defaults,
                                             std::string_view text, std::vector<SkippedMember>& skipped,
                                             std::vector<ExtraMember>* extra = nullptr);

/// The members of a JSON object's text in their order, each value's text as it stands (whitespace
/// around it left out); a name given twice keeps its first place and its last value, as parsing does.
/// The text must already have parsed as a JSON object.
std::vector<ExtraMember> objectMembers(std::string_view text);

template <class T>
std::string toJson(const T& record) {
    const T defaults{};
    return writeRecord(typeOf<T>(), &record, &defaults);
}
/// toJson() that never writes what fromJsonMembers() would refuse, plus members kept as they came.
template <class T>
std::string toCheckedJson(const T& record, const std::vector<ExtraMember>& extra,
                          std::vector<SkippedMember>& replaced) {
    const T defaults{};
    T scratch{};
    return writeRecord(typeOf<T>(), &record, &defaults, &scratch, &extra, &replaced);
}
template <class T>
std::optional<std::string> fromJsonMembers(std::string_view text, T& record,
                                           std::vector<SkippedMember>& skipped,
                                           std::vector<ExtraMember>* extra = nullptr) {
    const T defaults{};
    return readRecordMembers(typeOf<T>(), &record, &defaults, text, skipped, extra);
}
template <class T>
std::optional<std::string> fromJson(std::string_view text, T& record) {
    return readRecord(typeOf<T>(), &record, text);
}

} // namespace engine
