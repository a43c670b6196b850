// The children of a <pitch> or <unpitched> that hold its step, alteration
// and octave, found in one pass over its children: reader and writer look
// at every note of a score.
#pragma once

#include <pugixml.hpp>

#include <cstring>

namespace host::musicxml {

struct PitchElements {
  // The first child of each name counts, as for pugixml's child().
  // <unpitched> has <display-step> and <display-octave> and no alteration.
  explicit PitchElements(const pugi::xml_node& pitch) {
    const bool unpitched = std::strcmp(pitch.name(), "unpitched") == 0;
    const char* const stepName = unpitched ? "display-step" : "step";
    const char* const octaveName = unpitched ? "display-octave" : "octave";
    for (pugi::xml_node child = pitch.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const char* name = child.name();
      if (!step && std::strcmp(name, stepName) == 0) {
        step = child;
      } else if (!octave && std::strcmp(name, octaveName) == 0) {
        octave = child;
      } else if (!unpitched && !alter && std::strcmp(name, "alter") == 0) {
        alter = child;
      }
    }
  }

  pugi::xml_node step, alter, octave;
};

}  // namespace host::musicxml
