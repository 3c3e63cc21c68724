// The parts of stb_vorbis the library uses, the same for its implementation and its callers.
#pragma once

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
