#include "engine/scene/RecordJson.h"

#include "engine/core/JsonLimits.h"

namespace engine {
namespace {

void writeInto(std::string& out, const TypeInfo& type, const void* record, const void* defaults,
               const WriteContext& ctx) {
    out += '{';
    bool first = true;
    for (auto [declaredBy, f] : type.allFields()) {
        void* owner = const_cast<void*>(record);
        void* fallback = const_cast<void*>(defaults);
        if (f->omitWhenDefault && fallback && !f->group && f->write(owner, ctx) == f->write(fallback, ctx))
            continue;
        if (!first) out += ',';
        first = false;
        out += nlohmann::json(f->name).dump();
        out += ':';
        if (f->group && f->groupAddress) {
            // Nested records keep their order too.
            writeInto(out, *f->group, f->groupAddress(owner), fallback ? f->groupAddress(fallback) : nullptr,
                      ctx);
        } else {
            nlohmann::json value = f->write(owner, ctx);
            // A stored null where a number belongs would make the whole text unreadable to older readers.
            if (value.is_null() && fallback && f->kind == FieldKind::Float) value = f->write(fallback, ctx);
            out += value.dump();
        }
    }
    out += '}';
}

} // namespace

std::string writeRecord(const TypeInfo& type, const void* record, const void* defaults) {
    WriteContext ctx;
    ctx.reference = [](const Object*) { return nlohmann::json(); };
    std::string out;
    writeInto(out, type, record, defaults, ctx);
    return out;
}

std::optional<std::string> readRecordMembers(const TypeInfo& type, void* record, const void* defaults,
                                             std::string_view text, std::vector<SkippedMember>& skipped) {
    nlohmann::json doc;
    std::string why;
    if (!parseJsonLimited(text, doc, why)) return why;
    if (!doc.is_object()) return std::string("expected a JSON object");
    CopyContext copy;
    copy.remap = [](Object* o) { return o; };
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const TypeInfo* declaredBy = nullptr;
        const FieldInfo* f = type.findField(it.key(), &declaredBy);
        if (!f) continue;
        ReadContext ctx;
        if (f->read(record, it.value(), ctx)) continue;
        // A nested group may be half read by now: put the whole member back to its default.
        f->copy(record, defaults, copy);
        skipped.push_back({it.key(), ctx.error});
    }
    return std::nullopt;
}

std::optional<std::string> readRecord(const TypeInfo& type, void* record, std::string_view text) {
    nlohmann::json doc;
    std::string why;
    if (!parseJsonLimited(text, doc, why)) return why;
    if (!doc.is_object()) return std::string("expected a JSON object");
    ReadContext ctx;
    if (!readGroup(type, record, doc, ctx, true)) return ctx.error;
    return std::nullopt;
}

} // namespace engine
