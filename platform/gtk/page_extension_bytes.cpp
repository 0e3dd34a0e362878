// The page process's extension, its bytes as the build made them.
#include "platform/gtk/page_extension.hpp"

#ifndef QORVEL_PAGE_EXTENSION_FILE
#error "QORVEL_PAGE_EXTENSION_FILE names the built extension"
#endif

// The assembler copies the built file in byte for byte. Without .previous, whatever the compiler
// emits next would land in this read-only section.
__asm__(".section .rodata.qorvel_page_extension,\"a\"\n"
        ".balign 16\n"
        "qorvel_page_extension_start:\n"
        ".incbin \"" QORVEL_PAGE_EXTENSION_FILE "\"\n"
        "qorvel_page_extension_end:\n"
        ".previous\n");

extern "C" const unsigned char qorvel_page_extension_start[] __asm__("qorvel_page_extension_start");
extern "C" const unsigned char qorvel_page_extension_end[] __asm__("qorvel_page_extension_end");

namespace qorvel::platform::gtk {

std::span<const unsigned char> built_in_page_extension() {
    // The end label sits just past the last byte, so the distance between the two labels is the
    // exact size.
    return {qorvel_page_extension_start, qorvel_page_extension_end};
}

}  // namespace qorvel::platform::gtk
