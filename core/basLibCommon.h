#pragma once

// The core services every window calls.
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectresult.h"
