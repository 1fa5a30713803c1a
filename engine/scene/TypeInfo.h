#pragma once
// Reflection: each component type, setting group, plain record and static state declares its
// designer-visible fields and callable operations once; scene loading, copying with reference remapping,
// the runner's dump, calls by name and error messages all read that one declaration.
#include <nlohmann/json.hpp>

#include <cmath>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class Object;
class GameObject;
class AssetStore;
class TypeInfo;

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    LayerMask,
    Enum,
    ObjectRef,
    ComponentRef,
    AssetRef,
    List,
    Group
};

/// State of one read of field values from JSON (a scene file, a script `set`, a stored record).
struct ReadContext {
    /// Where asset paths are loaded from; null when assets are not allowed (records).
    AssetStore* assets = nullptr;
    /// Finds an object by its path in the file being read (scene root, or template top); null if unset.
    std::function<GameObject*(std::string_view path)> resolvePath;
    /// Path of the object being read, for messages of deferred fixups.
    std::string location;
    /// "Type.field.sub" of the value being read; codecs push and pop segments.
    std::string fieldPath;
    /// Set by `fail`: "Type.field.sub: what is wrong".
    std::string error;
    /// Reference fixups that run once every object of the file exists. Each returns false and sets
    /// `error` when it cannot resolve.
    std::vector<std::function<bool(ReadContext&)>> deferred;

    bool fail(std::string_view message);
    /// Runs and clears the deferred fixups; false at the first that fails.
    bool runDeferred();
};

/// State of one write of field values to JSON (the runner's dump).
struct WriteContext {
    /// Text for a reference to an object or component (the dump writes ids and paths).
    std::function<nlohmann::json(const Object*)> reference;
};

/// State of one copy of field values (template and object copies).
struct CopyContext {
    /// Maps an object of the original hierarchy to its copy; anything else maps to itself.
    std::function<Object*(Object*)> remap;
};

/// The numbers a field takes, declared with it: a number field's value, or each number of a vector or
/// colour. Scene files, templates and script `set`s are refused outside it, naming the field.
struct FieldRange {
    double lo = -HUGE_VAL;
    double hi = HUGE_VAL;
    /// lo itself is outside (a size: more than 0).
    bool aboveLo = false;
    bool contains(double x) const { return (aboveLo ? x > lo : x >= lo) && x <= hi; }
    /// "0 to 1", "0 or more", "more than 0".
    std::string text() const;
};

/// One designer-visible field.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    /// Reads a JSON value into the field of `owner`; on failure sets ctx.error and returns false.
    std::function<bool(void* owner, const nlohmann::json& value, ReadContext& ctx)> read;
    std::function<nlohmann::json(const void* owner, const WriteContext& ctx)> write;
    std::function<void(void* dst, const void* src, const CopyContext& ctx)> copy;
    /// For nested groups held as data members: the group's type and its address inside `owner`.
    const TypeInfo* group = nullptr;
    std::function<void*(void* owner)> groupAddress;
    /// Records leave the member out while it equals the record's default (RecordJson).
    bool omitWhenDefault = false;
    /// Declared bounds (TypeBuilder::range, atLeast, above); checked by `read` before it stores anything.
    std::optional<FieldRange> range;
};

/// One operation callable by name (interface bindings, scripts).
struct MethodInfo {
    std::string name;
    int arity = 0;
    /// Calls it on `owner` with JSON arguments (an array); returns an error message or nothing.
    std::function<std::optional<std::string>(void* owner, const nlohmann::json& args)> invoke;
};

/// Reflected description of a C++ type.
class TypeInfo {
public:
    enum class Kind { Component, Group, Static };

    TypeInfo(std::string name, std::type_index cppType, Kind kind)
        : m_name(std::move(name)), m_cppType(cppType), m_kind(kind) {}

    const std::string& name() const { return m_name; }
    std::type_index cppType() const { return m_cppType; }
    Kind kind() const { return m_kind; }
    const TypeInfo* base() const { return m_base; }
    bool isA(const TypeInfo& other) const;

    /// Makes a new component of this type (components with a factory only).
    std::unique_ptr<Component> create() const;
    bool canCreate() const { return static_cast<bool>(m_factory); }
    /// The address of this type's part of a component (handles multiple inheritance).
    void* self(Component* c) const { return m_self(c); }
    const void* self(const Component* c) const { return m_self(const_cast<Component*>(c)); }
    /// Address of the one instance of a static state type.
    void* staticInstance() const { return m_static; }

    const std::vector<FieldInfo>& ownFields() const { return m_fields; }
    /// Own field or a base type's; with the type that declared it.
    const FieldInfo* findField(std::string_view name, const TypeInfo** declaredBy = nullptr) const;
    const MethodInfo* findMethod(std::string_view name, const TypeInfo** declaredBy = nullptr) const;
    /// Fields of the whole chain, base type first.
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> allFields() const;
    const std::vector<MethodInfo>& ownMethods() const { return m_methods; }

    // Filled by TypeBuilder.
    std::vector<FieldInfo> m_fields;
    std::vector<MethodInfo> m_methods;
    const TypeInfo* m_base = nullptr;
    std::function<std::unique_ptr<Component>()> m_factory;
    std::function<void*(Component*)> m_self;
    void* m_static = nullptr;
    bool m_dumpStatic = false;
    /// Checks a group once its members are read (it may add a deferred check for references); false
    /// with ctx.error when the values do not go together.
    std::function<bool(void* owner, ReadContext& ctx)> m_check;

private:
    std::string m_name;
    std::type_index m_cppType;
    Kind m_kind;
};

/// Every reflected type by name, for scene files and scripts.
class TypeRegistry {
public:
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index type);
    static void add(const TypeInfo& type);
    /// Static state types marked for the runner's dump, in registration order.
    static std::vector<const TypeInfo*> staticStates();
};

/// The reflected type of T (declared with GW_REFLECT, defined with GW_DEFINE_TYPE; see TypeBuilder.h).
template <class T>
const TypeInfo& typeOf() {
    return T::staticType();
}

template <class T>
class TypeBuilder;

/// Reads the whole of a group or record from a JSON object: members by name, unknown members an error
/// unless `skipUnknown`. ctx.fieldPath should name the group.
bool readGroup(const TypeInfo& type, void* owner, const nlohmann::json& value, ReadContext& ctx,
               bool skipUnknown);
nlohmann::json writeGroup(const TypeInfo& type, const void* owner, const WriteContext& ctx);
void copyGroup(const TypeInfo& type, void* dst, const void* src, const CopyContext& ctx);

/// Walks a dotted field path ("ViewSettings.Recursion.Steps") from `type`/`owner` to the last field.
/// Returns the field and sets `leafOwner` to the address it reads from; nullptr if a segment is unknown.
const FieldInfo* resolveFieldPath(const TypeInfo& type, void* owner, std::string_view path, void** leafOwner);

namespace detail {
/// The error for a value outside `range` (each number of an array), or nothing; `isFloat` compares the
/// float the field would hold, so that a bound's own shortest text is inside.
std::optional<std::string> rangeProblem(const FieldRange& range, bool isFloat, const nlohmann::json& value);
} // namespace detail

} // namespace engine

/// Declares a reflected type inside its class: its scene-file name, its TypeInfo and its reflect().
#define GW_REFLECT(T)                                                                                        \
public:                                                                                                      \
    static constexpr const char* kTypeName = #T;                                                             \
    static const ::engine::TypeInfo& staticType();                                                           \
    static void reflect(::engine::TypeBuilder<T>& builder)
