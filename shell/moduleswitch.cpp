#include "shell/moduleswitch.h"
