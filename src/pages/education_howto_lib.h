#pragma once
// The education explainer: a static text on what neurofeedback is and how
// it creates change, shown by the interventions page in a scrolling view.
#include <QString>

namespace plat {
class Display;
class Group;
} // namespace plat

namespace pages::education_howto {

// A group holding the four text blocks (two headings in burnt orange, two
// paragraphs), each wrapped to `width`, stacked from the group's top; it is
// as tall as its content and takes no touches.
plat::Group* create(plat::Display& display, double width, const QString& fontName);

} // namespace pages::education_howto
