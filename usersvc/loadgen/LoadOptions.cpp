#include "LoadOptions.h"
