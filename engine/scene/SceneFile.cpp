/*
 * Builds game objects from JSON text, either a whole scene in batches or one template inside a
 * given scene. For a scene, begin parses and checks the top level, buildNext makes the listed
 * objects in order, and finish makes the rest, resolves references and gives the scene away. Both
 * routes share Build, which walks down the description recursively, stops at the first problem and
 * keeps its message. References wait until every object has been made, because one may point at
 * something further on in the text.
 */
#include "engine/scene/SceneFile.h"

#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace engine {
namespace {

// An entry may hold an empty check; begin then accepts any value for that key.
std::map<std::string, SceneBuilder::SettingCheck>& settingKeys() {
    static std::map<std::string, SceneBuilder::SettingCheck> keys;
    return keys;
}

/// Objects in a hierarchy and its levels below the top (0 for a lone object), walked without recursion.
struct HierarchySize {
    int objects = 0;
    int depth = 0;
};
// For a top with one child that has one child itself, this gives 3 objects and depth 2.
HierarchySize measure(const GameObject& top) {
    HierarchySize size;
    std::vector<std::pair<const Transform*, int>> pending{{&top.transform(), 0}};
    while (!pending.empty()) {
        // Copies the entry out, since pop_back destroys the original.
        auto [t, depth] = pending.back();
        pending.pop_back();
        ++size.objects;
        size.depth = std::max(size.depth, depth);
        for (const Transform* c : t->children())
            pending.emplace_back(c, depth + 1);
    }
    return size;
}

/// Objects made while this lives get file ids; what was set before comes back after (templates load
/// inside scene loads).
class LoadingFromFile {
public:
    LoadingFromFile() : m_previous(Object::loadingFromFile()) { Object::setLoadingFromFile(true); }
    ~LoadingFromFile() { Object::setLoadingFromFile(m_previous); }
    LoadingFromFile(const LoadingFromFile&) = delete;
    LoadingFromFile& operator=(const LoadingFromFile&) = delete;

private:
    bool m_previous;
};

// buildObject refuses any other key, so a misspelled one is reported instead of being ignored. A
// new key has to be added here as well as handled there.
const std::set<std::string> kObjectKeys = {"name",     "tag",      "layer", "active",
                                           "position", "rotation", "scale", "components",
                                           "children", "template", "set",   "hideFlags"};

/// Why a whole number from `lo` to `hi` was refused, the range named either way.
std::string rangeProblem(const nlohmann::json& v, long long lo, long long hi) {
    // Only texts that start with "expected" are replaced, for example by "expected an integer 0 to
    // 31" for a layer. Other problems keep their own wording.
    const std::string problem = detail::integerProblem(v, lo, hi);
    return problem.starts_with("expected")
               ? "expected an integer " + std::to_string(lo) + " to " + std::to_string(hi)
               : problem;
}

/// Building state shared by scenes and templates.
struct Build {
    // SceneBuilder and buildTemplate both fill the first five members by position, so their order
    // must not change.
    AssetStore& assets;
    std::string file;
    Scene& scene;
    ReadContext ctx;
    std::string error;
    /// Objects made so far and the most this build may make.
    int objectsMade = 0;
    int objectLimit = kMaxObjectsPerScene;
    const char* limitName = "objects in one scene";

    bool countObjects(const std::string& path, int count) {
        // Compares with the room left instead of adding first, so the sum cannot overflow. With a
        // limit of 10 and 8 made, a count of 2 passes; a count of 3 fails and leaves the total at
        // 8.
        if (count <= objectLimit - objectsMade) {
            objectsMade += count;
            return true;
        }
        return fail(path, "more than " + std::to_string(objectLimit) + " " + limitName);
    }

    // "file: object/path: Type.field: message"
    bool fail(const std::string& objectPath, const std::string& message) {
        // The result is false in every case, so a check can report and leave in one statement.
        error = file + ": " + (objectPath.empty() ? "" : objectPath + ": ") + message;
        return false;
    }
    bool failField(const std::string& objectPath) { return fail(objectPath, ctx.error); }

    bool readVec3(const nlohmann::json& v, Vector3& out, const std::string& path, const char* key) {
        float f[3];
        // Set before reading so that a message from readFloats can name the key. On failure `out`
        // keeps its old value.
        ctx.fieldPath = key;
        if (!detail::readFloats<3>(v, f, ctx)) return failField(path);
        out = {f[0], f[1], f[2]};
        return true;
    }

    bool readComponent(const nlohmann::json& desc, GameObject& obj, const std::string& path) {
        if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
            return fail(path, "a component needs a \"type\"");
        std::string typeName = desc["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::find(typeName);
        if (!type || type->kind() != TypeInfo::Kind::Component)
            return fail(path, "unknown component type '" + typeName + "'");
        Component* c = nullptr;
        // An object already has its Transform, so this type fills the existing one and must be
        // tested before canCreate.
        if (type == &typeOf<Transform>())
            c = &obj.transform();
        else if (!type->canCreate())
            return fail(path, "component type '" + typeName + "' cannot be added");
        else
            c = obj.addComponent(*type);
        ctx.location = path;
        // Works on a copy, from which "type" and "enabled" are removed, so that readGroup sees
        // only the component's own fields.
        nlohmann::json fields = desc;
        fields.erase("type");
        if (fields.contains("enabled")) {
            if (!fields["enabled"].is_boolean())
                return fail(path, typeName + ".enabled: expected true or false");
            c->setEnabled(fields["enabled"].get<bool>());
            fields.erase("enabled");
        }
        ctx.fieldPath = typeName;
        if (!readGroup(*type, c, fields, ctx, false)) return failField(path);
        return true;
    }

    /// Applies "child/path/Type.field.sub": value inside `root`.
    bool applySet(GameObject& root, const std::string& key, const nlohmann::json& value,
                  const std::string& path) {
        // The last slash ends the object path and the first dot after it ends the type.
        // "Arm/Hand/Light#2.color.r" gives the child "Arm/Hand", the second Light and the field
        // "color.r". Without a slash the target is `root` itself.
        size_t slash = key.rfind('/');
        std::string objPath = slash == std::string::npos ? "" : key.substr(0, slash);
        std::string rest = slash == std::string::npos ? key : key.substr(slash + 1);
        GameObject* target = &root;
        if (!objPath.empty()) {
            Transform* t = root.transform().find(objPath);
            if (!t) return fail(path, "set '" + key + "': no child '" + objPath + "'");
            target = &t->gameObject();
        }
        size_t dot = rest.find('.');
        if (dot == std::string::npos) return fail(path, "set '" + key + "': expected Component.field");
        std::string typeSpec = rest.substr(0, dot), fieldPath = rest.substr(dot + 1);
        int index = 1;
        if (size_t hash = typeSpec.find('#'); hash != std::string::npos) {
            // Counting starts at 1. "#0", or a "#" without digits, gives 0, which no component
            // matches, so the key ends in the "no ... on this object" error.
            index = std::atoi(typeSpec.c_str() + hash + 1);
            typeSpec.resize(hash);
        }
        const TypeInfo* type = TypeRegistry::find(typeSpec);
        if (!type || type->kind() != TypeInfo::Kind::Component)
            return fail(path, "set '" + key + "': unknown component type '" + typeSpec + "'");
        Component* comp = nullptr;
        int seen = 0;
        // isA also counts components of derived types. The loop runs on after a match, but `seen`
        // has then passed `index`, so the match stays.
        for (auto& c : target->components())
            if (c->type().isA(*type) && ++seen == index) comp = c.get();
        std::string targetPath = objPath.empty() ? path : path + "/" + objPath;
        if (!comp)
            return fail(targetPath, "set '" + key + "': no " + rest.substr(0, dot) + " on this object");
        ctx.location = targetPath;
        void* owner = nullptr;
        // The field may lie in a nested value, so the read below goes through `owner` and not
        // through the component.
        const FieldInfo* f = resolveFieldPath(*type, comp, fieldPath, &owner);
        ctx.fieldPath = rest;
        if (!f) return fail(targetPath, rest + ": unknown field");
        if (!f->read(owner, value, ctx)) return failField(targetPath);
        return true;
    }

    /// `place` names an object without a name in messages ("objects[3]", "children[0]"), until it has one.
    GameObject* buildObject(const nlohmann::json& desc, Transform* parent, const std::string& parentPath,
                            const std::string& place, int depth = 0) {
        // Read ahead of the checks so that their messages can name the object. A name of the wrong
        // type counts as empty here and is refused further down.
        std::string name = desc.is_object() && desc.contains("name") && desc["name"].is_string()
                               ? desc["name"].get<std::string>()
                               : "";
        const std::string& shown = name.empty() ? place : name;
        std::string path = parentPath.empty() ? shown : parentPath + "/" + shown;
        // The comma runs fail for its message and then returns the null pointer; the same form is
        // used throughout this function.
        if (!desc.is_object()) return fail(parentPath, "an object must be a JSON object"), nullptr;
        for (auto it = desc.begin(); it != desc.end(); ++it)
            if (!kObjectKeys.count(it.key())) return fail(path, "unknown key '" + it.key() + "'"), nullptr;
        if (desc.contains("name") && !desc["name"].is_string())
            return fail(path, "name: expected a string"), nullptr;
        // Tested before anything is made at this level. Top objects have depth 0, so a depth equal
        // to the limit is still allowed.
        if (depth > kMaxObjectDepth)
            return fail(parentPath,
                        "children nested more than " + std::to_string(kMaxObjectDepth) + " levels deep"),
                   nullptr;

        GameObject* obj = nullptr;
        if (desc.contains("template")) {
            if (!desc["template"].is_string()) return fail(path, "template: expected a path"), nullptr;
            std::string terr;
            GameObject* top = assets.loadTemplate(desc["template"].get<std::string>(), terr);
            if (!top) return fail(path, "template: " + terr), nullptr;
            // Measured before copying, so a template that is too deep or too large is refused
            // without making its copy. If the limit were 10, a template with 3 levels below its
            // top would fit at depth 7 but not at depth 8.
            const HierarchySize size = measure(*top);
            if (depth + size.depth > kMaxObjectDepth)
                return fail(path, "template: children nested more than " + std::to_string(kMaxObjectDepth) +
                                      " levels deep"),
                       nullptr;
            // A template uses up the limit with all its objects, not as one entry.
            if (!countObjects(path, size.objects)) return nullptr;
            std::string copyName = name.empty() ? top->name() : name;
            obj = &instantiate(*top, scene, parent, &copyName);
            // Puts the copy at the template's own offset from its parent. The "position" and
            // "rotation" keys below can still override this.
            obj->transform().setLocalPosition(top->transform().localPosition());
            obj->transform().setLocalRotation(top->transform().localRotation());
            // The name is known only now, so the path is rebuilt for later messages and for the
            // children's paths.
            if (name.empty()) path = parentPath.empty() ? copyName : parentPath + "/" + copyName;
        } else {
            if (!countObjects(path, 1)) return nullptr;
            obj = &scene.createObject(name.empty() ? "GameObject" : name);
            if (parent) obj->transform().setParent(parent, false);
        }
        // From here on, keys apply alike to new objects and to template copies. A missing key
        // leaves what the object already has.
        if (desc.contains("tag")) {
            if (!desc["tag"].is_string()) return fail(path, "tag: expected a string"), nullptr;
            obj->setTag(desc["tag"].get<std::string>());
        }
        if (desc.contains("layer")) {
            long long layer = 0;
            if (!detail::readInteger(desc["layer"], 0, 31, layer))
                return fail(path, "layer: " + rangeProblem(desc["layer"], 0, 31)), nullptr;
            obj->setLayer(static_cast<int>(layer));
        }
        if (desc.contains("hideFlags")) {
            // Wide enough for the full unsigned 32-bit range, whose upper half does not fit a
            // signed 32-bit integer.
            long long flags = 0;
            if (!detail::readInteger(desc["hideFlags"], 0, UINT32_MAX, flags))
                return fail(path, "hideFlags: " + rangeProblem(desc["hideFlags"], 0, UINT32_MAX)), nullptr;
            obj->setHideFlags(static_cast<HideFlags>(flags));
        }
        Vector3 v;
        if (desc.contains("position")) {
            if (!readVec3(desc["position"], v, path, "position")) return nullptr;
            obj->transform().setLocalPosition(v);
        }
        if (desc.contains("rotation")) {
            // Rotation is read as three Euler angles, whereas dumpObjects writes a quaternion of
            // four numbers, so dumped values cannot be pasted in here.
            if (!readVec3(desc["rotation"], v, path, "rotation")) return nullptr;
            obj->transform().setLocalEulerAngles(v);
        }
        if (desc.contains("scale")) {
            if (!readVec3(desc["scale"], v, path, "scale")) return nullptr;
            obj->transform().setLocalScale(v);
        }
        if (desc.contains("components")) {
            if (!desc["components"].is_array()) return fail(path, "components: expected an array"), nullptr;
            for (const auto& c : desc["components"])
                if (!readComponent(c, *obj, path)) return nullptr;
        }
        if (desc.contains("children")) {
            if (!desc["children"].is_array()) return fail(path, "children: expected an array"), nullptr;
            // Children are built by the same function one level deeper, with this object's path as
            // the prefix. A failure anywhere below ends the whole build.
            for (size_t i = 0; i < desc["children"].size(); ++i)
                if (!buildObject(desc["children"][i], &obj->transform(), path,
                                 "children[" + std::to_string(i) + "]", depth + 1))
                    return nullptr;
        }
        // Has to follow components and children, because a key may address either, including those
        // a template brought along.
        if (desc.contains("set")) {
            if (!desc["set"].is_object()) return fail(path, "set: expected an object"), nullptr;
            // The JSON library keeps object keys sorted, so entries apply in key order and not in
            // the order of the text.
            for (auto it = desc["set"].begin(); it != desc["set"].end(); ++it)
                if (!applySet(*obj, it.key(), it.value(), path)) return nullptr;
        }
        // Building never runs set-up (the scene is not running yet), so activation can come last.
        if (desc.contains("active")) {
            if (!desc["active"].is_boolean()) return fail(path, "active: expected true or false"), nullptr;
            obj->setActive(desc["active"].get<bool>());
        }
        return obj;
    }

    // Call this only after the last object is built, since the deferred references look up their
    // targets now.
    bool resolve() {
        if (ctx.runDeferred()) return true;
        error = file + ": " + ctx.error;
        return false;
    }
};

} // namespace

struct SceneBuilder::Impl {
    // The scene takes a copy of `file` before `build` moves it away. This works because members
    // are initialised in the order they are declared.
    Impl(AssetStore& a, std::string file, std::string name)
        : scene(std::make_unique<Scene>(std::move(name), file)), build{a, std::move(file), *scene, {}, {}} {}
    // Must stay declared before `build`, which holds a reference to the scene. It is then made
    // first and, while still owned here, destroyed last.
    std::unique_ptr<Scene> scene;
    Build build;
    nlohmann::json doc;
};

SceneBuilder::SceneBuilder(AssetStore& assets, std::string displayPath, std::string sceneName)
    : m_impl(std::make_unique<Impl>(assets, std::move(displayPath), std::move(sceneName))) {
    Build& b = m_impl->build;
    b.ctx.assets = &assets;
    Scene* scene = m_impl->scene.get();
    // References run once every object exists. A path that several objects share is warned about once:
    // which of them a reference gets is then not the designer's choice.
    auto paths = std::make_shared<std::unordered_map<std::string, int>>();
    // `file` points into the Impl on the heap, so the address holds as long as the builder does.
    // The table is shared because a std::function may be copied, and its copies must use the same
    // counts.
    b.ctx.resolvePath = [scene, paths, file = &b.file](std::string_view p) {
        // Counted once, at the first reference, so later lookups need not walk the scene again. It
        // relies on no object being added while references are resolved.
        if (paths->empty())
            for (const auto& o : scene->objects())
                ++(*paths)[Scene::pathOf(*o)];
        // Three objects at "A/B" give a count of 3 and one warning; the count then drops to 1, and
        // further references to that path stay quiet.
        if (auto it = paths->find(std::string(p)); it != paths->end() && it->second > 1) {
            Log::warning(*file + ": " + std::to_string(it->second) + " objects have the path '" + it->first +
                         "'; a reference to it takes the first");
            it->second = 1; // once
        }
        return scene->findByPath(p);
    };
}

// Defined here because destroying the unique_ptr needs the complete Impl.
SceneBuilder::~SceneBuilder() = default;

void SceneBuilder::registerSettingKey(const std::string& key, SettingCheck check) {
    settingKeys()[key] = std::move(check);
}

bool SceneBuilder::begin(const std::string& text) {
    Build& b = m_impl->build;
    std::string why;
    // The comma steps run from left to right: fail writes the message, m_error takes a copy, and
    // false is returned. The checks below do the same.
    if (!parseJsonLimited(text, m_impl->doc, why)) return b.fail("", why), m_error = b.error, false;
    const auto& doc = m_impl->doc;
    if (!doc.is_object()) return b.fail("", "expected an object with \"objects\""), m_error = b.error, false;
    // Both keys are optional, so an empty JSON object is valid and gives a scene without objects.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "settings" && it.key() != "objects")
            return b.fail("", "unknown key '" + it.key() + "'"), m_error = b.error, false;
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object())
            return b.fail("", "settings: expected an object"), m_error = b.error, false;
        for (auto it = doc["settings"].begin(); it != doc["settings"].end(); ++it) {
            auto known = settingKeys().find(it.key());
            if (known == settingKeys().end())
                return b.fail("", "settings: unknown key '" + it.key() + "'"), m_error = b.error, false;
            // The check returns a problem text, or nothing if the value is fine.
            if (known->second)
                if (auto bad = known->second(it.value()))
                    return b.fail("", "settings." + it.key() + ": " + *bad), m_error = b.error, false;
        }
        // Handed over only when each key and value has passed.
        m_impl->scene->setSettings(doc["settings"]);
    }
    if (doc.contains("objects") && !doc["objects"].is_array())
        return b.fail("", "objects: expected an array"), m_error = b.error, false;
    return true;
}

int SceneBuilder::total() const {
    // Before begin has parsed anything the document is null, which gives 0.
    const auto& doc = m_impl->doc;
    return doc.is_object() && doc.contains("objects") ? static_cast<int>(doc["objects"].size()) : 0;
}

bool SceneBuilder::buildNext(int maxObjects) {
    Build& b = m_impl->build;
    // Lasts for this batch only, so objects that other code makes between two batches are not
    // treated as coming from a file.
    LoadingFromFile loading;
    // The batch size counts entries of "objects"; their children and template copies come on top.
    // With 10 entries and batches of 4, the calls build 4, 4 and 2. On failure m_next stays at the
    // entry that failed.
    for (int i = 0; i < maxObjects && m_next < total(); ++i, ++m_next)
        if (!b.buildObject(m_impl->doc["objects"][static_cast<size_t>(m_next)], nullptr, "",
                           "objects[" + std::to_string(m_next) + "]")) {
            m_error = b.error;
            return false;
        }
    return true;
}

std::unique_ptr<Scene> SceneBuilder::finish() {
    Build& b = m_impl->build;
    // Asking for the full total is enough to build whatever is left, since buildNext stops at the
    // end of the list.
    if (!buildNext(total())) return nullptr;
    if (!b.resolve()) {
        m_error = b.error;
        return nullptr;
    }
    // The builder no longer has a scene after this, so it must not be used to build again. When
    // finish fails, the scene stays with the builder and is destroyed with it.
    return std::move(m_impl->scene);
}

GameObject* buildTemplate(AssetStore& assets, const std::string& displayPath, const std::string& text,
                          Scene& into, std::string& error) {
    Build b{assets, displayPath, into, {}, {}};
    b.ctx.assets = &assets;
    b.objectLimit = kMaxObjectsPerTemplate;
    b.limitName = "objects in one template expansion";
    nlohmann::json doc;
    std::string why;
    if (!parseJsonLimited(text, doc, why)) return error = displayPath + ": " + why, nullptr;
    GameObject* top = nullptr;
    // Captures `top` by reference because it is still null here and is set once the build returns.
    // Paths are relative to the template's top, and an empty path means the top itself.
    b.ctx.resolvePath = [&top](std::string_view p) -> GameObject* {
        if (!top) return nullptr;
        if (p.empty()) return top;
        Transform* t = top->transform().find(p);
        return t ? &t->gameObject() : nullptr;
    };
    // New objects are appended, so those from this index on were made during this build.
    const size_t before = into.objects().size();
    {
        LoadingFromFile loading;
        // With no parent path and no place, messages about an unnamed top carry the file name
        // alone.
        top = b.buildObject(doc, nullptr, "", "");
    }
    // A failed reference also ends up here, with `top` set and the whole hierarchy built.
    if (!top || !b.resolve()) {
        // Take away whatever the failed build made, so no half template stays loaded. Templates it
        // loaded whole on the way stay: the asset store keeps them and hands them out again.
        std::vector<Handle<GameObject>> made;
        // Gathers handles first, because destroying shrinks the list being walked. Only objects
        // without a parent are taken, as their children go with them.
        for (size_t i = before; i < into.objects().size(); ++i) {
            GameObject& o = *into.objects()[i];
            if (!o.transform().parent() && !any(o.hideFlags() & HideFlags::TemplateOriginal))
                made.emplace_back(&o);
        }
        for (auto& h : made)
            if (GameObject* o = h.get()) into.destroyImmediate(*o);
        error = b.error;
        return nullptr;
    }
    return top;
}

} // namespace engine
