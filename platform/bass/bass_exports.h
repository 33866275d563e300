// bass_exports.h — the library's exported functions declared for direct calls: used by the
// library itself and by programs linked against it (its tests, the benchmark). The saver never
// includes this: it opens the library at run time and calls through its function table.
#pragma once

#include "platform/bass/bass.h"

#define BASS_DECLARE_EXPORT(kind, ret, name, params) \
  extern "C" __attribute__((visibility("default"))) ret name params;
BASS_FUNCTION_LIST(BASS_DECLARE_EXPORT)
#undef BASS_DECLARE_EXPORT
