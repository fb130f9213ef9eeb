/*
 * Puts two handlers of its own over libjpeg's defaults, so that a fatal error becomes a longjmp
 * and no message is printed.
 */
#include "resources/JpegErrorManager.h"

namespace jpeg {

namespace {

[[noreturn]] void JumpOnError(j_common_ptr info) {
    auto* errors = static_cast<ErrorManager*>(info->err);
    errors->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

} // namespace

jpeg_error_mgr* ErrorManager::Attach() {
    // The defaults fill in every handler, so the two replacements must come after this call.
    jpeg_error_mgr* base = jpeg_std_error(this);
    error_exit = JumpOnError;
    output_message = IgnoreMessage;
    return base;
}

} // namespace jpeg
