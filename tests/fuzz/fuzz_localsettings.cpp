// The local settings text and every lookup over what it defined.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "PCShell/PClocalsettings.h"

// Each input fills a new settings object, which is then asked for language, region, one message
// and key names; the results are dropped.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PCLocalSettings settings;
    settings.ProcessText(std::string_view(reinterpret_cast<const char*>(data), size));
    settings.GetLanguage();
    settings.GetRegion();
    settings.GetWideString("Messages", "SafeMode");
    // Five devices by four controls give 20 pairs, each looked up in wide and narrow form.
    for (uint32_t device : {0u, 1u, 2u, 9u, 255u}) {
        for (uint32_t control = 0; control < 4; ++control) {
            settings.GetKeyNameWide(device, control, false);
            settings.GetKeyName(device, control, true);
        }
    }
    return 0;
}
