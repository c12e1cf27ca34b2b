/*
 * Lays out two headings and two paragraphs as a column of wrapped text in a new group. A running y
 * position carries the layout: each block is created first, and its measured height then decides
 * where the next one starts.
 */
#include "pages/education_howto_lib.h"

#include "core/tavrikLib.h"
#include "platform/display.h"

namespace pages::education_howto {

namespace {

// The texts are read as Latin-1 below, so they must stay within that character set; a curly quote
// saved as UTF-8 would show as several wrong characters.
const char* const kFirstHeading = "Neurofeedback: Training Optimal Brain Performance";
const char* const kFirstParagraph =
    "Neurofeedback trains the brain to regulate its own functioning. It is a form of biofeedback: it measures "
    "the brain's activity, usually as EEG, and feeds it back to you in real time, rewarding the brain each time "
    "it reaches a desirable state. People use it to sharpen cognitive performance and to support emotional "
    "well-being. Its particular strength is the training of executive function: focus, awareness and stable "
    "attention. Anxiety and low mood can be seen as a difficulty in staying with the present moment, which is "
    "exactly the skill that this training exercises.";
const char* const kSecondHeading = "How Does Neurofeedback Create Change?";
const char* const kSecondParagraph =
    "Change comes through learning by simple conditioning: the brain repeats what is rewarded. Each session "
    "stimulates neuroplasticity in a guided, targeted way, so the training is exercise that builds the brain's "
    "fitness. Like weight training for muscles, the challenge first tires the brain and then triggers adaptive "
    "change: with regular practice the rewarded states come more easily and last longer.";

} // namespace

plat::Group* create(plat::Display& d, double width, const QString& fontName) {
    // Created without a parent, so the caller has to insert the group where it is to be shown.
    plat::Group* g = d.newGroup(nullptr);
    g->id = QStringLiteral("educationHowTo");
    // The colour may be missing; the headings then keep the default text colour.
    const auto orange = tavrik::getColor(QStringLiteral("burntOrange"));
    double y = 6;
    struct Block {
        const char* text;
        bool heading;
    };
    // The order here is the order on screen, and the flag decides both the colour and the gap
    // below.
    const Block blocks[] = {{kFirstHeading, true}, {kFirstParagraph, false}, {kSecondHeading, true}, {kSecondParagraph, false}};
    for (const Block& b : blocks) {
        plat::TextOptions o;
        o.text = QString::fromLatin1(b.text);
        // The fixed width makes the text wrap, so its height depends on the width and the font and
        // must be measured after creation.
        o.width = width;
        o.font = fontName;
        o.fontSize = 12;
        o.align = QStringLiteral("left");
        plat::Text* t = d.newText(g, o);
        // Anchored at the top left, so y is the block's upper edge. A heading 16 points high at y
        // 6 puts its paragraph at 6 + 16 + 4 = 26.
        t->setAnchor(0, 0);
        t->setPos(0, y);
        if (b.heading && orange) t->setFillColor((*orange)[0], (*orange)[1], (*orange)[2]);
        // A small gap after each heading; the second heading follows the first paragraph directly.
        y += t->height() + (b.heading ? 4 : 0);
    }
    return g;
}

} // namespace pages::education_howto
