/*
 * Gives each object an anchor shared with its handles and an id, counted up from 1 while loading
 * and down from -1 otherwise; destruction clears the anchor, so handles read as none.
 */
#include "engine/scene/Object.h"

namespace engine {
namespace {
int g_nextFileId = 1;
int g_nextRuntimeId = -1;
bool g_loadingFromFile = false;
} // namespace

Object::Object() : m_anchor(std::make_shared<detail::ObjectAnchor>()) {
    m_anchor->object = this;
    m_id = g_loadingFromFile ? g_nextFileId++ : g_nextRuntimeId--;
}

Object::~Object() {
    m_anchor->object = nullptr;
}

void Object::setLoadingFromFile(bool loading) {
    g_loadingFromFile = loading;
}
bool Object::loadingFromFile() {
    return g_loadingFromFile;
}

} // namespace engine
