/*
 * Looks up reflected types, moves their field values between JSON and live objects, and turns
 * refused values into readable messages. Registered TypeInfo pointers sit in one process-wide
 * registry, and the group functions walk a type's base chain to find its fields and the address
 * each one belongs to. A read passes a ReadContext down through the codecs; it carries the current
 * field path, the error text and a queue of reference fixups. References given as {"ref": ...} are
 * only queued during the read, so runDeferred must be called once the objects they name exist.
 */
#include "engine/scene/TypeInfo.h"

#include "engine/core/Format.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>

namespace engine {
namespace {

// Holds pointers, not copies, so a registered TypeInfo must outlive its use through the registry.
// `ordered` keeps registration order, which the maps lose.
struct Registry {
    std::vector<const TypeInfo*> ordered;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, const TypeInfo*, std::less<>> byName;
    std::map<std::type_index, const TypeInfo*> byType;
    std::map<std::type_index, EnumInfo> enums;
};

Registry& registry() {
    // A function-local static is built on first call, so types can register from other static
    // initialisers whatever order those run in.
    static Registry r;
    return r;
}

// A component's owner pointer must be a Component* passed as void*, because it is cast straight
// back before `self` finds the part belonging to `declaredBy`. Groups and static states already
// pass their own address, so it goes through unchanged.
void* ownerFor(const TypeInfo& declaredBy, void* owner) {
    return declaredBy.kind() == TypeInfo::Kind::Component ? declaredBy.self(static_cast<Component*>(owner))
                                                          : owner;
}

} // namespace

namespace {
// Whole bounds print without decimals, so 1.0 gives "1". The 1e15 limit keeps the cast to long
// long in range and sends infinities to the other branch.
std::string boundText(double d) {
    return d == std::floor(d) && std::fabs(d) < 1e15 ? std::to_string(static_cast<long long>(d))
                                                     : formatShortest(static_cast<float>(d));
}
} // namespace

// An unbounded side is left out of the text: lo 0 with no upper bound gives "0 or more", or "more
// than 0" when aboveLo is set. With bounds 0 and 1 and aboveLo the result is "more than 0 to 1".
std::string FieldRange::text() const {
    if (hi == HUGE_VAL) return aboveLo ? "more than " + boundText(lo) : boundText(lo) + " or more";
    if (lo == -HUGE_VAL) return boundText(hi) + " or less";
    return (aboveLo ? "more than " : "") + boundText(lo) + " to " + boundText(hi);
}

// Replaces any earlier error, so an outer caller can swap a codec's message for a clearer one. The
// constant false lets callers write `return ctx.fail(...)`.
bool ReadContext::fail(std::string_view message) {
    error = fieldPath.empty() ? std::string(message) : fieldPath + ": " + std::string(message);
    return false;
}

bool ReadContext::runDeferred() {
    // The queue is moved out first because a fixup receives this same context and may push to
    // `deferred`, which would otherwise invalidate the loop. Fixups added that way stay queued for
    // a later call, and after a failure the remaining ones are dropped.
    auto fixups = std::move(deferred);
    deferred.clear();
    for (auto& f : fixups)
        if (!f(*this)) return false;
    return true;
}

std::unique_ptr<Component> TypeInfo::create() const {
    return m_factory ? m_factory() : nullptr;
}

// Types are compared by address, so this relies on one TypeInfo object per C++ type. A type counts
// as being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        if (t == &other) return true;
    return false;
}

// Searches from the derived type towards the base, so a derived field hides a base field of the
// same name. `declaredBy` is written only on success; callers need it to turn the owner into the
// right address. The returned pointer refers into m_fields and is invalid once that vector grows.
const FieldInfo* TypeInfo::findField(std::string_view name, const TypeInfo** declaredBy) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const FieldInfo& f : t->m_fields)
            if (f.name == name) {
                if (declaredBy) *declaredBy = t;
                return &f;
            }
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view name, const TypeInfo** declaredBy) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const MethodInfo& m : t->m_methods)
            if (m.name == name) {
                if (declaredBy) *declaredBy = t;
                return &m;
            }
    return nullptr;
}

std::vector<std::pair<const TypeInfo*, const FieldInfo*>> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front reverses the walk, so the root base comes first. In writeGroup a
    // derived field therefore overwrites a base field with the same name.
    for (const TypeInfo* t = this; t; t = t->m_base)
        chain.insert(chain.begin(), t);
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
    for (const TypeInfo* t : chain)
        for (const FieldInfo& f : t->m_fields)
            out.emplace_back(t, &f);
    return out;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) {
    auto& r = registry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

void TypeRegistry::add(const TypeInfo& type) {
    auto& r = registry();
    r.ordered.push_back(&type);
    // Registering a name again replaces the earlier entry, while emplace below keeps the first
    // entry for a C++ type.
    r.byName[type.name()] = &type;
    r.byType.emplace(type.cppType(), &type);
}

std::vector<const TypeInfo*> TypeRegistry::staticStates() {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : registry().ordered)
        if (t->kind() == TypeInfo::Kind::Static && t->m_dumpStatic) out.push_back(t);
    return out;
}

// Members absent from the JSON keep their current values. A failure stops at once: members already
// read stay changed, and ctx.fieldPath is left at the failing member.
bool readGroup(const TypeInfo& type, void* owner, const nlohmann::json& value, ReadContext& ctx,
               bool skipUnknown) {
    if (!value.is_object()) return ctx.fail("expected an object");
    std::string base = ctx.fieldPath;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const TypeInfo* declaredBy = nullptr;
        const FieldInfo* f = type.findField(it.key(), &declaredBy);
        // Rebuilt from `base` each time, so nothing left by the previous member leaks in: base
        // "Light" and key "Color" give "Light.Color".
        ctx.fieldPath = base.empty() ? it.key() : base + "." + it.key();
        if (!f) {
            if (skipUnknown) continue;
            return ctx.fail("unknown field");
        }
        if (!f->read(ownerFor(*declaredBy, owner), it.value(), ctx)) return false;
    }
    // Restored before the check so that its errors name the group rather than the last member
    // read. Only this type's own m_check runs, not those of its bases.
    ctx.fieldPath = base;
    return !type.m_check || type.m_check(ownerFor(type, owner), ctx);
}

nlohmann::json writeGroup(const TypeInfo& type, const void* owner, const WriteContext& ctx) {
    nlohmann::json out = nlohmann::json::object();
    for (auto [declaredBy, f] : type.allFields())
        out[f->name] = f->write(ownerFor(*declaredBy, const_cast<void*>(owner)), ctx);
    return out;
}

void copyGroup(const TypeInfo& type, void* dst, const void* src, const CopyContext& ctx) {
    // The const_cast is needed because ownerFor takes a plain void*; the source still reaches
    // `copy` as const.
    for (auto [declaredBy, f] : type.allFields())
        f->copy(ownerFor(*declaredBy, dst), ownerFor(*declaredBy, const_cast<void*>(src)), ctx);
}

// For "A.B", finds A in `type`, moves to A's group type and address, then finds B there.
// `leafOwner` must not be null and is written only on success. A middle segment that is not a
// nested group gives nullptr.
const FieldInfo* resolveFieldPath(const TypeInfo& type, void* owner, std::string_view path,
                                  void** leafOwner) {
    const TypeInfo* at = &type;
    void* obj = owner;
    while (true) {
        size_t dot = path.find('.');
        // Without a dot, `dot` is npos and substr returns the whole remaining path, which is the
        // last segment.
        std::string_view part = path.substr(0, dot);
        const TypeInfo* declaredBy = nullptr;
        const FieldInfo* f = at->findField(part, &declaredBy);
        if (!f) return nullptr;
        void* fieldOwner = ownerFor(*declaredBy, obj);
        if (dot == std::string_view::npos) {
            *leafOwner = fieldOwner;
            return f;
        }
        if (!f->group || !f->groupAddress) return nullptr;
        obj = f->groupAddress(fieldOwner);
        at = f->group;
        path.remove_prefix(dot + 1);
    }
}

bool Codec<Color>::read(const nlohmann::json& v, Color& out, ReadContext& ctx) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned value = 0;
            auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
            // from_chars stops at the first character that is not a hex digit, so the end pointer
            // must be checked too: "#12345G" is refused here.
            if (ec == std::errc() && p == s.data() + s.size()) {
                // Six digits get an opaque alpha byte, so both lengths unpack alike: "#FF8000"
                // becomes 0xFF8000FF, giving 1, 128/255, 0 and 1.
                if (s.size() == 7) value = (value << 8) | 0xffu;
                out = Color(((value >> 24) & 255) / 255.0f, ((value >> 16) & 255) / 255.0f,
                            ((value >> 8) & 255) / 255.0f, (value & 255) / 255.0f);
                return true;
            }
        }
        return ctx.fail("expected a colour: [r, g, b, a] or \"#RRGGBB\"");
    }
    // Alpha starts at 1, so a colour is opaque unless the read overwrites it.
    float f[4] = {0, 0, 0, 1};
    if (!detail::readFloats<4>(v, f, ctx, 3))
        return ctx.fail("expected a colour: [r, g, b, a] or \"#RRGGBB\"");
    out = Color(f[0], f[1], f[2], f[3]);
    return true;
}

bool Codec<LayerMask>::read(const nlohmann::json& v, LayerMask& out, ReadContext& ctx) {
    if (v.is_number()) {
        // -1 is the usual way to write "every layer"; anything past 32 bits names layers that do not exist.
        long long x = 0;
        if (!detail::readInteger(v, INT32_MIN, static_cast<long long>(UINT32_MAX), x))
            return ctx.fail("layer mask out of range (32 bits)");
        // The cast wraps modulo 2^32, so -1 becomes 0xFFFFFFFF with every bit set.
        out.value = static_cast<std::uint32_t>(x);
        return true;
    }
    if (v.is_array()) {
        // Layer numbers become bits: [0, 3] gives 1 | 8 = 9. Repeated numbers change nothing and
        // an empty array gives 0. The 0 to 31 limit keeps the shift valid for 32 bits.
        std::uint32_t mask = 0;
        for (const auto& e : v) {
            long long layer = 0;
            if (!detail::readInteger(e, 0, 31, layer)) return ctx.fail("expected layer numbers 0 to 31");
            mask |= 1u << layer;
        }
        out.value = mask;
        return true;
    }
    return ctx.fail("expected a layer mask (an integer, or an array of layer numbers)");
}

namespace detail {

std::optional<std::string> rangeProblem(const FieldRange& range, bool isFloat, const nlohmann::json& value) {
    FieldRange bounds = range;
    if (isFloat) {
        // Bounds are narrowed like the value. As a float, 0.1 is slightly more than the double
        // 0.1, so a field with an upper bound of 0.1 would otherwise refuse 0.1 itself.
        bounds.lo = static_cast<float>(range.lo);
        bounds.hi = static_cast<float>(range.hi);
    }
    auto outside = [&](const nlohmann::json& number) {
        double x = number.get<double>();
        // Numbers beyond the float range stay double, since narrowing them is not a defined
        // conversion.
        if (isFloat && std::fabs(x) <= std::numeric_limits<float>::max()) x = static_cast<float>(x);
        return !bounds.contains(x);
    };
    const std::string within = " is out of range (" + range.text() + ")";
    if (value.is_number()) return outside(value) ? std::optional(value.dump() + within) : std::nullopt;
    // Reports the first offender, counting from 1: [0.5, 2] against 0 to 1 gives "number 2: 2 is
    // out of range (0 to 1)". Elements that are not numbers are passed over here.
    if (value.is_array())
        for (size_t i = 0; i < value.size(); ++i)
            if (value[i].is_number() && outside(value[i]))
                return "number " + std::to_string(i + 1) + ": " + value[i].dump() + within;
    return std::nullopt;
}

const EnumInfo* findEnum(std::type_index type) {
    auto& e = registry().enums;
    auto it = e.find(type);
    // Map nodes do not move, so the pointer stays valid while other enums are added.
    return it == e.end() ? nullptr : &it->second;
}

void addEnum(std::type_index type, EnumInfo info) {
    registry().enums[type] = std::move(info);
}

nlohmann::json floatJson(float f) {
    // JSON has no infinity or NaN, so these are written as null.
    if (!std::isfinite(f)) return nullptr;
    // Through the shortest decimal text, so the double that JSON prints is "0.43", not 0.4300000071525574.
    return std::strtod(formatShortest(f).c_str(), nullptr);
}

bool readFloat(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // 1e39 would become infinity, which no field can use and no record can store.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(d);
    return true;
}

// Meant for a value already refused by readFloat: it does not test the limits again, so it would
// call any number out of range.
std::string floatProblem(const nlohmann::json& v) {
    if (!v.is_number()) return "expected a number";
    const std::string max = formatShortest(std::numeric_limits<float>::max());
    return v.dump() + " is out of range (a 32-bit float: -" + max + " to " + max + ")";
}

std::string integerProblem(const nlohmann::json& v, long long lo, long long hi) {
    const bool whole = v.is_number_integer() || v.is_number_unsigned() ||
                       (v.is_number_float() && v.get<double>() == std::floor(v.get<double>()));
    if (!whole) return "expected an integer";
    return v.dump() + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
}

bool readInteger(const nlohmann::json& v, long long lo, long long hi, long long& out) {
    long long x = 0;
    // Unsigned must be tested first, because is_number_integer is also true for unsigned values
    // and reading one above LLONG_MAX as long long would wrap.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(LLONG_MAX)) return false;
        x = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        x = v.get<long long>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole doubles below 2^53 convert exactly; anything larger (or infinite) would not convert.
        if (!(std::fabs(d) < 9007199254740992.0) || d != std::floor(d)) return false;
        x = static_cast<long long>(d);
    } else {
        return false;
    }
    if (x < lo || x > hi) return false;
    out = x;
    return true;
}

// A null result means ctx.error is set, with the field path put in front of the store's message.
std::shared_ptr<Asset> loadAsset(ReadContext& ctx, std::type_index type, const std::string& path) {
    if (!ctx.assets) {
        ctx.fail("assets cannot be named here");
        return nullptr;
    }
    std::string error;
    auto asset = ctx.assets->load(type, path, error);
    if (!asset) ctx.fail(error);
    return asset;
}

// Null and template paths are assigned during this call; a {"ref": ...} object is checked now but
// assigned by a queued fixup. `assign` may thus run after this returns, so whatever it writes to
// must live until runDeferred. A null componentType means the field refers to a GameObject.
bool readReference(const nlohmann::json& v, ReadContext& ctx, const TypeInfo* componentType,
                   std::function<void(Object*)> assign) {
    if (v.is_null()) {
        assign(nullptr);
        return true;
    }
    if (v.is_string()) {
        // A template path: the reference is to the template's top object (or its component).
        if (!ctx.assets) return ctx.fail("templates cannot be named here");
        std::string error;
        GameObject* top = ctx.assets->loadTemplate(v.get<std::string>(), error);
        if (!top) return ctx.fail(error);
        if (!componentType) {
            assign(top);
            return true;
        }
        Component* c = top->getComponent(*componentType);
        if (!c) return ctx.fail("template '" + v.get<std::string>() + "' has no " + componentType->name());
        assign(c);
        return true;
    }
    if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string())
        return ctx.fail("expected a reference {\"ref\": \"path\"}, a template path or null");
    std::string path = v["ref"].get<std::string>();
    // "component" can narrow the field's type to a derived one, but isA refuses an unrelated type.
    const TypeInfo* wanted = componentType;
    if (v.contains("component")) {
        if (!componentType) return ctx.fail("an object reference takes no \"component\"");
        if (!v["component"].is_string()) return ctx.fail("\"component\" must be a type name");
        wanted = TypeRegistry::find(v["component"].get<std::string>());
        if (!wanted || wanted->kind() != TypeInfo::Kind::Component)
            return ctx.fail("unknown component type '" + v["component"].get<std::string>() + "'");
        if (componentType && !wanted->isA(*componentType))
            return ctx.fail(wanted->name() + " is not a " + componentType->name());
    }
    if (!ctx.resolvePath) return ctx.fail("references cannot be resolved here");
    // The path is saved as text now, because ctx.fieldPath will have moved on by the time the
    // fixup runs.
    std::string where = ctx.location.empty() ? ctx.fieldPath : ctx.location + ": " + ctx.fieldPath;
    // Captures by value, since the locals are gone when this runs. The context arrives as a
    // parameter, and its resolvePath must still be set then.
    ctx.deferred.push_back([path, wanted, where, assign](ReadContext& c) {
        GameObject* obj = c.resolvePath(path);
        c.fieldPath = where;
        if (!obj) return c.fail("no object at '" + path + "'");
        if (!wanted) {
            assign(obj);
            return true;
        }
        Component* comp = obj->getComponent(*wanted);
        if (!comp) return c.fail("'" + path + "' has no " + wanted->name());
        assign(comp);
        return true;
    });
    return true;
}

nlohmann::json writeAsset(const Asset* asset) {
    if (!asset) return nullptr;
    // An asset without a path is written by its name instead.
    return asset->path().empty() ? asset->name() : asset->path();
}

} // namespace detail
} // namespace engine
