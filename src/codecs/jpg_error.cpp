#include "codecs/jpg_error.h"

namespace Pavo::Image {
namespace {

[[noreturn]] void JumpToRecovery(j_common_ptr info) {
    // `err` points at the first member of a JpgErrorManager.
    auto *errors = reinterpret_cast<JpgErrorManager *>(info->err);
    std::longjmp(errors->recovery, 1);
}

// The library prints nothing: warnings and trace messages are dropped.
void DropMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr *InitErrorManager(JpgErrorManager &errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpToRecovery;
    errors.manager.output_message = DropMessage;
    return &errors.manager;
}

// The recovery point lives in this frame only while the step runs, and this
// frame holds nothing that a jump could skip or clobber.
bool RunGuarded(JpgErrorManager &errors, void (*step)(void *), void *argument) {
    if (setjmp(errors.recovery) != 0) return false;
    step(argument);
    return true;
}

}  // namespace Pavo::Image
