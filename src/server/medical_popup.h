#pragma once
// The medical disclaimer overlay (the frame is privacy_popup.h's): the
// publisher's name, the subtitle, the heading "Disclaimer", five paragraphs
// and the condition of use.
#include "server/privacy_popup.h"

namespace server {

class MedicalPopup : public LegalTextPopup {
public:
    explicit MedicalPopup(OverlayDeps deps);
    static std::vector<Block> blocks();
};

} // namespace server
