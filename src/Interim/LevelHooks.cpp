#include "Interim/LevelHooks.h"

