#include "LoadClient.h"
