// The children of a <pitch> or <unpitched> that hold its step, alteration
// and octave, found in one pass over its children: reader and writer look
// at every note of a score.
#pragma once

#include <pugixml.hpp>

#include <cstring>

namespace host::musicxml {

// Whether an element's name is `wanted`.
inline bool NameIs(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

struct PitchElements {
  // The first child of each name counts, as for pugixml's child().
  // <unpitched> has <display-step> and <display-octave> and no alteration.
  explicit PitchElements(const pugi::xml_node& pitch) {
    const bool unpitched = NameIs(pitch.name(), "unpitched");
    const char* const stepName = unpitched ? "display-step" : "step";
    const char* const octaveName = unpitched ? "display-octave" : "octave";
    for (pugi::xml_node child = pitch.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const char* name = child.name();
      if (!step && NameIs(name, stepName)) {
        step = child;
      } else if (!octave && NameIs(name, octaveName)) {
        octave = child;
      } else if (!unpitched && !alter && NameIs(name, "alter")) {
        alter = child;
      }
    }
  }

  pugi::xml_node step, alter, octave;
};

}  // namespace host::musicxml
