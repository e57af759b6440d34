#pragma once

// The records the last title search of the item information window found:
// the quick search on its toolbar and the MARC index search dialog write it,
// the window lists it. One field, marc_rec_no; its row count is the number
// of hits. The window's closing empties it again (a search of half the
// library holds megabytes), as before the first search.

#include "core/selectresult.h"

extern SelectResult gvarBookHits;
