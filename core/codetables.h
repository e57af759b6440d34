#pragma once

#include "core/selectresult.h"

#include <QString>

// The locations of the library (location, location_name, location_property,
// short_loca_name), loaded at login.
extern SelectResult gvarLocation;

// The name of a location, or the code itself when no location has it (also
// before the table is loaded).
QString GetLocationName(const QString& code);
