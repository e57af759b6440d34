/*
 * Defines the shared hit list of the item window's title searches.
 */
#include "items/bookhits.h"

SelectResult gvarBookHits;
