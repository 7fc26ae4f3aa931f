// The built phvexport_v2.dat run as a process.
#include <gtest/gtest.h>
