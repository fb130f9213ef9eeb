#pragma once

#include <csetjmp>
#include <cstdio> // before jpeglib.h, which uses FILE

#include <jpeglib.h>

namespace jpeg {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the setjmp of the step that is running, with libjpeg's
// message code and text kept here. The code between that setjmp and the
// jump must hold only trivially destructible objects, as the jump skips
// destructors. Warnings (corrupt but readable data) are neither errors nor
// printed.
struct ErrorManager : jpeg_error_mgr {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};

    // Fills in libjpeg's defaults and the jump; the result goes to the
    // decoder's or encoder's err field.
    jpeg_error_mgr* Attach();
};

} // namespace jpeg
