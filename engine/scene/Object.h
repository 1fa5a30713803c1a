#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
/// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectAnchor {
    Object* object = nullptr;
};
} // namespace detail

/// Flags that keep an object out of the scene hierarchy listing, the inspector or saving.
enum class HideFlags : std::uint32_t {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    /// Set by the asset store on every object of a loaded template, and dropped from copies: the original
    /// of a template is not part of any scene, so searches of the scene must not find it.
    TemplateOriginal = 64,
    DontSave = 4 | 16 | 32,
    HideAndDontSave = 1 | 4 | 8 | 16 | 32,
};
inline HideFlags operator|(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
inline HideFlags operator&(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
inline HideFlags operator~(HideFlags a) {
    return static_cast<HideFlags>(~static_cast<std::uint32_t>(a));
}
inline bool any(HideFlags f) {
    return f != HideFlags::None;
}

/// Base of scene objects and components: an instance id unique in the run, and the anchor handles use.
/// Ids are never 0; objects made while a file loads get positive ids, run-time objects negative ones.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int instanceId() const { return m_id; }

    /// While true, new objects get positive ids (the loader sets it and puts back what it found).
    static void setLoadingFromFile(bool loading);
    static bool loadingFromFile();

protected:
    Object();

private:
    template <class T>
    friend class Handle;
    std::shared_ptr<detail::ObjectAnchor> m_anchor;
    int m_id;
};

/// A weak reference to a scene object or component. Reads as none once the object is destroyed.
/// Cheap to copy; holds no ownership. Keep these across frames, never raw pointers.
template <class T>
class Handle {
public:
    using HandleTarget = T;
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (object) m_anchor = static_cast<const Object*>(object)->m_anchor;
    }
    Handle(T& object) : Handle(&object) {}
    template <class U>
    requires std::is_base_of_v<T, U> Handle(const Handle<U>& other) : Handle(other.get()) {}

    /// The object, or nullptr once destroyed.
    T* get() const { return m_anchor && m_anchor->object ? static_cast<T*>(m_anchor->object) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    /// Handles are equal when they name the same live object, or are both none.
    template <class U>
    bool operator==(const Handle<U>& other) const {
        return static_cast<const void*>(objectOf(get())) == static_cast<const void*>(objectOf(other.get()));
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return objectOf(get()) == objectOf(other); }

private:
    static const Object* objectOf(const Object* o) { return o; }
    std::shared_ptr<detail::ObjectAnchor> m_anchor;
};

} // namespace engine
