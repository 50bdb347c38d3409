#pragma once
// The game's toolkit: the log file, text formatting, the game root and the
// plain file functions, the way out of the program, the seeded random table
// and the small text and number helpers that every other part leans on; the
// wall clock (Kit_display.h) and the sound (Kit_sound.h) come with it.
//
// Each family has a small header of its own beside the .cpp that defines it;
// this one gathers them. A file includes the families it uses, so a change to
// one family recompiles only its users; Kit.h is for files that use most of
// them. Reading text (Kit_parse.h), directions (Kit_directions.h) and the
// toolkit's types (KitTypes.h) are included on their own.
//
// Everything runs on the main thread; the formatting buffer and the random
// table are shared and unguarded.

#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
