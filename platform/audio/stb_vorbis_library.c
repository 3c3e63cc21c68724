/* stb_vorbis's implementation, compiled once: decoding from memory only. */
#include "stb_vorbis_config.h"

#include <stb_vorbis.h>
