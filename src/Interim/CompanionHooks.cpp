#include "Interim/CompanionHooks.h"

