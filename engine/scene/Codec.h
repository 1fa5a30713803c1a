#pragma once
// How each C++ field type reads from JSON, writes to JSON and copies. Used by TypeBuilder.
#include "engine/core/Format.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeInfo.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Asset;
class GameObject;
class Component;

/// A 32-bit set of layers: bit n is layer n.
struct LayerMask {
    std::uint32_t value = 0xffffffffu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t v) : value(v) {}
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

/// Names of an enum's values, registered with `registerEnum`.
struct EnumInfo {
    std::vector<std::pair<std::string, long long>> values;
    /// Bit flags: a number may combine the values' bits.
    bool flags = false;
};
namespace detail {
const EnumInfo* findEnum(std::type_index type);
void addEnum(std::type_index type, EnumInfo info);
/// A float as a JSON number whose text is its shortest round-trip form.
nlohmann::json floatJson(float f);
/// A JSON number that fits a finite 32-bit float; false (and `out` untouched) for anything else.
bool readFloat(const nlohmann::json& v, float& out);
/// Why readFloat() refuses `v`: "expected a number", or for a number past a 32-bit float's range
/// "1e+39 is out of range (a 32-bit float: -3.4028235e+38 to 3.4028235e+38)".
std::string floatProblem(const nlohmann::json& v);
/// Why an integer reader refuses `v` for the range `lo` to `hi`: "expected an integer" (a fraction, not a
/// number) or "4294967296 is out of range (-2147483648 to 2147483647)".
std::string integerProblem(const nlohmann::json& v, long long lo, long long hi);
/// A whole JSON number (an integer, or a float with no fraction) from `lo` to `hi`; false (and `out`
/// untouched) for anything else, including integers beyond 64 bits.
bool readInteger(const nlohmann::json& v, long long lo, long long hi, long long& out);
/// Loads an asset by path through ctx.assets; sets ctx.error on failure.
std::shared_ptr<Asset> loadAsset(ReadContext& ctx, std::type_index type, const std::string& path);
/// Reads a reference ({"ref": path, "component": Type}, or a template path for objects) into `slot`
/// once the file's objects exist.
bool readReference(const nlohmann::json& v, ReadContext& ctx, const TypeInfo* componentType,
                   std::function<void(Object*)> assign);
nlohmann::json writeAsset(const Asset* asset);
} // namespace detail

template <class E>
void registerEnum(std::initializer_list<std::pair<const char*, E>> values) {
    EnumInfo info;
    for (auto& [name, v] : values)
        info.values.emplace_back(name, static_cast<long long>(v));
    detail::addEnum(typeid(E), std::move(info));
}

/// Like registerEnum, for an enum of bit flags: numbers may combine the values' bits.
template <class E>
void registerFlags(std::initializer_list<std::pair<const char*, E>> values) {
    EnumInfo info;
    info.flags = true;
    for (auto& [name, v] : values)
        info.values.emplace_back(name, static_cast<long long>(v));
    detail::addEnum(typeid(E), std::move(info));
}

template <class T>
struct Codec; // specialised below

template <class T>
concept HasReflect = requires {
    &T::reflect;
};

template <class T>
concept IsHandle = requires {
    typename T::HandleTarget;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <>
struct Codec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static bool read(const nlohmann::json& v, bool& out, ReadContext& ctx) {
        if (!v.is_boolean()) return ctx.fail("expected true or false");
        out = v.get<bool>();
        return true;
    }
    static nlohmann::json write(const bool& v, const WriteContext&) { return v; }
    static void copy(bool& d, const bool& s, const CopyContext&) { d = s; }
};

template <>
struct Codec<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static bool read(const nlohmann::json& v, int& out, ReadContext& ctx) {
        long long x = 0;
        if (detail::readInteger(v, INT32_MIN, INT32_MAX, x)) {
            out = static_cast<int>(x);
            return true;
        }
        return ctx.fail(detail::integerProblem(v, INT32_MIN, INT32_MAX));
    }
    static nlohmann::json write(const int& v, const WriteContext&) { return v; }
    static void copy(int& d, const int& s, const CopyContext&) { d = s; }
};

template <>
struct Codec<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static bool read(const nlohmann::json& v, float& out, ReadContext& ctx) {
        if (!detail::readFloat(v, out)) return ctx.fail(detail::floatProblem(v));
        return true;
    }
    static nlohmann::json write(const float& v, const WriteContext&) { return detail::floatJson(v); }
    static void copy(float& d, const float& s, const CopyContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static bool read(const nlohmann::json& v, std::string& out, ReadContext& ctx) {
        if (!v.is_string()) return ctx.fail("expected a string");
        out = v.get<std::string>();
        return true;
    }
    static nlohmann::json write(const std::string& v, const WriteContext&) { return v; }
    static void copy(std::string& d, const std::string& s, const CopyContext&) { d = s; }
};

namespace detail {
template <int N>
bool readFloats(const nlohmann::json& v, float* out, ReadContext& ctx, int minCount = N) {
    static const char* const kMessages[] = {"", "", "expected an array of 2 numbers",
                                            "expected an array of 3 numbers",
                                            "expected an array of 4 numbers"};
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || static_cast<int>(v.size()) > N)
        return ctx.fail(minCount == N ? kMessages[N] : "expected an array of 3 or 4 numbers");
    for (size_t i = 0; i < v.size(); ++i) {
        if (readFloat(v[i], out[i])) continue;
        // A number past the float range is a range error at its place, not a malformed array.
        if (!v[i].is_number()) return ctx.fail(kMessages[N]);
        return ctx.fail("number " + std::to_string(i + 1) + ": " + floatProblem(v[i]));
    }
    return true;
}
} // namespace detail

template <int N>
struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr FieldKind kind = N == 2   ? FieldKind::Vector2
                                      : N == 3 ? FieldKind::Vector3
                                               : FieldKind::Vector4;
    static bool read(const nlohmann::json& v, V& out, ReadContext& ctx) {
        float f[N];
        if (!detail::readFloats<N>(v, f, ctx)) return false;
        for (int i = 0; i < N; ++i)
            out[i] = f[i];
        return true;
    }
    static nlohmann::json write(const V& v, const WriteContext&) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i)
            a.push_back(detail::floatJson(v[i]));
        return a;
    }
    static void copy(V& d, const V& s, const CopyContext&) { d = s; }
};
template <>
struct Codec<Vector2> : VecCodec<2> {};
template <>
struct Codec<Vector3> : VecCodec<3> {};
template <>
struct Codec<Vector4> : VecCodec<4> {};

/// Quaternions are written x, y, z, w.
template <>
struct Codec<Quaternion> {
    static constexpr FieldKind kind = FieldKind::Quaternion;
    static bool read(const nlohmann::json& v, Quaternion& out, ReadContext& ctx) {
        float f[4];
        if (!detail::readFloats<4>(v, f, ctx)) return false;
        out = math::normalize(math::quat(f[0], f[1], f[2], f[3]));
        return true;
    }
    static nlohmann::json write(const Quaternion& q, const WriteContext&) {
        return {detail::floatJson(q.x), detail::floatJson(q.y), detail::floatJson(q.z),
                detail::floatJson(q.w)};
    }
    static void copy(Quaternion& d, const Quaternion& s, const CopyContext&) { d = s; }
};

/// Colours: [r, g, b] or [r, g, b, a] (0 to 1), or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static bool read(const nlohmann::json& v, Color& out, ReadContext& ctx);
    static nlohmann::json write(const Color& c, const WriteContext&) {
        return {detail::floatJson(c.r), detail::floatJson(c.g), detail::floatJson(c.b),
                detail::floatJson(c.a)};
    }
    static void copy(Color& d, const Color& s, const CopyContext&) { d = s; }
};

/// Layer masks: an integer bit mask, or an array of layer numbers.
template <>
struct Codec<LayerMask> {
    static constexpr FieldKind kind = FieldKind::LayerMask;
    static bool read(const nlohmann::json& v, LayerMask& out, ReadContext& ctx);
    static nlohmann::json write(const LayerMask& m, const WriteContext&) { return m.value; }
    static void copy(LayerMask& d, const LayerMask& s, const CopyContext&) { d = s; }
};

/// Enums: a registered name, or the number.
template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static bool read(const nlohmann::json& v, E& out, ReadContext& ctx) {
        const EnumInfo* info = detail::findEnum(typeid(E));
        if (v.is_number()) {
            // Only the numbers of the enum's own values: anything else would be a value no code handles.
            long long x = 0, bits = 0;
            if (info && detail::readInteger(v, LLONG_MIN, LLONG_MAX, x)) {
                for (auto& [name, value] : info->values) {
                    bits |= value;
                    if (value == x) {
                        out = static_cast<E>(x);
                        return true;
                    }
                }
                if (info->flags && x >= 0 && (x & ~bits) == 0) {
                    out = static_cast<E>(x);
                    return true;
                }
            }
        }
        if (v.is_string() && info)
            for (auto& [name, value] : info->values)
                if (name == v.get<std::string>()) {
                    out = static_cast<E>(value);
                    return true;
                }
        std::string names;
        if (info)
            for (auto& [name, value] : info->values)
                names += (names.empty() ? "" : ", ") + name;
        return ctx.fail("expected one of: " + names);
    }
    static nlohmann::json write(const E& e, const WriteContext&) {
        if (const EnumInfo* info = detail::findEnum(typeid(E)))
            for (auto& [name, value] : info->values)
                if (value == static_cast<long long>(e)) return name;
        return static_cast<long long>(e);
    }
    static void copy(E& d, const E& s, const CopyContext&) { d = s; }
};

/// References to objects and components: remapped when a hierarchy is copied.
template <class H>
requires IsHandle<H>
struct Codec<H> {
    using T = typename H::HandleTarget;
    static constexpr FieldKind kind =
        std::is_same_v<T, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
    static bool read(const nlohmann::json& v, H& out, ReadContext& ctx) {
        const TypeInfo* ct = nullptr;
        if constexpr (!std::is_same_v<T, GameObject>) ct = &typeOf<T>();
        H* slot = &out;
        return detail::readReference(v, ctx, ct, [slot](Object* o) { *slot = H(dynamic_cast<T*>(o)); });
    }
    static nlohmann::json write(const H& h, const WriteContext& ctx) {
        return h ? ctx.reference(static_cast<const Object*>(h.get())) : nlohmann::json();
    }
    static void copy(H& d, const H& s, const CopyContext& ctx) {
        T* src = s.get();
        d = H(src ? dynamic_cast<T*>(ctx.remap(src)) : nullptr);
    }
};

/// Shared assets (materials, meshes, textures, clips): a path below assets/ or "builtin:NAME".
template <class P>
requires IsSharedPtr<P>::value struct Codec<P> {
    using A = typename IsSharedPtr<P>::Element;
    static constexpr FieldKind kind = FieldKind::AssetRef;
    static bool read(const nlohmann::json& v, P& out, ReadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!v.is_string()) return ctx.fail("expected an asset path");
        auto asset = detail::loadAsset(ctx, typeid(A), v.get<std::string>());
        if (!asset) return false;
        out = std::static_pointer_cast<A>(asset);
        return true;
    }
    static nlohmann::json write(const P& p, const WriteContext&) {
        return detail::writeAsset(static_cast<const Asset*>(p.get()));
    }
    static void copy(P& d, const P& s, const CopyContext&) { d = s; }
};

template <class V>
requires IsVector<V>::value struct Codec<V> {
    using E = typename IsVector<V>::Element;
    static constexpr FieldKind kind = FieldKind::List;
    static bool read(const nlohmann::json& v, V& out, ReadContext& ctx) {
        if (!v.is_array()) return ctx.fail("expected an array");
        // Element slots must not move while their reference fixups are pending.
        out.clear();
        out.resize(v.size());
        std::string base = ctx.fieldPath;
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.fieldPath = base + "[" + std::to_string(i) + "]";
            if (!Codec<E>::read(v[i], out[i], ctx)) return false;
        }
        ctx.fieldPath = base;
        return true;
    }
    static nlohmann::json write(const V& v, const WriteContext& ctx) {
        nlohmann::json a = nlohmann::json::array();
        for (const E& e : v)
            a.push_back(Codec<E>::write(e, ctx));
        return a;
    }
    static void copy(V& d, const V& s, const CopyContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            Codec<E>::copy(d[i], s[i], ctx);
    }
};

/// Lists of bools, which std::vector packs into bits: no element is a bool to hand to Codec<bool>.
template <>
struct Codec<std::vector<bool>> {
    static constexpr FieldKind kind = FieldKind::List;
    static bool read(const nlohmann::json& v, std::vector<bool>& out, ReadContext& ctx) {
        if (!v.is_array()) return ctx.fail("expected an array");
        out.clear();
        for (const auto& e : v) {
            if (!e.is_boolean()) return ctx.fail("expected an array of true or false");
            out.push_back(e.get<bool>());
        }
        return true;
    }
    static nlohmann::json write(const std::vector<bool>& v, const WriteContext&) {
        nlohmann::json a = nlohmann::json::array();
        for (bool b : v)
            a.push_back(b);
        return a;
    }
    static void copy(std::vector<bool>& d, const std::vector<bool>& s, const CopyContext&) { d = s; }
};

/// Nested setting groups and records: a struct with its own static reflect().
template <class G>
requires HasReflect<G> &&(!std::is_base_of_v<Component, G>)struct Codec<G> {
    static constexpr FieldKind kind = FieldKind::Group;
    static bool read(const nlohmann::json& v, G& out, ReadContext& ctx) {
        return readGroup(typeOf<G>(), &out, v, ctx, false);
    }
    static nlohmann::json write(const G& g, const WriteContext& ctx) {
        return writeGroup(typeOf<G>(), &g, ctx);
    }
    static void copy(G& d, const G& s, const CopyContext& ctx) { copyGroup(typeOf<G>(), &d, &s, ctx); }
};

} // namespace engine
