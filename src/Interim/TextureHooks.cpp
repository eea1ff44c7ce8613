#include "Interim/TextureHooks.h"

#include <map>

#include "Interim/Trace.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

#define HOOK(name) Interim_Trace(#name)

namespace {

std::map<GraphicObject*, int16_t>& FirstLayers() {
    static std::map<GraphicObject*, int16_t> layers;
    return layers;
}

}  // namespace

int16_t MTL_GetFirstLayerTexture(GraphicObject* material) {
    auto it = FirstLayers().find(material);
    return it == FirstLayers().end() ? int16_t{-1} : it->second;
}

void Interim_MTL_SetFirstLayerTexture(GraphicObject* material, int16_t texture) {
    FirstLayers()[material] = texture;
}
