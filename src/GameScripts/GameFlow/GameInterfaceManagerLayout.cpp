#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"

namespace {

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EffectMode", GameInterfaceManager_mi_EffectMode, AI_LayoutType::Int},
};

}  // namespace

const AI_tdst_ModelLayout GameInterfaceManager_gst_Layout = {"GameInterfaceManager", 0,
                                                             GameInterfaceManager_mi_EffectMode + 4, kVars};
