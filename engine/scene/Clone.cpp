/*
 * Copies an object tree in two passes. The first builds the objects, transforms and components and
 * records which copy stands for which original; the second copies the reflected fields, turning
 * references through that record. Only then is the root placed and given the original's active
 * state, so set-up code finds complete fields and the final pose.
 */
#include "engine/scene/Clone.h"

#include "engine/scene/Scene.h"
#include "engine/scene/TypeInfo.h"

#include <unordered_map>

namespace engine {
namespace {

struct CopyJob {
    // Originals to their copies: objects, transforms and other components share this one table, as
    // a reference may point at any of them.
    std::unordered_map<const Object*, Object*> map;
    // Component pairs whose fields the second pass still has to copy.
    std::vector<std::pair<const Component*, Component*>> components;
};

GameObject& copyStructure(const GameObject& src, Scene& into, Transform* parent, CopyJob& job) {
    GameObject& dst = into.createObject(src.name());
    // Built inactive so that no set-up runs before every field is in place; the root is switched on last.
    dst.setActive(false);
    dst.setTag(src.tag());
    dst.setLayer(src.layer());
    dst.setHideFlags(src.hideFlags() & ~HideFlags::TemplateOriginal);
    job.map[&src] = &dst;
    job.map[&src.transform()] = &dst.transform();
    if (parent) dst.transform().setParent(parent, false);
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalRotation(src.transform().localRotation());
    dst.transform().setLocalScale(src.transform().localScale());
    for (const auto& c : src.components()) {
        // The transform came with the new object, and its pose is copied above; a component being
        // destroyed gets no copy.
        if (c.get() == &src.transform() || c->isDestroying()) continue;
        Component* copy = dst.addComponent(c->type());
        copy->setEnabled(c->enabled());
        job.map[c.get()] = copy;
        job.components.emplace_back(c.get(), copy);
    }
    for (Transform* child : src.transform().children()) {
        GameObject& cc = copyStructure(child->gameObject(), into, &dst.transform(), job);
        // The child may be switched on already: its ancestors in the copy are still inactive, so
        // it is not yet active in the hierarchy.
        cc.setActive(child->gameObject().activeSelf());
    }
    return dst;
}

GameObject& copyHierarchy(const GameObject& original, Scene& into, Transform* parent, const std::string* name,
                          const Vector3* position, const Quaternion* rotation) {
    CopyJob job;
    GameObject& root = copyStructure(original, into, nullptr, job);
    root.setName(name ? *name : original.name() + "(Clone)");
    CopyContext ctx;
    ctx.remap = [&job](Object* o) -> Object* {
        auto it = job.map.find(o);
        // Something outside the copied tree is not in the table, and the reference keeps its
        // target.
        return it == job.map.end() ? o : it->second;
    };
    // Needs the complete table: a field on the root may refer to a component of a grandchild.
    for (auto& [src, dst] : job.components)
        copyGroup(src->type(), dst, src, ctx);
    if (parent) {
        // Under a parent the original's local pose is kept relative to the new parent.
        root.transform().setParent(parent, false);
        // `position` and `rotation` are given together or not at all; only `position` is tested
        // here.
        if (position) root.transform().setWorldPose(*position, *rotation);
    } else {
        root.transform().setWorldPose(position ? *position : original.transform().position(),
                                      rotation ? *rotation : original.transform().rotation());
    }
    // Last step: from here the copy can become active.
    root.setActive(original.activeSelf());
    return root;
}

} // namespace

GameObject& instantiate(const GameObject& original, Scene& into, Transform* parent, const std::string* name) {
    return copyHierarchy(original, into, parent, name, nullptr, nullptr);
}

GameObject& instantiate(const GameObject& original, Scene& into, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return copyHierarchy(original, into, parent, nullptr, &position, &rotation);
}

} // namespace engine
