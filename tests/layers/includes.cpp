// Included by the compiler test of the layers: see tests/CMakeLists.txt.
#include HEADER
