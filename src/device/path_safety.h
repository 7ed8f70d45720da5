// Checks on paths that other users may control: lock folders and the files
// found in them, device paths planted as links.
#pragma once

#include <string>
#include <sys/types.h>

// "a regular file", "a FIFO", "a folder", ...: what a file is, for messages.
const char* FileKind(mode_t mode);

// Whether lock files may be kept in folder: nobody but root and this user can
// replace it or anything on the way to it. Every folder from the root down to
// it must belong to root or this user and be writable by nobody else unless it
// has the sticky bit; a link on the way must belong to root or this user, and
// its target passes the same test (Debian's /var/lock -> /run/lock does).
// False with the reason in why.
bool FolderIsSafe(const std::string& folder, std::string& why);
