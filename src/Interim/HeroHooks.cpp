#include "Interim/HeroHooks.h"

