// Anchor for the resource library; the files themselves are added by CMake.
