#pragma once
// Instantiates an extended operation for every extended type of the build: the portable
// one everywhere, the x87 one where it exists.

#include "geodesy/arithmetic.hpp"

#if MAPCONV_HAVE_X87
#define MAPCONV_EXTENDED_INSTANCES(declare) declare(::mapconv::geodesy::SoftExtended) declare(::mapconv::geodesy::X87)
#else
#define MAPCONV_EXTENDED_INSTANCES(declare) declare(::mapconv::geodesy::SoftExtended)
#endif
