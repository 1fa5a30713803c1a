/*
 * Turns records into compact JSON text and back, driven by the fields their TypeInfo lists. The
 * writer appends straight to a string, which keeps declaration order. Reading parses the whole
 * text first, then either fails as a whole or takes members one by one and falls back to defaults.
 * A small scanner goes over the raw text again to recover undeclared members with their order and
 * exact text, which the parsed document does not keep, and the writer can append them after the
 * declared ones.
 */
#include "engine/scene/RecordJson.h"

#include "engine/core/JsonLimits.h"

#include <unordered_map>

namespace engine {
namespace {

// Calls itself for nested groups, moving record, defaults and scratch to the same group together.
// Defaults and scratch may each be null, which turns off the steps that need them.
void writeInto(std::string& out, const TypeInfo& type, const void* record, const void* defaults,
               void* scratch, std::vector<SkippedMember>* replaced, const WriteContext& ctx) {
    out += '{';
    bool first = true;
    for (auto [declaredBy, f] : type.allFields()) {
        void* owner = const_cast<void*>(record);
        void* fallback = const_cast<void*>(defaults);
        // Both sides are compared as the JSON they would produce, not as raw memory. Groups are
        // not left out here; their own members are tested one by one in the nested call.
        if (f->omitWhenDefault && fallback && !f->group && f->write(owner, ctx) == f->write(fallback, ctx))
            continue;
        if (!first) out += ',';
        first = false;
        out += nlohmann::json(f->name).dump();
        out += ':';
        if (f->group && f->groupAddress) {
            // Nested records keep their order too.
            writeInto(out, *f->group, f->groupAddress(owner), fallback ? f->groupAddress(fallback) : nullptr,
                      scratch ? f->groupAddress(scratch) : nullptr, replaced, ctx);
            continue;
        }
        nlohmann::json value = f->write(owner, ctx);
        // Scratch only shows whether the read succeeds; its contents are not used afterwards.
        // toJson() passes defaults without scratch, so it takes the null check below instead.
        if (fallback && scratch) {
            // What the reader would refuse (a number past its range, infinity) is stored as the default.
            ReadContext check;
            if (!f->read(scratch, value, check)) {
                if (replaced) replaced->push_back({f->name, check.error});
                value = f->write(fallback, ctx);
            }
        } else if (value.is_null() && fallback && f->kind == FieldKind::Float) {
            // A stored null where a number belongs would make the whole text unreadable to older readers.
            value = f->write(fallback, ctx);
        }
        out += value.dump();
    }
    out += '}';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipSpace(std::string_view t, size_t i) {
    while (i < t.size() && isSpace(t[i]))
        ++i;
    return i;
}

// `i` at an opening quote; returns the index past the closing one.
size_t skipString(std::string_view t, size_t i) {
    // A backslash also skips the character after it, so an escaped quote does not end the string.
    // An unterminated string can give an index past the end, so callers compare with size() before
    // they index.
    for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
    return i + 1;
}

// `i` at the start of a value; returns the index past it.
size_t skipValue(std::string_view t, size_t i) {
    if (i >= t.size()) return i;
    if (t[i] == '"') return skipString(t, i);
    if (t[i] == '{' || t[i] == '[') {
        // One counter serves both bracket kinds, because the text has already parsed and they must
        // match. Strings are jumped over whole, so brackets inside them do not count. For
        // {"a":[1]} the depth goes 1, 2, 1, 0 and the result is 9.
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '"') {
                i = skipString(t, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return i;
    }
    // Numbers, true, false and null have no closing mark of their own; they run up to a comma, a
    // closing bracket or whitespace.
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isSpace(t[i]))
        ++i;
    return i;
}

} // namespace

std::vector<ExtraMember> objectMembers(std::string_view t) {
    std::vector<ExtraMember> out;
    std::unordered_map<std::string, size_t> index; // name -> place in `out`
    size_t i = 0;
    if (t.starts_with("\xEF\xBB\xBF")) i = 3; // the parser skips a byte order mark too
    i = skipSpace(t, i);
    if (i >= t.size() || t[i] != '{') return out;
    i = skipSpace(t, i + 1);
    while (i < t.size() && t[i] == '"') {
        const size_t keyEnd = skipString(t, i);
        // The parser decodes escapes in the key, so two spellings of one name compare equal. With
        // exceptions off, a bad key comes back as a non-string and ends the scan.
        const nlohmann::json key = nlohmann::json::parse(t.substr(i, keyEnd - i), nullptr, false);
        if (!key.is_string()) break;
        const std::string name = key.get<std::string>();
        i = skipSpace(t, keyEnd);
        if (i >= t.size() || t[i] != ':') break;
        i = skipSpace(t, i + 1);
        const size_t valueEnd = skipValue(t, i);
        std::string text(t.substr(i, valueEnd - i));
        // A repeated name overwrites the text in its first slot: {"a":1,"b":2,"a":3} gives a with
        // 3, then b with 2.
        if (auto [at, added] = index.try_emplace(name, out.size()); added)
            out.push_back({name, std::move(text)});
        else
            out[at->second].text = std::move(text);
        i = skipSpace(t, valueEnd);
        if (i >= t.size() || t[i] != ',') break;
        i = skipSpace(t, i + 1);
    }
    return out;
}

std::string writeRecord(const TypeInfo& type, const void* record, const void* defaults, void* scratch,
                        const std::vector<ExtraMember>* extra, std::vector<SkippedMember>* replaced) {
    WriteContext ctx;
    // A plain record has no scene to name objects in, so the reference callback gives null.
    ctx.reference = [](const Object*) { return nlohmann::json(); };
    std::string out;
    writeInto(out, type, record, defaults, scratch, replaced, ctx);
    if (extra) {
        // Reopens the object by removing its closing brace. A length of 1 means only the opening
        // brace is left, so the first extra member then needs no comma.
        out.pop_back();
        for (const ExtraMember& m : *extra) {
            if (out.size() > 1) out += ',';
            // Invalid UTF-8 in a name is replaced instead of making dump() throw. The value is
            // appended unparsed, so it must already be valid JSON.
            out += nlohmann::json(m.name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            out += ':';
            out += m.text;
        }
        out += '}';
    }
    return out;
}

std::optional<std::string> readRecordMembers(const TypeInfo& type, void* record, const void* defaults,
                                             std::string_view text, std::vector<SkippedMember>& skipped,
                                             std::vector<ExtraMember>* extra) {
    nlohmann::json doc;
    std::string why;
    if (!parseJsonLimited(text, doc, why)) return why;
    if (!doc.is_object()) return std::string("expected a JSON object");
    CopyContext copy;
    // Copying a default back keeps object pointers as they are, since nothing is being cloned.
    copy.remap = [](Object* o) { return o; };
    // The parsed object iterates in key order, so `skipped` is sorted by name, not by place in the
    // text.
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
    // Cleared only after a successful parse, so a failed read leaves the caller's list as it was.
    if (extra) {
        extra->clear();
        for (ExtraMember& m : objectMembers(text))
            if (!type.findField(m.name)) extra->push_back(std::move(m));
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
