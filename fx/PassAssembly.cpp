/*
 * Gathers the shared constants and the given pieces into one block and inserts it after the text's
 * version line.
 */
#include "fx/PassAssembly.h"

#include "fx/SharedConstants.h"
#include "platform/gl/ProgramVariant.h"

namespace vyr {

std::string BuildPassText(const char* text, const std::vector<const char*>& pieces) {
    std::string head = SharedConstantsBlock();
    for (const char* piece : pieces) {
        head += piece;
        // Keeps a piece's last line from running into the next text.
        if (!head.empty() && head.back() != '\n') head += '\n';
    }
    return gl::AfterVersion(text, head);
}

}  // namespace vyr
