// Which layer each voice of a staff is read into, measure by measure.
//
// The host holds four layers a staff in every measure, while a score may
// number its voices as it likes and use a different few in each measure (a
// piano part with voices 5, 6, 2, 1, 8 and 7 over a piece, never more than
// three at once). So layers are given per measure, and a voice stays on one
// layer wherever it can: a voice keeps the layer it last had when that layer
// is free in this measure (the voice that held the layer last comes first);
// any other voice takes the free layer held longest ago, or never held, the
// lowest of those first. A staff whose voices all stay on their layers reads
// as it would with voices mapped to layers in the order they first appear.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace host::musicxml {

class VoiceLayers {
 public:
  explicit VoiceLayers(int layers) : layers_(static_cast<std::size_t>(layers)) {}

  // The layers of the voices a staff uses in a measure, given in the order
  // they first appear there, each once; measures come in order. Empty when
  // there are more voices than layers, and then nothing is remembered.
  std::vector<int> Assign(const std::vector<std::string>& voices, int measure);

 private:
  struct Layer {
    std::string voice;    // the voice it held last
    int lastMeasure = 0;  // where; 0: never held
  };
  std::vector<Layer> layers_;
  std::unordered_map<std::string, int> layerOf_;  // each voice's last layer
};

}  // namespace host::musicxml
