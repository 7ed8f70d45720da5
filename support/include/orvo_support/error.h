// How the support library fails: an Error carrying the message for the user
// (a file that cannot be written, say). Its users turn it into their own
// result: orvoctl prints it, a companion library's call guard records it.
#pragma once

#include <stdexcept>

namespace orvo::support {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvo::support
