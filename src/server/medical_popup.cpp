/*
 * Supplies the disclaimer's wording as an ordered list of text blocks and hands it, with the
 * overlay's name, to LegalTextPopup, which does the rest.
 */
#include "server/medical_popup.h"

namespace server {

// The long block holds several paragraphs in one string, parted by "\n\n". Adjacent literals are
// joined without a separator, so a piece that ends in mid-sentence needs its trailing space, or
// two words run together.
std::vector<LegalTextPopup::Block> MedicalPopup::blocks() {
    return {
        {QStringLiteral("Solvane Neurotechnology"), 22, true, 0},
        {QStringLiteral("Disclaimer for Orvell Headset and associated Apps"), 14, false, 6},
        {QStringLiteral("Disclaimer"), 22, true, 20},
        {QStringLiteral("Please read this disclaimer before you buy or use the Orvell headset and the apps that go "
                        "with it.\n\n"
                        "The headset and its apps are offered for education and general information only. They "
                        "give no medical or psychological advice, and using them creates no professional "
                        "relationship of any kind.\n\n"
                        "They are no substitute for the advice of a doctor or another qualified health "
                        "professional; ask one about any question you have about your health.\n\n"
                        "Nothing here is a warranty or a promise of any outcome. The publisher accepts no liability "
                        "for any use or misuse of the headset or its apps.\n\n"
                        "You confirm that you are competent to judge the consequences of using them, and you "
                        "release the publisher from all claims arising from that use."),
         15, false, 10},
        {QStringLiteral("By using the Orvell headset and its apps you agree to all of the above. If you do not agree, "
                        "please do not use them."),
         15, true, 16},
    };
}

// blocks() is called while the base class is still being constructed, which works because it is
// static and uses no member of this object.
MedicalPopup::MedicalPopup(OverlayDeps deps)
    : LegalTextPopup(std::move(deps), QString::fromLatin1(kMedicalPopup), blocks()) {}

} // namespace server
