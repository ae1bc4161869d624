// The test programs' precompiled headers are built with this file's flags
// and reused by every test program (see tests/CMakeLists.txt); it has no
// code of its own.
