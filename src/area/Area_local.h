#pragma once
// What the area's own files share (Area.h maps them): the testing header's
// helpers, which nothing outside the family but tests needs.

#include "area/Area_testing.h"
