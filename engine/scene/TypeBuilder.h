#pragma once
// Building TypeInfo from a type's reflect(); include in the .cpp that defines a reflected type.
#include "engine/core/Assert.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {
template <class A>
struct ArgCodec {
    using V = std::remove_cvref_t<A>;
    static bool read(const nlohmann::json& j, V& out) {
        if constexpr (std::is_same_v<V, bool>) {
            if (j.is_boolean()) {
                out = j.get<bool>();
                return true;
            }
            if (j.is_number_integer()) {
                out = j.get<long long>() != 0;
                return true;
            }
            return false;
        } else if constexpr (std::is_same_v<V, int>) {
            long long v = 0;
            if (!readInteger(j, INT32_MIN, INT32_MAX, v)) return false;
            out = static_cast<int>(v);
            return true;
        } else if constexpr (std::is_same_v<V, float>) {
            return readFloat(j, out);
        } else if constexpr (std::is_same_v<V, std::string>) {
            if (!j.is_string()) return false;
            out = j.get<std::string>();
            return true;
        } else {
            static_assert(sizeof(V) == 0, "operations take bool, int, float or string arguments");
        }
    }
};

template <class Tuple, size_t... I>
bool readArgs(const nlohmann::json& args, Tuple& t, std::index_sequence<I...>) {
    // The fold reads left to right and stops at the first mismatch. The caller has already
    // compared the count, so args[I] exists; with no arguments the result is true.
    return (ArgCodec<std::tuple_element_t<I, Tuple>>::read(args[I], std::get<I>(t)) && ...);
}

template <class... A, class F>
MethodInfo makeMethod(const char* name, F call) {
    MethodInfo m;
    m.name = name;
    m.arity = static_cast<int>(sizeof...(A));
    m.invoke = [call, name = std::string(name)](void* owner,
                                                const nlohmann::json& args) -> std::optional<std::string> {
        nlohmann::json list = args.is_null() ? nlohmann::json::array() : args;
        if (!list.is_array()) list = nlohmann::json::array({list});
        if (list.size() != sizeof...(A))
            return name + ": expected " + std::to_string(sizeof...(A)) + " argument(s), got " +
                   std::to_string(list.size());
        std::tuple<std::remove_cvref_t<A>...> values;
        if (!readArgs(list, values, std::index_sequence_for<A...>{}))
            return name + ": argument of the wrong type";
        std::apply([&](auto&... v) { call(owner, v...); }, values);
        return std::nullopt;
    };
    return m;
}

template <class T>
const TypeInfo& buildType() {
    constexpr bool isComponent = std::is_base_of_v<Component, T>;
    TypeInfo::Kind kind =
        isComponent ? TypeInfo::Kind::Component
                    : (requires { T::kStaticState; } ? TypeInfo::Kind::Static : TypeInfo::Kind::Group);
    // Types live for the whole run.
    auto* info = new TypeInfo(T::kTypeName, typeid(T), kind);
    if constexpr (isComponent) {
        info->m_self = [](Component* c) -> void* { return static_cast<T*>(c); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info->m_factory = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeRegistry::add(*info);
    TypeBuilder<T> builder(*info);
    T::reflect(builder);
    return *info;
}
} // namespace detail

/// Declares the fields and operations of a reflected type, in T::reflect(TypeBuilder<T>&).
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    /// Inherits the base type's fields and operations (the base is reflected too).
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, C>);
        // Nothing is copied from the base; lookups follow this link when a name is not found in
        // the derived type.
        m_info.m_base = &typeOf<B>();
        return *this;
    }

    /// A data member.
    template <class M>
    TypeBuilder& field(const char* name, M C::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = Codec<M>::kind;
        f.read = [member](void* o, const nlohmann::json& v, ReadContext& ctx) {
            return Codec<M>::read(v, static_cast<C*>(o)->*member, ctx);
        };
        f.write = [member](const void* o, const WriteContext& ctx) {
            return Codec<M>::write(static_cast<const C*>(o)->*member, ctx);
        };
        f.copy = [member](void* d, const void* s, const CopyContext& ctx) {
            Codec<M>::copy(static_cast<C*>(d)->*member, static_cast<const C*>(s)->*member, ctx);
        };
        // A nested group also records its type and address, which lets resolveFieldPath() step
        // into it for a dotted path.
        if constexpr (Codec<M>::kind == FieldKind::Group) {
            f.group = &typeOf<M>();
            f.groupAddress = [member](void* o) -> void* { return &(static_cast<C*>(o)->*member); };
        }
        m_info.m_fields.push_back(std::move(f));
        return *this;
    }

    /// A static data member of a static state type.
    template <class M>
    TypeBuilder& field(const char* name, M* staticMember) {
        FieldInfo f;
        f.name = name;
        f.kind = Codec<M>::kind;
        f.read = [staticMember](void*, const nlohmann::json& v, ReadContext& ctx) {
            return Codec<M>::read(v, *staticMember, ctx);
        };
        f.write = [staticMember](const void*, const WriteContext& ctx) {
            return Codec<M>::write(*staticMember, ctx);
        };
        f.copy = [](void*, const void*, const CopyContext&) {};
        if constexpr (Codec<M>::kind == FieldKind::Group) {
            f.group = &typeOf<M>();
            f.groupAddress = [staticMember](void*) -> void* { return staticMember; };
        }
        m_info.m_fields.push_back(std::move(f));
        return *this;
    }

    /// A value read and written through accessors (Transform's pose).
    template <class M>
    TypeBuilder& property(const char* name, M (C::*get)() const, void (C::*set)(M)) {
        FieldInfo f;
        f.name = name;
        f.kind = Codec<M>::kind;
        f.read = [get, set](void* o, const nlohmann::json& v, ReadContext& ctx) {
            C* c = static_cast<C*>(o);
            M value = (c->*get)();
            if (!Codec<M>::read(v, value, ctx)) return false;
            (c->*set)(value);
            return true;
        };
        f.write = [get](const void* o, const WriteContext& ctx) {
            return Codec<M>::write((static_cast<const C*>(o)->*get)(), ctx);
        };
        f.copy = [get, set](void* d, const void* s, const CopyContext&) {
            (static_cast<C*>(d)->*set)((static_cast<const C*>(s)->*get)());
        };
        m_info.m_fields.push_back(std::move(f));
        return *this;
    }

    /// One member of every row of a table, read and written as a list of its own: the code keeps one struct
    /// a row while files and dumps keep a list a member. A list gives an empty table its rows; any other
    /// table must have as many rows as the list has entries (rows never move under a pending reference).
    template <class R, class M>
    TypeBuilder& column(const char* name, std::vector<R> C::*table, M R::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldKind::List;
        f.read = [table, member](void* o, const nlohmann::json& v, ReadContext& ctx) {
            std::vector<R>& rows = static_cast<C*>(o)->*table;
            if (!v.is_array()) return ctx.fail("expected an array");
            if (rows.empty())
                rows.resize(v.size());
            else if (rows.size() != v.size())
                return ctx.fail("expected " + std::to_string(rows.size()) +
                                " entries, as many as the other lists of its table");
            const std::string base = ctx.fieldPath;
            for (std::size_t i = 0; i < v.size(); ++i) {
                ctx.fieldPath = base + "[" + std::to_string(i) + "]";
                if (!Codec<M>::read(v[i], rows[i].*member, ctx)) return false;
            }
            ctx.fieldPath = base;
            return true;
        };
        f.write = [table, member](const void* o, const WriteContext& ctx) {
            nlohmann::json a = nlohmann::json::array();
            for (const R& row : static_cast<const C*>(o)->*table)
                a.push_back(Codec<M>::write(row.*member, ctx));
            return a;
        };
        f.copy = [table, member](void* d, const void* s, const CopyContext& ctx) {
            std::vector<R>& to = static_cast<C*>(d)->*table;
            const std::vector<R>& from = static_cast<const C*>(s)->*table;
            to.resize(from.size());
            for (std::size_t i = 0; i < from.size(); ++i)
                Codec<M>::copy(to[i].*member, from[i].*member, ctx);
        };
        m_info.m_fields.push_back(std::move(f));
        return *this;
    }

    /// An operation callable by name; arguments bool, int, float or string; the result is dropped.
    template <class R, class... A>
    TypeBuilder& method(const char* name, R (C::*fn)(A...)) {
        m_info.m_methods.push_back(detail::makeMethod<A...>(
            name, [fn](void* o, auto&... args) { (static_cast<C*>(o)->*fn)(args...); }));
        return *this;
    }
    /// A static operation of a static state type.
    template <class R, class... A>
    TypeBuilder& method(const char* name, R (*fn)(A...)) {
        m_info.m_methods.push_back(
            detail::makeMethod<A...>(name, [fn](void*, auto&... args) { fn(args...); }));
        return *this;
    }

    /// Limits the number the last declared field takes (each number of a vector or colour field), in scene
    /// files, templates and scripts alike: a value outside [lo, hi] is an error naming the field and the
    /// range, and leaves the field as it was.
    TypeBuilder& range(double lo, double hi) { return bound({lo, hi, false}); }
    /// As range(), with no upper end.
    TypeBuilder& atLeast(double lo) { return bound({lo, HUGE_VAL, false}); }
    /// As range(), with no upper end and lo itself refused (sizes: more than 0).
    TypeBuilder& above(double lo) { return bound({lo, HUGE_VAL, true}); }

    /// Checks the values of a group once they are read (see TypeInfo::m_check).
    TypeBuilder& check(std::function<bool(C& value, ReadContext& ctx)> fn) {
        m_info.m_check = [fn = std::move(fn)](void* o, ReadContext& ctx) {
            return fn(*static_cast<C*>(o), ctx);
        };
        return *this;
    }

    /// The field declared last is left out of a record's text while it holds its default, so members
    /// added to a record do not change the text of records saved before them.
    TypeBuilder& omittedWhenDefault() {
        GW_ASSERT(!m_info.m_fields.empty(), "TypeBuilder::omittedWhenDefault(): no field declared yet");
        m_info.m_fields.back().omitWhenDefault = true;
        return *this;
    }

    /// Lists this static state in the runner's dump.
    TypeBuilder& dumpStatic() {
        m_info.m_dumpStatic = true;
        return *this;
    }

private:
    TypeBuilder& bound(FieldRange range) {
        GW_ASSERT(!m_info.m_fields.empty(), "TypeBuilder::range(): no field declared yet");
        FieldInfo& f = m_info.m_fields.back();
        const bool isFloat = f.kind != FieldKind::Int;
        GW_ASSERT(f.kind == FieldKind::Int || f.kind == FieldKind::Float || f.kind == FieldKind::Vector2 ||
                      f.kind == FieldKind::Vector3 || f.kind == FieldKind::Vector4 ||
                      f.kind == FieldKind::Color,
                  "TypeBuilder::range(): the field holds no numbers");
        f.range = range;
        f.read = [read = std::move(f.read), range, isFloat](void* o, const nlohmann::json& v,
                                                            ReadContext& ctx) {
            if (auto problem = detail::rangeProblem(range, isFloat, v)) return ctx.fail(*problem);
            return read(o, v, ctx);
        };
        return *this;
    }

    TypeInfo& m_info;
};

} // namespace engine

/// Defines T::staticType(); put in the .cpp beside T::reflect.
#define GW_DEFINE_TYPE(T)                                                                                    \
    const ::engine::TypeInfo& T::staticType() {                                                              \
        static const ::engine::TypeInfo& info = ::engine::detail::buildType<T>();                            \
        return info;                                                                                         \
    }
