#include "engine/scene/RecordJson.h"

namespace engine {
namespace {

void writeInto(std::string& out, const TypeInfo& type, const void* record, const WriteContext& ctx) {
    out += '{';
    bool first = true;
    for (auto [declaredBy, f] : type.allFields()) {
        if (!first) out += ',';
        first = false;
        out += nlohmann::json(f->name).dump();
        out += ':';
        void* owner = const_cast<void*>(record);
        if (f->group && f->groupAddress)
            writeInto(out, *f->group, f->groupAddress(owner), ctx); // nested records keep their order too
        else
            out += f->write(owner, ctx).dump();
    }
    out += '}';
}

} // namespace

std::string writeRecord(const TypeInfo& type, const void* record) {
    WriteContext ctx;
    ctx.reference = [](const Object*) { return nlohmann::json(); };
    std::string out;
    writeInto(out, type, record, ctx);
    return out;
}

std::optional<std::string> readRecord(const TypeInfo& type, void* record, std::string_view text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return std::string("not valid JSON");
    if (!doc.is_object()) return std::string("expected a JSON object");
    ReadContext ctx;
    if (!readGroup(type, record, doc, ctx, true)) return ctx.error;
    return std::nullopt;
}

} // namespace engine
