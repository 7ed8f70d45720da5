"""The package's version: the project's (CMakeLists.txt project(VERSION)), checked
against it by ctest version_sources."""
VERSION = "1.0.5.2"
