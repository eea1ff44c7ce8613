/*
 * Maps a mesh's address to the parts a test registered for it; the pointers are borrowed, so the
 * parts must outlive their registration.
 */
#include "Interim/PassHooks.h"

#include <map>

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

namespace {

std::map<const GraphicObject*, Interim_MeshParts*>& Meshes() {
    static std::map<const GraphicObject*, Interim_MeshParts*> meshes;
    return meshes;
}

}  // namespace

Interim_MeshParts* MESH_GetParts(GraphicObject* mesh) {
    auto it = Meshes().find(mesh);
    // A null answer covers both an unregistered mesh and one registered with null.
    return it == Meshes().end() ? nullptr : it->second;
}
void Interim_SetMeshParts(GraphicObject* mesh, Interim_MeshParts* parts) { Meshes()[mesh] = parts; }

void Interim_ClearPassHooks() {
    Meshes().clear();
}
