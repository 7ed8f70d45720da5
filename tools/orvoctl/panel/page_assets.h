// The page's files, compiled into orvoctl (generated from tools/panel/page/
// by embed_page.cmake), so the panel serves nothing from outside the program.
#pragma once

#include <cstddef>

namespace orvoctl::panel {

struct PageAsset {
    const char* path;  // "/", "/panel.js"
    const char* type;  // "text/html; charset=utf-8"
    const char* data;
    size_t size;
};

// Null for a path that is no file of the page.
const PageAsset* FindPageAsset(const char* path);

}  // namespace orvoctl::panel
